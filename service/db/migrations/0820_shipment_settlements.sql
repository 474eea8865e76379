-- Shipments of the supply side with what their freight and customs cost, for the shipment
-- settlement report. The supply records themselves live in another program; the data migration
-- (or a demo step) fills this table with what the report needs, keyed by the shipment number.
CREATE TABLE shipment_settlements (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  ship_no TEXT NOT NULL,
  channel_name TEXT NOT NULL DEFAULT '',
  carrier_name TEXT NOT NULL DEFAULT '',
  total_quantity BIGINT NOT NULL DEFAULT 0,
  freight_cents BIGINT NOT NULL DEFAULT 0,
  customs_cents BIGINT NOT NULL DEFAULT 0,
  currency_code TEXT NOT NULL DEFAULT 'CNY',   -- of freight and customs
  status TEXT NOT NULL DEFAULT '',             -- as the supply side names it
  actual_ship_at BIGINT,
  actual_arrival_at BIGINT,
  created_at BIGINT NOT NULL,
  UNIQUE (org_id, ship_no)
);
CREATE INDEX shipment_settlements_by_ship ON shipment_settlements (org_id, actual_ship_at);

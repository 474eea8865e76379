-- Stock by local SKU and location, and what it cost. A location is an own or overseas warehouse
-- (warehouse_code) or a store's FBA stock on a marketplace (shop_id + marketplace_code). Sales and
-- refunds are not copied here: they are read from the settlement lines' units, so an import of a
-- settlement is at once the stock that left.

-- A purchase receipt. unit_cost_cents is the purchase price per unit in CNY, NULL when the source
-- left it blank; other_cost_cents is per unit too (inspection, packing, domestic freight).
CREATE TABLE stock_batches (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  batch_no TEXT NOT NULL,
  sku TEXT NOT NULL,
  warehouse_code TEXT NOT NULL,
  quantity BIGINT NOT NULL,
  unit_cost_cents BIGINT,
  other_cost_cents BIGINT NOT NULL DEFAULT 0,
  expiry_day TEXT NOT NULL DEFAULT '',
  inbound_day TEXT NOT NULL,
  purchase_order_no TEXT NOT NULL DEFAULT '',
  paid INTEGER NOT NULL DEFAULT 1,               -- 0 while the purchase is still to be paid
  created_at BIGINT NOT NULL,
  UNIQUE (org_id, batch_no)
);
CREATE INDEX stock_batches_by_sku ON stock_batches (org_id, sku, inbound_day);

-- A transfer to FBA: leaves its warehouse on shipped_day, arrives on received_day (NULL: in
-- transit). freight_cents (CNY) is the first-leg freight of the whole shipment, shared over its
-- lines by units.
CREATE TABLE stock_shipments (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  shipment_no TEXT NOT NULL,
  from_warehouse_code TEXT NOT NULL,
  shop_id BIGINT NOT NULL REFERENCES shops (id),
  marketplace_code TEXT NOT NULL,
  shipped_day TEXT NOT NULL,
  received_day TEXT,
  freight_cents BIGINT NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL,
  UNIQUE (org_id, shipment_no)
);
CREATE TABLE stock_shipment_lines (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  shipment_id BIGINT NOT NULL REFERENCES stock_shipments (id),
  sku TEXT NOT NULL,
  quantity BIGINT NOT NULL
);
CREATE INDEX stock_shipment_lines_by_sku ON stock_shipment_lines (org_id, sku);

-- Everything else that moves stock: the opening stock (kind 'opening', with its unit cost) and
-- counted corrections (kind 'adjustment', signed quantity, valued at the day's cost).
CREATE TABLE stock_movements (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  sku TEXT NOT NULL,
  kind TEXT NOT NULL,
  warehouse_code TEXT NOT NULL DEFAULT '',
  shop_id BIGINT,
  marketplace_code TEXT NOT NULL DEFAULT '',
  day TEXT NOT NULL,
  quantity BIGINT NOT NULL,
  unit_cost_cents BIGINT,
  remark TEXT NOT NULL DEFAULT '',
  created_at BIGINT NOT NULL
);
CREATE INDEX stock_movements_by_sku ON stock_movements (org_id, sku, day);

-- The opening and manual cost adjustments: a signed amount per unit in its currency, added to the
-- SKU's unit cost from effective_day on. Never deleted: a correction is another adjustment.
CREATE TABLE cost_adjustments (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  sku TEXT NOT NULL,
  adjustment_type TEXT NOT NULL,
  amount_cents BIGINT NOT NULL,
  currency_code TEXT NOT NULL DEFAULT '',
  reason TEXT NOT NULL DEFAULT '',
  effective_day TEXT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE INDEX cost_adjustments_by_sku ON cost_adjustments (org_id, sku);

-- The company's costing method, and a counter every cost-bearing write raises: the settlement
-- figures keep the value they were built with and are worked out again when it moves.
CREATE TABLE stock_costing (
  org_id BIGINT PRIMARY KEY REFERENCES organizations (id),
  method TEXT NOT NULL DEFAULT 'moving_average',
  version BIGINT NOT NULL DEFAULT 0
);

-- What Amazon's FBA inventory report said for a store's marketplace SKU on a day.
CREATE TABLE fba_inventory_snapshots (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  shop_id BIGINT NOT NULL REFERENCES shops (id),
  marketplace_code TEXT NOT NULL,
  snapshot_day TEXT NOT NULL,
  msku TEXT NOT NULL,
  fulfillable BIGINT NOT NULL DEFAULT 0,
  reserved BIGINT NOT NULL DEFAULT 0,
  inbound BIGINT NOT NULL DEFAULT 0,
  UNIQUE (org_id, shop_id, marketplace_code, snapshot_day, msku)
);

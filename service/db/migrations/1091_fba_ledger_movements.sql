-- The movements of Amazon's inventory ledger report (sellable units), per store, marketplace, seller
-- SKU and day: receipts at the fulfilment centres, customer returns, and the adjustments (found,
-- lost, damaged, disposed, vendor returns, transfers, other and unknown events) as one signed sum.
-- The report's customer shipments are not kept: the settlements' sales are those units.
-- A report of the same day read again replaces the day's figures.
CREATE TABLE fba_ledger_movements (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  shop_id BIGINT NOT NULL REFERENCES shops (id),
  marketplace_code TEXT NOT NULL,
  day TEXT NOT NULL,
  msku TEXT NOT NULL,
  kind TEXT NOT NULL,
  quantity BIGINT NOT NULL,
  UNIQUE (org_id, shop_id, marketplace_code, day, msku, kind)
);

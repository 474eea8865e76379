-- The settlement summary's figures in yuan per month, store, marketplace and seller SKU, each day's
-- sums converted at that day's rate. Built from settlement_day_sums when first asked for, and built
-- again when a settlement, a rate, a listing or a product has changed since (the version names what
-- it was built from), so a summary over millions of lines reads a few thousand rows.
CREATE TABLE settlement_summary_months (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  version TEXT NOT NULL,
  month TEXT NOT NULL,                          -- "YYYY-MM"
  shop_id BIGINT NOT NULL,
  marketplace_code TEXT NOT NULL,
  msku TEXT NOT NULL,
  orders BIGINT NOT NULL,
  units BIGINT NOT NULL,
  principal_cents BIGINT NOT NULL,
  commission_cents BIGINT NOT NULL,
  fba_cents BIGINT NOT NULL,
  advertising_cents BIGINT NOT NULL,
  refund_cents BIGINT NOT NULL,
  other_cents BIGINT NOT NULL,
  transfer_cents BIGINT NOT NULL,
  cost_cents BIGINT NOT NULL,                   -- units × the product's unit cost, in yuan
  PRIMARY KEY (org_id, version, month, shop_id, marketplace_code, msku)
);

CREATE TABLE settlement_summary_versions (
  org_id BIGINT NOT NULL PRIMARY KEY REFERENCES organizations (id),
  version TEXT NOT NULL,
  built_at BIGINT NOT NULL
);

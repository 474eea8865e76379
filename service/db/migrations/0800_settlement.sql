-- The settlement centre over imported Amazon settlements. A settlement belongs to the store whose
-- name is the seller account it was imported under (0 when none is), on the marketplace its order
-- lines name; once summarised as a voucher it keeps that voucher, so it is never posted twice.
ALTER TABLE amazon_settlements ADD COLUMN shop_id BIGINT NOT NULL DEFAULT 0;
ALTER TABLE amazon_settlements ADD COLUMN marketplace_code TEXT NOT NULL DEFAULT '';
ALTER TABLE amazon_settlements ADD COLUMN voucher_id BIGINT;
CREATE INDEX amazon_settlements_by_deposit ON amazon_settlements (org_id, deposit_at);
CREATE INDEX amazon_settlement_lines_by_posted ON amazon_settlement_lines (org_id, posted_at);

-- Settlement lines summed per posted day, currency, store, marketplace and seller SKU into the
-- board's buckets, kept in the same transaction as the import that adds the lines. The board and
-- the summaries read these rows and convert each day's sums at that day's rate, instead of reading
-- millions of lines. Amounts keep the report's signs: income positive, costs negative.
CREATE TABLE settlement_day_sums (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  day TEXT NOT NULL,                           -- "YYYY-MM-DD" of the line's posted time (UTC)
  currency_code TEXT NOT NULL,
  shop_id BIGINT NOT NULL,                     -- 0: no store
  marketplace_code TEXT NOT NULL,
  msku TEXT NOT NULL,                          -- the report's sku; '' for store-level lines
  orders BIGINT NOT NULL DEFAULT 0,            -- orders whose sale was posted that day
  units BIGINT NOT NULL DEFAULT 0,
  principal_cents BIGINT NOT NULL DEFAULT 0,
  commission_cents BIGINT NOT NULL DEFAULT 0,
  fba_cents BIGINT NOT NULL DEFAULT 0,
  advertising_cents BIGINT NOT NULL DEFAULT 0,
  refund_cents BIGINT NOT NULL DEFAULT 0,
  other_cents BIGINT NOT NULL DEFAULT 0,
  transfer_cents BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (org_id, day, currency_code, shop_id, marketplace_code, msku)
);

-- The subject each bucket of a store's settlements is posted to (shop_id 0: every store without a
-- mapping of its own). Missing rows take the standard chart's defaults.
CREATE TABLE settlement_subject_maps (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  shop_id BIGINT NOT NULL,
  bucket TEXT NOT NULL,                        -- receivable, principal, commission, fba, advertising, refund, other
  subject_code TEXT NOT NULL,
  updated_at BIGINT NOT NULL,
  PRIMARY KEY (org_id, shop_id, bucket)
);

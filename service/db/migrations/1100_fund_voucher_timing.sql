-- A company may book its money documents at month end instead of as each one happens: paying,
-- confirming or entering money then drafts nothing, and the month's vouchers are generated together
-- before closing. No row: each document drafts its voucher as it happens.
CREATE TABLE fund_book_settings (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  voucher_timing TEXT NOT NULL DEFAULT 'document',   -- "document" or "monthEnd"
  updated_at BIGINT NOT NULL,
  PRIMARY KEY (org_id)
);

-- A voucher names the settlement it was drafted from, found by the voucher.
CREATE INDEX amazon_settlements_by_voucher ON amazon_settlements (org_id, voucher_id);

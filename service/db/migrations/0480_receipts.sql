-- Receipts: money received (marketplace payouts, collection-platform withdrawals, other income) in
-- any currency. A receipt is made "pending", and only a pending one changes: it is edited,
-- confirmed or voided. Confirming fixes the yuan amount at the receipt day's rate and, with an
-- account, books it into the fund journal; the rate and the posting are kept on the receipt.
CREATE TABLE fund_receipts (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  receipt_no TEXT NOT NULL,                    -- given by the service: SK + day + sequence
  account_id BIGINT REFERENCES fund_accounts (id),
  shop_id TEXT NOT NULL DEFAULT '',
  source TEXT NOT NULL,                        -- "amazon-settlement", "collection-platform", "multi-channel", "other"
  amount_cents BIGINT NOT NULL CHECK (amount_cents >= 0),   -- in hundredths of currency_code
  currency_code TEXT NOT NULL,
  receipt_date TEXT,                           -- "YYYY-MM-DD"
  status TEXT NOT NULL,                        -- "pending", "confirmed", "void"
  settlement_id TEXT NOT NULL DEFAULT '',
  remark TEXT NOT NULL DEFAULT '',
  cny_cents BIGINT,                            -- set on confirmation
  rate_micros BIGINT,                          -- yuan per unit × 10^6 used, 1000000 for CNY
  rate_day TEXT,                               -- the day the rate was quoted for
  posting_id BIGINT REFERENCES fund_postings (id),
  created_by BIGINT,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  confirmed_by BIGINT,
  confirmed_at BIGINT,
  voided_by BIGINT,
  voided_at BIGINT,
  UNIQUE (org_id, receipt_no)
);
CREATE INDEX fund_receipts_by_date ON fund_receipts (org_id, receipt_date);

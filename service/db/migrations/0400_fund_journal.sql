-- The fund journal: every movement of money in or out of a fund account, the payment methods the
-- accounts are grouped by, and the income and expense items ("fee items") postings are booked to.
-- An account's balance is the sum of its live postings; fund_accounts.balance_cents is kept equal to
-- it in the same transaction as every posting and reversal, never written by a caller.

CREATE TABLE fund_payment_methods (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  method_name TEXT NOT NULL,
  sort_index INTEGER NOT NULL,                 -- 1, 2, 3 … as the user ordered them
  created_at BIGINT NOT NULL,
  UNIQUE (org_id, method_name)
);

ALTER TABLE fund_accounts ADD COLUMN payment_method_id BIGINT REFERENCES fund_payment_methods (id);
-- At most one default account per payment method; the service keeps it so.
ALTER TABLE fund_accounts ADD COLUMN is_default INTEGER NOT NULL DEFAULT 0;
-- status 0 means archived ("deleted" in the interface): its postings stay, new ones are refused.
ALTER TABLE fund_accounts ADD COLUMN archived_at BIGINT;
ALTER TABLE fund_accounts ADD COLUMN archived_by BIGINT;

CREATE TABLE fund_fee_items (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  item_name TEXT NOT NULL,
  is_system INTEGER NOT NULL DEFAULT 0,        -- built in: never renamed or removed
  hidden INTEGER NOT NULL DEFAULT 0,           -- removed by the user but used by postings
  created_at BIGINT NOT NULL,
  UNIQUE (org_id, item_name)
);

CREATE TABLE fund_postings (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  account_id BIGINT NOT NULL REFERENCES fund_accounts (id),
  fee_item_id BIGINT REFERENCES fund_fee_items (id),
  direction TEXT NOT NULL,                     -- "in" or "out"
  amount_cents BIGINT NOT NULL CHECK (amount_cents >= 0),
  posted_at BIGINT NOT NULL,                   -- milliseconds
  day TEXT NOT NULL,                           -- local calendar day of posted_at, "YYYY-MM-DD"
  settle_date TEXT,                            -- settlement date of a posting from a document
  doc_no TEXT NOT NULL DEFAULT '',             -- source document number; '' for manual postings
  sku TEXT NOT NULL DEFAULT '',
  remark TEXT NOT NULL DEFAULT '',
  source_kind TEXT NOT NULL,                   -- "manual", "opening", "payment", "receipt" …
  created_by BIGINT,
  created_at BIGINT NOT NULL,
  cancelled_at BIGINT,                         -- a reversed posting keeps its row
  cancelled_by BIGINT
);
CREATE INDEX fund_postings_by_day ON fund_postings (org_id, day, account_id);
CREATE INDEX fund_postings_by_account ON fund_postings (org_id, account_id, day);

-- Live postings summed per account and day, kept in the same transaction as the postings: the day
-- list and every balance read these few thousand rows instead of all postings.
CREATE TABLE fund_journal_days (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  account_id BIGINT NOT NULL REFERENCES fund_accounts (id),
  day TEXT NOT NULL,
  in_cents BIGINT NOT NULL DEFAULT 0,
  out_cents BIGINT NOT NULL DEFAULT 0,
  live_count BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (org_id, account_id, day)
);
CREATE INDEX fund_journal_days_by_day ON fund_journal_days (org_id, day);

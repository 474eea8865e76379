-- The seller's accounts on collection platforms (WorldFirst, LianLian, PingPong, Payoneer …) and
-- the money recorded as coming in on them. Balances are what the platform shows, typed in by the
-- user; they are not sums of the records, which may start long after the account did.

CREATE TABLE payment_platform_accounts (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  platform TEXT NOT NULL,                      -- "worldfirst", "lianlian", "pingpong", "payoneer", "other"
  account_name TEXT NOT NULL,
  account_no TEXT NOT NULL DEFAULT '',
  currency_code TEXT NOT NULL,
  balance_cents BIGINT NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'active',       -- "active" or "inactive"
  remark TEXT NOT NULL DEFAULT '',
  created_by BIGINT,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE INDEX payment_platform_accounts_by_org ON payment_platform_accounts (org_id, id);

CREATE TABLE payment_platform_records (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  account_id BIGINT NOT NULL REFERENCES payment_platform_accounts (id),
  record_no TEXT NOT NULL DEFAULT '',
  amount_cents BIGINT NOT NULL CHECK (amount_cents >= 0),
  currency_code TEXT NOT NULL,                 -- always the account's
  posted_at BIGINT NOT NULL,                   -- milliseconds
  posted_day TEXT NOT NULL,                    -- local calendar day of posted_at, "YYYY-MM-DD"
  settlement_id TEXT,                          -- the settlement payout it was matched to, by the service only
  reconcile_status TEXT NOT NULL DEFAULT 'unmatched',  -- "unmatched" or "matched"
  remark TEXT NOT NULL DEFAULT '',
  created_by BIGINT,
  created_at BIGINT NOT NULL
);
CREATE INDEX payment_platform_records_by_account ON payment_platform_records (org_id, account_id);
CREATE INDEX payment_platform_records_by_day ON payment_platform_records (org_id, posted_day, id);

-- How many US dollars one unit of a currency is worth, times 10^8, for the USD figures of the
-- payment-platform summary. Kept by the organisation until the service has a rate source of its
-- own; a currency without a row is left out of those figures and named beside them.
CREATE TABLE payment_platform_usd_rates (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  currency_code TEXT NOT NULL,
  usd_rate_e8 BIGINT NOT NULL CHECK (usd_rate_e8 > 0),
  updated_by BIGINT,
  updated_at BIGINT NOT NULL,
  PRIMARY KEY (org_id, currency_code)
);

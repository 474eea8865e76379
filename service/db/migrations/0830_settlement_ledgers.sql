-- Two ledgers a seller keeps by hand beside the imported settlements: the advertising invoices
-- Amazon bills, and orders sold on channels outside Amazon. Dates are calendar days "YYYY-MM-DD".

CREATE TABLE ad_invoices (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  invoice_number TEXT NOT NULL,                -- trimmed, never blank
  marketplace_name TEXT NOT NULL DEFAULT '',   -- a store or marketplace name as the user wrote it
  billing_period_start TEXT,
  billing_period_end TEXT,
  issue_date TEXT,
  due_date TEXT,
  amount_cents BIGINT NOT NULL CHECK (amount_cents >= 0),
  currency_code TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'pending',      -- "pending", "paid", "overdue"
  notes TEXT NOT NULL DEFAULT '',
  created_by BIGINT,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  UNIQUE (org_id, invoice_number)
);
CREATE INDEX ad_invoices_by_issue ON ad_invoices (org_id, issue_date);

CREATE TABLE channel_orders (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  channel TEXT NOT NULL,                       -- "shopify", "ebay", "self", "offline", "other"
  order_no TEXT NOT NULL,
  marketplace_name TEXT NOT NULL DEFAULT '',
  order_date TEXT NOT NULL,
  amount_cents BIGINT NOT NULL CHECK (amount_cents >= 0),
  currency_code TEXT NOT NULL,
  fee_cents BIGINT NOT NULL DEFAULT 0 CHECK (fee_cents >= 0),
  net_cents BIGINT NOT NULL DEFAULT 0 CHECK (net_cents >= 0),   -- entered by the user, not worked out
  status TEXT NOT NULL DEFAULT 'pending',
  settle_status TEXT NOT NULL DEFAULT 'unsettled',  -- "unsettled", "settled", "partial"
  remark TEXT NOT NULL DEFAULT '',
  created_by BIGINT,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE INDEX channel_orders_by_date ON channel_orders (org_id, order_date);

-- Payment requests raised for purchases: reviewed, then paid out of a fund account (one posting in
-- the fund journal per request line) or sent back. audit_status: 0 pending review, 1 reviewed and
-- pending payment, 2 paid, 3 rejected or voided.

CREATE TABLE payment_suppliers (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  supplier_name TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  UNIQUE (org_id, supplier_name)
);

CREATE TABLE payment_requests (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  request_no TEXT NOT NULL,
  purchase_no TEXT NOT NULL DEFAULT '',
  supplier_id BIGINT REFERENCES payment_suppliers (id),
  payment_method_id BIGINT REFERENCES fund_payment_methods (id),
  account_id BIGINT REFERENCES fund_accounts (id),   -- none: the method's default account pays
  audit_status INTEGER NOT NULL DEFAULT 0,
  total_cents BIGINT NOT NULL DEFAULT 0,              -- the sum of the lines, kept with them
  product_name TEXT NOT NULL DEFAULT '',
  sku TEXT NOT NULL DEFAULT '',
  image_url TEXT NOT NULL DEFAULT '',
  remark TEXT NOT NULL DEFAULT '',
  expected_pay_date TEXT,                             -- "YYYY-MM-DD"
  created_by BIGINT,
  created_at BIGINT NOT NULL,
  audited_by BIGINT,
  audited_at BIGINT,
  paid_by BIGINT,
  paid_at BIGINT,
  closed_by BIGINT,                                   -- who rejected or voided it
  closed_at BIGINT,
  UNIQUE (org_id, request_no)
);
CREATE INDEX payment_requests_by_status ON payment_requests (org_id, audit_status, created_at);

CREATE TABLE payment_request_lines (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  request_id BIGINT NOT NULL REFERENCES payment_requests (id),
  fee_item_id BIGINT REFERENCES fund_fee_items (id),  -- none: the built-in purchase payment item
  sku TEXT NOT NULL DEFAULT '',
  amount_cents BIGINT NOT NULL CHECK (amount_cents >= 0),
  created_at BIGINT NOT NULL,
  posting_id BIGINT REFERENCES fund_postings (id)     -- the journal's out posting once paid
);
CREATE INDEX payment_request_lines_by_request ON payment_request_lines (org_id, request_id);

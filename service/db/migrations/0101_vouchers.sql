-- Vouchers and their entry lines. Amounts are integer cents; a voucher's totals are computed by
-- the service from its entries when it is saved and are kept here so lists need not add them up.

CREATE TABLE vouchers (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  period_id BIGINT NOT NULL REFERENCES accounting_periods (id),
  voucher_type TEXT NOT NULL,                  -- the voucher word: 记, 收, 付 or 转
  voucher_no INTEGER NOT NULL,                 -- 1, 2, …; shown with at least three digits, "001"
  voucher_date TEXT NOT NULL,                  -- "YYYY-MM-DD", inside the period
  status INTEGER NOT NULL,                     -- 0 draft, 1 pending review, 2 reviewed, 3 posted, 4 voided
  debit_total_cents BIGINT NOT NULL DEFAULT 0,
  credit_total_cents BIGINT NOT NULL DEFAULT 0,
  attachment_count INTEGER NOT NULL DEFAULT 0,
  original_doc_no TEXT NOT NULL DEFAULT '',
  remark TEXT NOT NULL DEFAULT '',
  preparer_id BIGINT REFERENCES users (id),
  preparer_name TEXT NOT NULL DEFAULT '',
  auditor_id BIGINT REFERENCES users (id),
  auditor_name TEXT,
  audited_at BIGINT,
  poster_id BIGINT REFERENCES users (id),
  poster_name TEXT,
  posted_at BIGINT,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  UNIQUE (org_id, period_id, voucher_type, voucher_no)
);
-- The list pages newest first, optionally within a date range or a status.
CREATE INDEX vouchers_by_date ON vouchers (org_id, voucher_date, id);
CREATE INDEX vouchers_by_status ON vouchers (org_id, status, voucher_date, id);

CREATE TABLE voucher_entries (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  voucher_id BIGINT NOT NULL REFERENCES vouchers (id),
  entry_no INTEGER NOT NULL,                   -- 1, 2, 3 in the voucher's order
  summary TEXT NOT NULL DEFAULT '',
  subject_id BIGINT REFERENCES accounting_subjects (id),  -- may be empty on a draft only
  debit_cents BIGINT NOT NULL DEFAULT 0,
  credit_cents BIGINT NOT NULL DEFAULT 0,
  auxiliary_type BIGINT,                       -- auxiliary accounting type and item, when tagged
  auxiliary_id BIGINT,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE INDEX voucher_entries_by_voucher ON voucher_entries (voucher_id, entry_no);
CREATE INDEX voucher_entries_by_subject ON voucher_entries (org_id, subject_id, voucher_id);

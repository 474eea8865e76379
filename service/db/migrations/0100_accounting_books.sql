-- The books of an organisation: its accounting periods and its chart of accounts (subjects).
-- Both are opened with a standard content the first time an organisation uses accounting
-- (accounting/books.h); the row in accounting_books says that this has happened.

CREATE TABLE accounting_books (
  org_id BIGINT PRIMARY KEY REFERENCES organizations (id),
  opened_at BIGINT NOT NULL
);

-- Normally one period per calendar month. Periods of one organisation never overlap, so a date
-- belongs to at most one period; a voucher dated outside every period cannot be saved.
CREATE TABLE accounting_periods (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  period_code TEXT NOT NULL,                   -- "YYYYMM"
  period_name TEXT NOT NULL,                   -- "2026年12月"
  start_date TEXT NOT NULL,                    -- "YYYY-MM-DD", inclusive
  end_date TEXT NOT NULL,                      -- "YYYY-MM-DD", inclusive
  status INTEGER NOT NULL DEFAULT 1,           -- 1 open, 2 closing, 3 closed
  is_current INTEGER NOT NULL DEFAULT 0,       -- exactly one period of an organisation is 1
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  UNIQUE (org_id, period_code)
);
CREATE INDEX accounting_periods_by_date ON accounting_periods (org_id, start_date, end_date);
CREATE UNIQUE INDEX accounting_periods_one_current ON accounting_periods (org_id) WHERE is_current = 1;

-- The chart of accounts, a tree by parent_code of up to five levels. Entries may only be booked
-- on enabled leaf subjects.
CREATE TABLE accounting_subjects (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  subject_code TEXT NOT NULL,                  -- "1002", "100201"
  subject_name TEXT NOT NULL,
  subject_level INTEGER NOT NULL,              -- 1 to 5
  parent_code TEXT NOT NULL DEFAULT '0',       -- "0" for a top-level subject
  subject_type INTEGER NOT NULL,               -- 1 asset, 2 liability, 3 equity, 4 cost, 5 profit and loss
  direction INTEGER NOT NULL,                  -- normal balance: 1 debit, 2 credit
  is_leaf INTEGER NOT NULL DEFAULT 1,
  status INTEGER NOT NULL DEFAULT 1,           -- 1 enabled, 0 disabled
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  UNIQUE (org_id, subject_code)
);
CREATE INDEX accounting_subjects_by_parent ON accounting_subjects (org_id, parent_code);

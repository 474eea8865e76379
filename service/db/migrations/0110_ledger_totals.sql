-- The books engine: per organisation, subject and period, the posted debit and credit totals.
-- Posting a voucher adds its entries here in the same transaction (accounting/ledgers/ledger_books.h),
-- so a balance is read from subjects x periods rows, never by adding up every posting again.
CREATE TABLE ledger_period_totals (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  subject_id BIGINT NOT NULL REFERENCES accounting_subjects (id),
  period_id BIGINT NOT NULL REFERENCES accounting_periods (id),
  debit_cents BIGINT NOT NULL DEFAULT 0,
  credit_cents BIGINT NOT NULL DEFAULT 0,
  entry_count BIGINT NOT NULL DEFAULT 0,
  first_posted_at BIGINT NOT NULL,              -- ms; the general ledger row's created time
  last_posted_at BIGINT NOT NULL,               -- ms; its updated time
  PRIMARY KEY (org_id, subject_id, period_id)
);

-- Books that already held posted vouchers before this table existed start with their totals.
INSERT INTO ledger_period_totals (org_id, subject_id, period_id, debit_cents, credit_cents, entry_count,
                                  first_posted_at, last_posted_at)
SELECT e.org_id, e.subject_id, v.period_id, SUM(e.debit_cents), SUM(e.credit_cents), COUNT(*),
       MIN(COALESCE(v.posted_at, v.updated_at)), MAX(COALESCE(v.posted_at, v.updated_at))
FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id AND v.org_id = e.org_id
WHERE v.status = 3 AND e.subject_id IS NOT NULL
GROUP BY e.org_id, e.subject_id, v.period_id;

-- Balances a subject carried into the books from before its first period (loaded by a data
-- migration). Kept as debit and credit so a subject of either direction reads them the same way.
CREATE TABLE ledger_opening_balances (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  subject_id BIGINT NOT NULL REFERENCES accounting_subjects (id),
  debit_cents BIGINT NOT NULL DEFAULT 0,
  credit_cents BIGINT NOT NULL DEFAULT 0,
  updated_at BIGINT NOT NULL,
  PRIMARY KEY (org_id, subject_id)
);

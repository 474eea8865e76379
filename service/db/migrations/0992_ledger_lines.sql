-- The books engine's posted lines in ledger order (date, word, number, line), written with the
-- period totals when a voucher is posted. The detail ledger reads one period's lines of a subject
-- straight from the index and carries the balance in from the period totals, so a page costs a
-- period's lines rather than every line the subject ever had.
CREATE TABLE ledger_lines (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  entry_id BIGINT NOT NULL REFERENCES voucher_entries (id),
  voucher_id BIGINT NOT NULL REFERENCES vouchers (id),
  subject_id BIGINT NOT NULL REFERENCES accounting_subjects (id),
  period_id BIGINT NOT NULL REFERENCES accounting_periods (id),
  voucher_date TEXT NOT NULL,
  voucher_type TEXT NOT NULL,
  voucher_no INTEGER NOT NULL,
  entry_no INTEGER NOT NULL,
  debit_cents BIGINT NOT NULL DEFAULT 0,
  credit_cents BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (org_id, entry_id)
);
-- The amounts ride in the index too, so a page and the lines before it are read from it alone.
CREATE INDEX ledger_lines_in_order ON ledger_lines
  (org_id, subject_id, period_id, voucher_date, voucher_type, voucher_no, entry_no, entry_id, debit_cents, credit_cents);

-- Books posted before this table existed.
INSERT INTO ledger_lines (org_id, entry_id, voucher_id, subject_id, period_id, voucher_date, voucher_type, voucher_no,
                          entry_no, debit_cents, credit_cents)
SELECT e.org_id, e.id, e.voucher_id, e.subject_id, v.period_id, v.voucher_date, v.voucher_type, v.voucher_no,
       e.entry_no, e.debit_cents, e.credit_cents
FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id AND v.org_id = e.org_id
WHERE v.status = 3 AND e.subject_id IS NOT NULL;

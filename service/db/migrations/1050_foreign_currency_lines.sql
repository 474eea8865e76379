-- A subject kept in a foreign currency (100203 中国银行美元户 in USD) books each line with the
-- amount in that currency and the rate it was converted at, so its balance can be shown and
-- revalued in the money the bank actually holds. The yuan amount stays the line's debit or credit.
ALTER TABLE accounting_subjects ADD COLUMN currency TEXT;
-- The line keeps its own currency: a later change of the subject's cannot rewrite what was booked.
ALTER TABLE voucher_entries ADD COLUMN original_currency TEXT;
ALTER TABLE voucher_entries ADD COLUMN original_cents BIGINT;
ALTER TABLE voucher_entries ADD COLUMN rate_micros BIGINT;                -- yuan per unit, in millionths

-- The vouchers month end generates (revaluation, cost of goods, …), one per kind and period, so
-- generating again finds the earlier one and replaces it while it is still unposted.
CREATE TABLE month_end_vouchers (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  period_id BIGINT NOT NULL REFERENCES accounting_periods (id),
  kind TEXT NOT NULL,                          -- "revaluation", "cost_of_goods"
  voucher_id BIGINT NOT NULL,                  -- no key: a voucher deleted by hand just leaves nothing to replace
  PRIMARY KEY (org_id, period_id, kind)
);

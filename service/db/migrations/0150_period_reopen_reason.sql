-- A reopened period keeps why and by whom it was last reopened: its figures changed after they
-- were reported, and the next reader of the books should see the reason.
ALTER TABLE accounting_periods ADD COLUMN reopen_reason TEXT NOT NULL DEFAULT '';
ALTER TABLE accounting_periods ADD COLUMN reopened_by BIGINT;
ALTER TABLE accounting_periods ADD COLUMN reopened_at BIGINT;

-- One subject holds one account's money: two links saved at once to the same subject would pass the
-- service's check side by side, so the key says it too.
CREATE UNIQUE INDEX fund_account_subjects_one_per_subject ON fund_account_subjects (org_id, subject_id);

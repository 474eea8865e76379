-- Whether an auxiliary type or item is still used by an entry is asked before every delete of one.
CREATE INDEX voucher_entries_by_auxiliary ON voucher_entries (org_id, auxiliary_type, auxiliary_id);

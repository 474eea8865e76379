-- Entries are always read by organisation and voucher. An index on the voucher alone lost to the
-- one that starts with org_id (by subject), and a page of ten vouchers then scanned every entry of
-- the organisation; leading with org_id makes the voucher index the one that matches best.
DROP INDEX voucher_entries_by_voucher;
CREATE INDEX voucher_entries_by_voucher ON voucher_entries (org_id, voucher_id, entry_no);

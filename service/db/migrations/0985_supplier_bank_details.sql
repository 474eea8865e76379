-- Where a supplier is paid: the payer checks the bank and account in the pay dialog before any
-- money leaves.
ALTER TABLE payment_suppliers ADD COLUMN bank_name TEXT NOT NULL DEFAULT '';
ALTER TABLE payment_suppliers ADD COLUMN bank_account_name TEXT NOT NULL DEFAULT '';
ALTER TABLE payment_suppliers ADD COLUMN bank_account_no TEXT NOT NULL DEFAULT '';
-- How many units a request line pays for, when it was entered by hand with its SKU.
ALTER TABLE payment_request_lines ADD COLUMN quantity BIGINT;

-- Numbering an organisation may hand to its coding rules: subject codes left empty on create and
-- voucher numbers. Off by default, so the books number themselves as before.
ALTER TABLE voucher_settings ADD COLUMN subject_code_from_rule INTEGER NOT NULL DEFAULT 0;
ALTER TABLE voucher_settings ADD COLUMN voucher_no_from_rule INTEGER NOT NULL DEFAULT 0;

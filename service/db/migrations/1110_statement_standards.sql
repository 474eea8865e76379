-- The accounting standard a company keeps its statements by, chosen when it writes its chart of
-- accounts: '' (the statements every company starts with), SMALL_BUSINESS (小企业会计准则) or
-- ENTERPRISE (企业会计准则, the general-enterprise formats).
ALTER TABLE accounting_books ADD COLUMN accounting_standard TEXT NOT NULL DEFAULT '';

-- A seeded template names the standard it was written for and the comparison its printed form
-- carries (YEAR_OPENING beside a balance sheet, YEAR_TO_DATE beside an income or cash-flow
-- statement); templates a company made itself have neither.
ALTER TABLE report_templates ADD COLUMN accounting_standard TEXT NOT NULL DEFAULT '';
ALTER TABLE report_templates ADD COLUMN compare_type TEXT NOT NULL DEFAULT '';

-- The standard whose templates were last written for the company, so choosing another writes its
-- templates once.
ALTER TABLE report_template_seeds ADD COLUMN accounting_standard TEXT NOT NULL DEFAULT '';

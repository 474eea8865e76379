-- What went wrong on a connection is kept as a code and its values, so the page can say it in the
-- reader's language: the schedule's background thread has no caller whose language it could use.
ALTER TABLE amazon_connections ADD COLUMN last_error_code TEXT NOT NULL DEFAULT '';
ALTER TABLE amazon_connections ADD COLUMN last_error_params TEXT NOT NULL DEFAULT '';

-- Reports a fetch asked Amazon to make (FBA inventory, coupons, promotions) are remembered while
-- Amazon makes them ("requested"), so one not ready yet is collected by the next fetch. An
-- inventory report is made for one marketplace, which its rows do not name.
ALTER TABLE amazon_fetched_reports ADD COLUMN marketplace_id TEXT NOT NULL DEFAULT '';
CREATE INDEX amazon_fetched_reports_pending ON amazon_fetched_reports (org_id, connection_id, report_type, status);

-- Beside each bucket's net, the sum of its positive lines (`<bucket>_in_cents`), in the day sums
-- and in the figures converted from them: income that arrives among costs (a reimbursement among the
-- "other" lines) is then shown as income instead of making a cost smaller. The net columns keep their
-- meaning, so the bucket's expense is its income less its net.
ALTER TABLE settlement_day_sums ADD COLUMN principal_in_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE settlement_day_sums ADD COLUMN commission_in_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE settlement_day_sums ADD COLUMN fba_in_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE settlement_day_sums ADD COLUMN advertising_in_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE settlement_day_sums ADD COLUMN refund_in_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE settlement_day_sums ADD COLUMN other_in_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE settlement_day_sums ADD COLUMN transfer_in_cents BIGINT NOT NULL DEFAULT 0;

ALTER TABLE settlement_currency_day_sums ADD COLUMN principal_in_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE settlement_currency_day_sums ADD COLUMN commission_in_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE settlement_currency_day_sums ADD COLUMN fba_in_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE settlement_currency_day_sums ADD COLUMN advertising_in_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE settlement_currency_day_sums ADD COLUMN refund_in_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE settlement_currency_day_sums ADD COLUMN other_in_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE settlement_currency_day_sums ADD COLUMN transfer_in_cents BIGINT NOT NULL DEFAULT 0;

ALTER TABLE settlement_day_figures ADD COLUMN principal_in_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE settlement_day_figures ADD COLUMN commission_in_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE settlement_day_figures ADD COLUMN fba_in_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE settlement_day_figures ADD COLUMN advertising_in_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE settlement_day_figures ADD COLUMN refund_in_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE settlement_day_figures ADD COLUMN other_in_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE settlement_day_figures ADD COLUMN transfer_in_cents BIGINT NOT NULL DEFAULT 0;

ALTER TABLE settlement_month_figures ADD COLUMN principal_in_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE settlement_month_figures ADD COLUMN commission_in_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE settlement_month_figures ADD COLUMN fba_in_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE settlement_month_figures ADD COLUMN advertising_in_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE settlement_month_figures ADD COLUMN refund_in_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE settlement_month_figures ADD COLUMN other_in_cents BIGINT NOT NULL DEFAULT 0;
ALTER TABLE settlement_month_figures ADD COLUMN transfer_in_cents BIGINT NOT NULL DEFAULT 0;

-- Settlements already imported get their positive parts from their lines when the service starts
-- (the lines are sorted into buckets by the service, not in SQL); their figures are converted afresh
-- on the next read in each currency.
CREATE TABLE settlement_gains_pending (
  settlement_ref BIGINT PRIMARY KEY REFERENCES amazon_settlements (id) ON DELETE CASCADE,
  org_id BIGINT NOT NULL REFERENCES organizations (id)
);
INSERT INTO settlement_gains_pending (settlement_ref, org_id) SELECT id, org_id FROM amazon_settlements;
DELETE FROM settlement_figure_dirty;
DELETE FROM settlement_figure_versions;

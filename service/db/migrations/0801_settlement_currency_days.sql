-- The same sums per posted day and currency only: the board's few rows per day, whatever the
-- number of SKUs.
CREATE TABLE settlement_currency_day_sums (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  day TEXT NOT NULL,
  currency_code TEXT NOT NULL,
  principal_cents BIGINT NOT NULL DEFAULT 0,
  commission_cents BIGINT NOT NULL DEFAULT 0,
  fba_cents BIGINT NOT NULL DEFAULT 0,
  advertising_cents BIGINT NOT NULL DEFAULT 0,
  refund_cents BIGINT NOT NULL DEFAULT 0,
  other_cents BIGINT NOT NULL DEFAULT 0,
  transfer_cents BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (org_id, day, currency_code)
);

-- Settlements imported before this table existed start with their sums.
INSERT INTO settlement_currency_day_sums (org_id, day, currency_code, principal_cents, commission_cents, fba_cents,
                                          advertising_cents, refund_cents, other_cents, transfer_cents)
SELECT org_id, day, currency_code, SUM(principal_cents), SUM(commission_cents), SUM(fba_cents), SUM(advertising_cents),
       SUM(refund_cents), SUM(other_cents), SUM(transfer_cents)
FROM settlement_day_sums GROUP BY org_id, day, currency_code;

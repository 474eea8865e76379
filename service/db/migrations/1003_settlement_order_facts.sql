-- Each settlement's lines summed per order and seller SKU on each day, kept at import, so the profit
-- analysis never reads or classifies the lines again. A line carries two days: its UTC day (`day`,
-- as settlement_day_sums dates it, the day its money is converted at) and the day of the same
-- instant in its marketplace's own time zone (`local_day`), which the analysis groups by.
CREATE TABLE settlement_order_facts (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  settlement_ref BIGINT NOT NULL REFERENCES amazon_settlements (id) ON DELETE CASCADE,
  day TEXT NOT NULL,                           -- "YYYY-MM-DD" UTC, "0000-00-00" for a line with no day at all
  local_day TEXT NOT NULL,                     -- the marketplace's day; the UTC day where its zone is unknown
  order_id TEXT NOT NULL,
  msku TEXT NOT NULL,
  principal_cents BIGINT NOT NULL,
  commission_cents BIGINT NOT NULL,
  fba_cents BIGINT NOT NULL,
  advertising_cents BIGINT NOT NULL,
  refund_cents BIGINT NOT NULL,
  other_cents BIGINT NOT NULL,
  transfer_cents BIGINT NOT NULL,
  sales_cents BIGINT NOT NULL,                 -- of the order's sale lines
  units BIGINT NOT NULL,                       -- of the sale lines only
  lines BIGINT NOT NULL,
  cost_units BIGINT NOT NULL,                  -- units of sale lines that name a SKU
  cost_lines BIGINT NOT NULL,
  undated_lines BIGINT NOT NULL,               -- lines dated by their settlement's deposit (else start)
  PRIMARY KEY (org_id, settlement_ref, day, local_day, order_id, msku)
);
CREATE INDEX settlement_order_facts_by_day ON settlement_order_facts (org_id, day);

-- The settlements whose facts above are kept. Books imported before they existed get theirs on the
-- first read that needs them (the marketplace's day is worked out in the service, not in SQL).
CREATE TABLE settlement_order_facts_kept (
  settlement_ref BIGINT PRIMARY KEY REFERENCES amazon_settlements (id) ON DELETE CASCADE,
  org_id BIGINT NOT NULL REFERENCES organizations (id)
);

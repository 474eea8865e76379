-- The per-order facts converted once into each currency the profit analysis is read in: one row per
-- settlement, UTC day, marketplace day, order and seller SKU and per target currency. Each UTC day's
-- rows are converted at that day's rate and brought to that day's settlement_day_figures, so the
-- analysis adds up stored cents instead of converting every order on every call.
-- Rows of a settlement taken back go when its days are worked out again (its undo marks them).
CREATE TABLE settlement_order_figures (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  target_currency TEXT NOT NULL,
  local_day TEXT NOT NULL,                     -- the marketplace's day, which the analysis's period is of
  day TEXT NOT NULL,                           -- UTC, as settlement_order_facts: at most a day off local_day
  settlement_ref BIGINT NOT NULL,
  order_id TEXT NOT NULL,
  msku TEXT NOT NULL,
  shop_id BIGINT NOT NULL,
  marketplace_code TEXT NOT NULL,
  principal_cents BIGINT NOT NULL,
  commission_cents BIGINT NOT NULL,
  fba_cents BIGINT NOT NULL,
  advertising_cents BIGINT NOT NULL,
  refund_cents BIGINT NOT NULL,
  other_cents BIGINT NOT NULL,
  transfer_cents BIGINT NOT NULL,
  sales_cents BIGINT NOT NULL,
  cost_cents BIGINT NOT NULL,                  -- the listing's product cost of the units sold
  units BIGINT NOT NULL,
  lines BIGINT NOT NULL,
  undated_lines BIGINT NOT NULL,
  catalog_cost_lines BIGINT NOT NULL,          -- sale lines costed from the product catalogue
  unresolved_cost_lines BIGINT NOT NULL,       -- sale lines whose SKU has no unit cost
  missing_lines BIGINT NOT NULL,               -- = lines when the group's money is left out for want of a rate
  missing_currency TEXT NOT NULL,              -- the currency without a rate then, else ''
  PRIMARY KEY (org_id, target_currency, local_day, day, settlement_ref, order_id, msku)
-- A period's rows lie together on SQLite, read without a second look-up per row.
-- @sqlite
) WITHOUT ROWID;
-- @postgres
);
-- @all

-- The listings' product costs a currency's order figures were built with (a fingerprint): another
-- fingerprint builds that currency afresh. No row: never built.
CREATE TABLE settlement_order_figure_versions (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  target_currency TEXT NOT NULL,
  listings_version TEXT NOT NULL,
  PRIMARY KEY (org_id, target_currency)
);

-- UTC days whose order figures in a currency are worked out again on that currency's next read:
-- the days the day figures worked out again (an import, an undo, a changed rate).
CREATE TABLE settlement_order_figure_dirty (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  target_currency TEXT NOT NULL,
  day TEXT NOT NULL,
  PRIMARY KEY (org_id, target_currency, day)
);

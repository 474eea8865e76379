-- The settlement day sums converted once into each currency a page asks for: one row per day,
-- currency, store, marketplace and seller SKU of settlement_day_sums and per target currency. Every
-- page sums these stored cents, so a figure over the same days and scope is the same to the cent
-- wherever it is shown. Built when a page first asks for a currency and brought up to date after
-- a settlement, rate, listing or product changes (the version names what it was built from); only
-- rows whose figures changed are written again. Existing books are built on their first read.
CREATE TABLE settlement_day_figures (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  target_currency TEXT NOT NULL,
  day TEXT NOT NULL,                           -- as settlement_day_sums: the UTC day, "0000-00-00" undated
  currency_code TEXT NOT NULL,                 -- the settlement's own currency
  shop_id BIGINT NOT NULL,
  marketplace_code TEXT NOT NULL,
  msku TEXT NOT NULL,
  orders BIGINT NOT NULL,
  units BIGINT NOT NULL,
  principal_cents BIGINT NOT NULL,
  commission_cents BIGINT NOT NULL,
  fba_cents BIGINT NOT NULL,
  advertising_cents BIGINT NOT NULL,
  refund_cents BIGINT NOT NULL,
  other_cents BIGINT NOT NULL,
  transfer_cents BIGINT NOT NULL,
  cost_cents BIGINT NOT NULL,                  -- cost of goods, positive
  -- The currency that had no rate for the day ('' when all converted): the row's own (its sums are
  -- then 0 and left out) or the product cost's (its cost is then 0). Answers name these.
  missing_currency TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (org_id, target_currency, day, currency_code, shop_id, marketplace_code, msku)
);

-- Rows with money left out, found without reading every row of a range.
CREATE INDEX settlement_day_figures_unconverted ON settlement_day_figures (org_id, target_currency, day)
  WHERE missing_currency <> '';

-- The same figures summed per month, store, marketplace and seller SKU, rewritten for the months
-- whose day rows changed: what the board and the summary read over many months.
CREATE TABLE settlement_month_figures (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  target_currency TEXT NOT NULL,
  month TEXT NOT NULL,                         -- "YYYY-MM"
  shop_id BIGINT NOT NULL,
  marketplace_code TEXT NOT NULL,
  msku TEXT NOT NULL,
  orders BIGINT NOT NULL,
  units BIGINT NOT NULL,
  principal_cents BIGINT NOT NULL,
  commission_cents BIGINT NOT NULL,
  fba_cents BIGINT NOT NULL,
  advertising_cents BIGINT NOT NULL,
  refund_cents BIGINT NOT NULL,
  other_cents BIGINT NOT NULL,
  transfer_cents BIGINT NOT NULL,
  cost_cents BIGINT NOT NULL,
  PRIMARY KEY (org_id, target_currency, month, shop_id, marketplace_code, msku)
);

CREATE TABLE settlement_figure_versions (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  target_currency TEXT NOT NULL,
  version TEXT NOT NULL,
  built_at BIGINT NOT NULL,
  PRIMARY KEY (org_id, target_currency)
);

-- The summary now reads the day figures; its month table is no longer kept.
DROP TABLE settlement_summary_months;
DROP TABLE settlement_summary_versions;

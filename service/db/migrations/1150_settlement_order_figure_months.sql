-- The order figures of each marketplace-local month summed per store, marketplace, seller SKU and
-- settlement, kept beside them: the profit analysis by SKU, by settlement or overall reads a whole
-- month here in a few hundred rows and only the days of a partial month at its period's edges from
-- settlement_order_figures. Kept in step with them in the same transaction (each rewritten day's old
-- rows taken off, its new rows added), so they are always those rows summed.
CREATE TABLE settlement_order_figure_months (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  target_currency TEXT NOT NULL,
  month TEXT NOT NULL,                         -- "YYYY-MM" of local_day
  shop_id BIGINT NOT NULL,
  marketplace_code TEXT NOT NULL,
  msku TEXT NOT NULL,
  settlement_ref BIGINT NOT NULL,
  principal_cents BIGINT NOT NULL,
  commission_cents BIGINT NOT NULL,
  fba_cents BIGINT NOT NULL,
  advertising_cents BIGINT NOT NULL,
  refund_cents BIGINT NOT NULL,
  other_cents BIGINT NOT NULL,
  transfer_cents BIGINT NOT NULL,
  sales_cents BIGINT NOT NULL,
  cost_cents BIGINT NOT NULL,
  units BIGINT NOT NULL,
  lines BIGINT NOT NULL,
  undated_lines BIGINT NOT NULL,
  catalog_cost_lines BIGINT NOT NULL,
  unresolved_cost_lines BIGINT NOT NULL,
  missing_lines BIGINT NOT NULL,
  PRIMARY KEY (org_id, target_currency, month, shop_id, marketplace_code, msku, settlement_ref)
);

-- Order figures kept before the month sums are built again whole on their currency's next read.
DELETE FROM settlement_order_figure_versions;

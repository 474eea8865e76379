-- The stock and cost books read every day's units sold of a company. Through the primary key each
-- row was a seek into the table, tens of seconds once the sums outgrow the page cache; this index
-- holds all they read, in an order that keeps a store's SKU together.
CREATE INDEX settlement_day_sums_units ON settlement_day_sums (org_id, shop_id, marketplace_code, msku, day, units);

-- The orders of each settlement's sale lines, by day, store, marketplace and seller SKU: what the
-- pages count distinct orders from, so an order of two SKUs, or of lines on two days, is one order.
-- Written with the settlement's day sums in the import's transaction; gone with its settlement.
CREATE TABLE settlement_orders (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  settlement_ref BIGINT NOT NULL REFERENCES amazon_settlements (id) ON DELETE CASCADE,
  day TEXT NOT NULL,                           -- as settlement_day_sums: the UTC day, "0000-00-00" undated
  month TEXT NOT NULL,                         -- the day's "YYYY-MM"
  shop_id BIGINT NOT NULL,
  marketplace_code TEXT NOT NULL,
  msku TEXT NOT NULL,
  order_id TEXT NOT NULL,
  PRIMARY KEY (org_id, settlement_ref, day, msku, order_id)
);
CREATE INDEX settlement_orders_by_month ON settlement_orders (org_id, month);

-- Settlements imported before this table existed start with their orders: Order lines of the item
-- price that are not a tax nor one of the amounts the sale rules take elsewhere.
-- @sqlite
INSERT INTO settlement_orders (org_id, settlement_ref, day, month, shop_id, marketplace_code, msku, order_id)
SELECT DISTINCT org_id, settlement_ref, day, substr(day, 1, 7), shop_id, marketplace_code, sku, order_id FROM (
  SELECT l.org_id, l.settlement_ref, s.shop_id, s.marketplace_code, l.sku, l.order_id,
         COALESCE(strftime('%Y-%m-%d', COALESCE(l.posted_at, s.deposit_at, s.start_at) / 1000, 'unixepoch'), '0000-00-00') AS day
  FROM amazon_settlement_lines l JOIN amazon_settlements s ON s.id = l.settlement_ref AND s.org_id = l.org_id
  WHERE l.transaction_type = 'Order' AND l.order_id <> ''
    AND lower(replace(replace(replace(l.amount_type, '-', ''), ' ', ''), '_', '')) = 'itemprice'
    AND lower(replace(replace(replace(l.amount_description, '-', ''), ' ', ''), '_', '')) NOT IN
        ('tax', 'shippingtax', 'giftwraptax', 'successfulcharge', 'payabletoamazon', 'costofadvertising', 'advertisingfee')
) sale_lines;
-- @postgres
INSERT INTO settlement_orders (org_id, settlement_ref, day, month, shop_id, marketplace_code, msku, order_id)
SELECT DISTINCT l.org_id, l.settlement_ref, d.day, substr(d.day, 1, 7), s.shop_id, s.marketplace_code, l.sku, l.order_id
FROM amazon_settlement_lines l
JOIN amazon_settlements s ON s.id = l.settlement_ref AND s.org_id = l.org_id
CROSS JOIN LATERAL (SELECT COALESCE(to_char(to_timestamp(COALESCE(l.posted_at, s.deposit_at, s.start_at) / 1000.0) AT TIME ZONE 'UTC',
                                            'YYYY-MM-DD'), '0000-00-00') AS day) d
WHERE l.transaction_type = 'Order' AND l.order_id <> ''
  AND lower(replace(replace(replace(l.amount_type, '-', ''), ' ', ''), '_', '')) = 'itemprice'
  AND lower(replace(replace(replace(l.amount_description, '-', ''), ' ', ''), '_', '')) NOT IN
      ('tax', 'shippingtax', 'giftwraptax', 'successfulcharge', 'payabletoamazon', 'costofadvertising', 'advertisingfee');
-- @all

-- Each settlement's lines summed per day and kind (transaction type, amount type and description), in
-- its own currency: what a page showing what the fees are made of reads instead of the lines.
CREATE TABLE settlement_kind_sums (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  settlement_ref BIGINT NOT NULL REFERENCES amazon_settlements (id) ON DELETE CASCADE,
  day TEXT NOT NULL,                           -- as settlement_day_sums
  currency_code TEXT NOT NULL,
  shop_id BIGINT NOT NULL,
  marketplace_code TEXT NOT NULL,
  transaction_type TEXT NOT NULL,
  amount_type TEXT NOT NULL,
  amount_description TEXT NOT NULL,
  amount_cents BIGINT NOT NULL,
  line_count BIGINT NOT NULL,
  PRIMARY KEY (org_id, settlement_ref, day, transaction_type, amount_type, amount_description)
);
CREATE INDEX settlement_kind_sums_by_day ON settlement_kind_sums (org_id, day);

-- @sqlite
INSERT INTO settlement_kind_sums (org_id, settlement_ref, day, currency_code, shop_id, marketplace_code, transaction_type, amount_type,
                                  amount_description, amount_cents, line_count)
SELECT org_id, settlement_ref, day, currency_code, shop_id, marketplace_code, transaction_type, amount_type, amount_description,
       SUM(amount_cents), COUNT(*) FROM (
  SELECT l.org_id, l.settlement_ref, s.currency_code, s.shop_id, s.marketplace_code, l.transaction_type, l.amount_type,
         l.amount_description, l.amount_cents,
         COALESCE(strftime('%Y-%m-%d', COALESCE(l.posted_at, s.deposit_at, s.start_at) / 1000, 'unixepoch'), '0000-00-00') AS day
  FROM amazon_settlement_lines l JOIN amazon_settlements s ON s.id = l.settlement_ref AND s.org_id = l.org_id
) dated
GROUP BY org_id, settlement_ref, day, currency_code, shop_id, marketplace_code, transaction_type, amount_type, amount_description;
-- @postgres
INSERT INTO settlement_kind_sums (org_id, settlement_ref, day, currency_code, shop_id, marketplace_code, transaction_type, amount_type,
                                  amount_description, amount_cents, line_count)
SELECT l.org_id, l.settlement_ref, d.day, s.currency_code, s.shop_id, s.marketplace_code, l.transaction_type, l.amount_type,
       l.amount_description, SUM(l.amount_cents), COUNT(*)
FROM amazon_settlement_lines l
JOIN amazon_settlements s ON s.id = l.settlement_ref AND s.org_id = l.org_id
CROSS JOIN LATERAL (SELECT COALESCE(to_char(to_timestamp(COALESCE(l.posted_at, s.deposit_at, s.start_at) / 1000.0) AT TIME ZONE 'UTC',
                                            'YYYY-MM-DD'), '0000-00-00') AS day) d
GROUP BY l.org_id, l.settlement_ref, d.day, s.currency_code, s.shop_id, s.marketplace_code, l.transaction_type, l.amount_type,
         l.amount_description;

-- Orders are counted once per month, store and marketplace at import instead of being kept one row
-- per order: the summary's store, month and total rows add these few rows, where reading every
-- order of a year took seconds on a large book.
DROP TABLE settlement_orders;

CREATE TABLE settlement_month_orders (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  settlement_ref BIGINT NOT NULL REFERENCES amazon_settlements (id) ON DELETE CASCADE,
  month TEXT NOT NULL,                         -- "YYYY-MM" of the sale lines' day, as settlement_day_sums dates them
  shop_id BIGINT NOT NULL,
  marketplace_code TEXT NOT NULL,
  orders BIGINT NOT NULL,                      -- distinct order ids among the settlement's sale lines of the month
  PRIMARY KEY (org_id, settlement_ref, month)
);
CREATE INDEX settlement_month_orders_by_month ON settlement_month_orders (org_id, month);

-- @sqlite
INSERT INTO settlement_month_orders (org_id, settlement_ref, month, shop_id, marketplace_code, orders)
SELECT org_id, settlement_ref, substr(day, 1, 7), shop_id, marketplace_code, COUNT(DISTINCT order_id) FROM (
  SELECT l.org_id, l.settlement_ref, s.shop_id, s.marketplace_code, l.order_id,
         COALESCE(strftime('%Y-%m-%d', COALESCE(l.posted_at, s.deposit_at, s.start_at) / 1000, 'unixepoch'), '0000-00-00') AS day
  FROM amazon_settlement_lines l JOIN amazon_settlements s ON s.id = l.settlement_ref AND s.org_id = l.org_id
  WHERE l.transaction_type = 'Order' AND l.order_id <> ''
    AND lower(replace(replace(replace(l.amount_type, '-', ''), ' ', ''), '_', '')) = 'itemprice'
    AND lower(replace(replace(replace(l.amount_description, '-', ''), ' ', ''), '_', '')) NOT IN
        ('tax', 'shippingtax', 'giftwraptax', 'successfulcharge', 'payabletoamazon', 'costofadvertising', 'advertisingfee')
) sale_lines
GROUP BY org_id, settlement_ref, substr(day, 1, 7), shop_id, marketplace_code;
-- @postgres
INSERT INTO settlement_month_orders (org_id, settlement_ref, month, shop_id, marketplace_code, orders)
SELECT l.org_id, l.settlement_ref, substr(d.day, 1, 7), s.shop_id, s.marketplace_code, COUNT(DISTINCT l.order_id)
FROM amazon_settlement_lines l
JOIN amazon_settlements s ON s.id = l.settlement_ref AND s.org_id = l.org_id
CROSS JOIN LATERAL (SELECT COALESCE(to_char(to_timestamp(COALESCE(l.posted_at, s.deposit_at, s.start_at) / 1000.0) AT TIME ZONE 'UTC',
                                            'YYYY-MM-DD'), '0000-00-00') AS day) d
WHERE l.transaction_type = 'Order' AND l.order_id <> ''
  AND lower(replace(replace(replace(l.amount_type, '-', ''), ' ', ''), '_', '')) = 'itemprice'
  AND lower(replace(replace(replace(l.amount_description, '-', ''), ' ', ''), '_', '')) NOT IN
      ('tax', 'shippingtax', 'giftwraptax', 'successfulcharge', 'payabletoamazon', 'costofadvertising', 'advertisingfee')
GROUP BY l.org_id, l.settlement_ref, substr(d.day, 1, 7), s.shop_id, s.marketplace_code;

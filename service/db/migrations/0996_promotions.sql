-- Amazon coupons and promotions as their performance reports state them. One row per activity
-- (kind 'coupon' or 'promotion' and Amazon's id), brought up to date by every later import of its
-- report: refreshed_at is that import's time. shop_id is the store named like the seller account
-- the report was imported under (0: none); marketplace_code the report's marketplace, as the
-- store's marketplace code when one matches. Money in integer minor units of currency_code;
-- percent_used_bp in hundredths of a percent.
CREATE TABLE promo_activities (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  kind TEXT NOT NULL,
  activity_id TEXT NOT NULL,
  name TEXT NOT NULL DEFAULT '',
  seller_account TEXT NOT NULL DEFAULT '',
  shop_id BIGINT NOT NULL DEFAULT 0,
  marketplace_code TEXT NOT NULL DEFAULT '',
  discount_type TEXT NOT NULL DEFAULT '',
  currency_code TEXT NOT NULL DEFAULT '',
  start_date TEXT NOT NULL DEFAULT '',
  end_date TEXT NOT NULL DEFAULT '',
  budget_cents BIGINT,
  spend_cents BIGINT,
  remaining_cents BIGINT,
  percent_used_bp BIGINT,
  discount_amount_cents BIGINT,
  total_discount_cents BIGINT,
  clips BIGINT,
  redemptions BIGINT,
  sales_cents BIGINT,
  promotion_type TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT '',
  glance_views BIGINT,
  units_sold BIGINT,
  revenue_cents BIGINT,
  refreshed_at BIGINT NOT NULL,
  UNIQUE (org_id, kind, activity_id)
);

-- The products an activity covers, in the report's order.
CREATE TABLE promo_activity_products (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  activity_ref BIGINT NOT NULL REFERENCES promo_activities (id),
  position BIGINT NOT NULL,
  asin TEXT NOT NULL DEFAULT '',
  sku TEXT NOT NULL DEFAULT '',
  UNIQUE (activity_ref, position)
);

-- Settlement lines are matched to an activity by their promotion id.
CREATE INDEX amazon_settlement_lines_by_promotion ON amazon_settlement_lines (org_id, promotion_id);

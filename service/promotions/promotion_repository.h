#pragma once
// Coupons and promotions as Amazon's performance reports last stated them, and what the imported
// settlements say the same promotion ids cost. All SQL of the area; scoped to the organisation.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "db/db.h"
#include "db/list_query.h"

namespace tovrel::promotions {

enum class ActivityKind { coupon, promotion };
std::string_view kind_text(ActivityKind kind);

struct ActivityProduct {
  std::string asin, sku;
};

// One activity as its report row states it. Amounts in minor units of currency; absent figures
// stay absent (a report without a budget column says nothing about the budget).
struct Activity {
  ActivityKind kind = ActivityKind::coupon;
  std::string activity_id, name;
  std::string seller_account;  // the account the report was imported under; its store is the one named so
  std::string marketplace;     // as the report writes it: a marketplace code, name or country
  std::string discount_type, currency, start_date, end_date;
  std::optional<std::int64_t> budget, spend, remaining, percent_used_bp, discount_amount, total_discount, clips, redemptions,
      sales;
  std::string promotion_type, status;
  std::optional<std::int64_t> glance_views, units_sold, revenue;
  std::vector<ActivityProduct> products;
};

// Writes the activity over the one of its kind and id, or adds it; its products become the ones
// given. refreshed_at is the time of this import. Answers the activity's row id.
Result<std::int64_t> save_activity(db::Sql& sql, std::int64_t org_id, const Activity& activity, std::int64_t refreshed_at);

struct ActivityFilter {
  ActivityKind kind = ActivityKind::coupon;
  std::optional<std::string> group_id, marketplace_id, search;
};

// What the settlements carry under one promotion id in one currency.
struct SettlementDiscount {
  std::string currency;
  std::int64_t cents = 0;
  std::int64_t lines = 0;
};

struct ActivityRow {
  std::int64_t id = 0;
  Activity activity;
  std::int64_t shop_id = 0;
  std::string shop_name, marketplace_code, marketplace_name;
  std::int64_t refreshed_at = 0;
  std::vector<SettlementDiscount> settlement;
};

class PromotionRepository {
 public:
  explicit PromotionRepository(db::Sql& sql) : sql_(sql) {}
  Result<std::int64_t> count(std::int64_t org_id, const ActivityFilter& filter);
  // One page, each row with its products and its settlement discounts.
  Result<std::vector<ActivityRow>> page(std::int64_t org_id, const ActivityFilter& filter, const db::Paging& paging);

 private:
  db::Sql& sql_;
};

}  // namespace tovrel::promotions

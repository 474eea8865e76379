#pragma once
// The month's cost of goods sold to the books: 主营业务成本 against 库存商品, one pair of lines per
// store, from the same day figures (units sold × unit cost at each day's rate) the profit pages
// show, in one voucher pending review.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "accounting/closing/month_end_vouchers.h"
#include "accounting/vouchers/voucher_rules.h"
#include "code/code_engine.h"
#include "common/result.h"
#include "db/db.h"
#include "http/router.h"
#include "money.h"

namespace tovrel::accounting {

inline constexpr std::string_view kCostOfGoodsKind = "cost_of_goods";

struct StoreCost {
  std::int64_t shop_id = 0;
  std::string shop_name;  // "" for settlement lines of no known store
  std::int64_t units = 0;
  Money cost;
};

// Debit cost of sales, credit stock, per store with a cost; stores without one book nothing.
std::vector<EntryLine> cost_of_goods_lines(std::span<const StoreCost> stores, std::int64_t cost_subject_id,
                                           std::int64_t stock_subject_id, const std::string& summary);

struct CostOfGoodsResult {
  std::vector<StoreCost> stores;
  std::optional<MonthEndVoucher> voucher;  // none when the month sold nothing with a cost
  EarlierMonthEnd earlier;
};

// Units sold and their cost per store in the period, from the day figures as they stand (the caller
// brings them up to date first).
Result<std::vector<StoreCost>> store_costs(db::Sql& sql, std::int64_t org_id, const Period& period);

// Refused once the month's cost-of-goods voucher is posted: the cost is a flow, and a second
// voucher would book it twice. An unposted one is replaced.
Result<CostOfGoodsResult> generate_cost_of_goods(db::Db& db, std::int64_t org_id, std::int64_t user_id,
                                                 const code::Actor& actor, std::int64_t period_id);

void register_cost_of_goods_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::accounting

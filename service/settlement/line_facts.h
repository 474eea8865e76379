#pragma once
// Facts kept from each settlement's lines at import, beside its day sums, for the figures a page
// needs finer than a bucket: the distinct orders of its sale lines per month (settlement_month_orders),
// so an order of two SKUs, or of lines on two days, is one order of its store and month; and its
// lines summed per kind (transaction type,
// amount type and description) and day (settlement_kind_sums), so a page showing what a fee is made
// of never reads the lines again. Both go with their settlement when it is deleted.
#include <cstdint>
#include <functional>
#include <string>

#include "common/result.h"
#include "date.h"
#include "db/db.h"
#include "settlement/settlement_rules.h"

namespace tovrel::settlement {

// Called in the import's transaction once the settlement's store and marketplace are placed. A line
// without a posted time takes the day its day sums give it.
Result<void> record_line_facts(db::Sql& sql, std::int64_t org_id, std::int64_t settlement_ref);

// Distinct orders of a month's sale lines per store and marketplace. An order is one settlement's, so
// the months of several settlements add up.
struct MonthOrders {
  std::string month;
  std::int64_t shop_id = 0;
  std::string marketplace;
  std::int64_t orders = 0;
};

// The order counts of the months from_month..to_month (both "YYYY-MM", included).
Result<void> each_month_orders(db::Sql& sql, std::int64_t org_id, const std::string& from_month, const std::string& to_month,
                               const std::function<Result<void>(const MonthOrders&)>& visit);

struct KindSum {
  Date day;
  std::string currency;
  std::int64_t shop_id = 0;
  std::string marketplace, transaction_type, amount_type, amount_description;
  std::int64_t cents = 0, lines = 0;
};

// Lines per day, currency, store, marketplace and kind over the days from..to (included), in the
// settlement's own currency.
Result<void> each_kind_sum(db::Sql& sql, std::int64_t org_id, const Date& from, const Date& to,
                           const std::function<Result<void>(const KindSum&)>& visit);

// One settlement's lines of one order and seller SKU on one day, in the settlement's currency.
struct OrderFact {
  std::int64_t settlement_ref = 0;
  std::string settlement_id;
  std::int64_t shop_id = 0;
  std::string marketplace, currency;
  std::string day, local_day;  // UTC and the marketplace's, "YYYY-MM-DD"
  std::string order_id, msku;
  BucketSums sums;
  std::int64_t sales_cents = 0, units = 0, lines = 0;
  std::int64_t cost_units = 0, cost_lines = 0;  // of the sale lines that name a SKU and a quantity
  std::int64_t undated_lines = 0;
};

// Settlements imported before the facts were kept get theirs, each in its own transaction, and
// their days are marked for the order figures of every currency figures are kept in.
Result<void> keep_older_order_facts(db::Db& db, std::int64_t org_id);

// The facts of the UTC days from..to (included), as kept.
Result<void> each_order_fact(db::Sql& sql, std::int64_t org_id, const Date& from, const Date& to,
                             const std::function<Result<void>(const OrderFact&)>& visit);

}  // namespace tovrel::settlement

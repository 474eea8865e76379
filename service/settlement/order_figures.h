#pragma once
// The per-order facts converted once into a currency a page asks for (settlement_order_figures), so
// the profit analysis adds up stored cents instead of converting every order on every call.
//
// Each UTC day's groups are converted at that day's rate, each bucket on its own, and then brought to
// the day figures of the cell they fall in (day, currency, store, marketplace, seller SKU): the cents
// the rounding leaves over go to the cell's largest group. So any sum of them over whole UTC days is
// the board's figure to the cent. A group whose currency (or whose product cost's currency) has no
// rate that day keeps no money and names the currency.
//
// A day is worked out again when the day figures work it out again (an import, an undo, a changed
// rate); the whole currency when a listing's product cost changes. Each marketplace-local month's
// groups are also kept summed per store, marketplace, seller SKU and settlement
// (settlement_order_figure_months), moved in the same transaction by every day worked out again.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/result.h"
#include "date.h"
#include "db/db.h"
#include "settlement/settlement_rules.h"

namespace tovrel::settlement {

// Called in the day figures' transaction with the UTC days it claimed for `target`.
Result<void> mark_order_figures_stale(db::Sql& tx, std::int64_t org_id, const std::string& target, const std::vector<std::string>& days);

// Brings the target currency's order figures up to date. The day figures of `target` must be ensured
// first: the order figures are brought to them. A read with nothing changed costs two small queries.
Result<void> ensure_order_figures(db::Db& db, std::int64_t org_id, const std::string& target);

// What the stored groups are summed by, besides store, marketplace and seller SKU.
enum class OrderFigureGrouping { sku, settlement, order };

// Stored groups summed, in the target currency. Money of groups left out for want of a rate is not
// in the sums; their lines are in lines and missing_lines.
struct OrderFigureSum {
  std::int64_t shop_id = 0;
  std::string marketplace, msku;
  std::int64_t settlement_ref = 0;  // with OrderFigureGrouping::settlement
  std::string order_id;             // with OrderFigureGrouping::order
  BucketSums sums;
  std::int64_t sales_cents = 0, cost_cents = 0, units = 0;
  std::int64_t lines = 0, undated_lines = 0, catalog_cost_lines = 0, unresolved_cost_lines = 0, missing_lines = 0;
};

// The groups whose marketplace day is from..to (included), as last ensured. Except by order, whole
// months are read from their month sums and only the days of a partial month from the rows, so one
// group may be visited once for each of those stretches.
Result<void> each_order_figure_sum(db::Sql& sql, std::int64_t org_id, const std::string& target, const Date& from, const Date& to,
                                   OrderFigureGrouping by, const std::function<Result<void>(const OrderFigureSum&)>& visit);

// The distinct orders among the groups of from..to (marketplace days) that `keep` takes in (every
// group with no `keep`), counted in the database when every group counts.
using KeepPlace = std::function<bool(std::int64_t shop_id, const std::string& marketplace, const std::string& msku)>;
Result<std::int64_t> count_order_figure_orders(db::Sql& sql, std::int64_t org_id, const std::string& target, const Date& from,
                                               const Date& to, const KeepPlace& keep);

// The groups of from..to (marketplace days) left out for want of a rate: the currency without one
// and the UTC day.
struct OrderFigureLeftOut {
  std::int64_t shop_id = 0;
  std::string marketplace, msku, currency, day;
};
Result<void> each_order_figure_left_out(db::Sql& sql, std::int64_t org_id, const std::string& target, const Date& from, const Date& to,
                                        const std::function<Result<void>(const OrderFigureLeftOut&)>& visit);

}  // namespace tovrel::settlement

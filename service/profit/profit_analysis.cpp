/*
 * Builds the profit analysis for a period and business scope from the stored order figure sums.
 * analyse first brings the currency's day and order figures up to date, then streams each group
 * sum, drops groups outside the scope, and adds each one both to the total and to one row per
 * dimension key. After that it counts orders and sorts the rows. The two JSON builders turn one
 * row, or the whole analysis, into reply fields, taking income, expense and profit from the
 * figures' own methods.
 */
#include "profit/profit_analysis.h"

#include <map>
#include <optional>
#include <set>
#include <utility>

#include "dashboard/dashboard_repository.h"
#include "i18n.h"
#include "errors.h"
#include "settlement/day_converter.h"
#include "settlement/day_figures.h"
#include "settlement/listing_costs.h"
#include "settlement/order_figures.h"

namespace tovrel::profit {

namespace {

using nlohmann::json;

// The name prefixes each row id, so ids from different dimensions never collide; a value outside
// the switch gives an empty name.
std::string dimension_name(AnalysisDimension d) {
  switch (d) {
    case AnalysisDimension::overall: return "overall";
    case AnalysisDimension::order: return "order";
    case AnalysisDimension::settlement: return "settlement";
    case AnalysisDimension::sku: return "sku";
  }
  return "";
}

}  // namespace

Result<Analysis> analyse(db::Db& db, std::int64_t org_id, const AnalysisQuery& query, AnalysisDimension rows_by) {
  db::Sql& sql = db;
  auto scope = dashboard::scope_filter(sql, org_id, query.scope);
  if (!scope) return scope.error();
  dashboard::DashboardRepository places(sql);
  auto shops = places.shops(org_id);
  if (!shops) return shops.error();
  std::optional<settlement::Listings> listings;  // only an owner filter needs them
  if (scope->owner_names) {
    auto loaded = settlement::load_listings(sql, org_id);
    if (!loaded) return loaded.error();
    listings = std::move(*loaded);
  }
  // Builds a place from the group's shop, marketplace and SKU. The platform type stays blank for
  // an unknown shop, and the owner stays blank without listings or a SKU; dashboard::in_scope then
  // decides.
  auto in_scope = [&](std::int64_t shop_id, const std::string& marketplace, const std::string& msku) {
    dashboard::Place place{shop_id, "", marketplace, ""};
    if (auto shop = shops->find(shop_id); shop != shops->end()) place.platform_type = shop->second.platform_type;
    if (listings && !msku.empty())
      if (const auto* listed = settlement::find_listing(*listings, shop_id, marketplace, msku)) place.owner = listed->owner;
    return dashboard::in_scope(*scope, place);
  };

  Analysis out;
  out.currency = query.scope.currency;
  // The figures must be current before each_order_figure_sum reads them, or the analysis would sum
  // stale cents.
  if (auto ok = settlement::ensure_day_figures(db, org_id, out.currency); !ok) return ok.error();
  if (auto ok = settlement::ensure_order_figures(db, org_id, out.currency); !ok) return ok.error();

  // A row's name: a settlement is named with its store and marketplace.
  std::map<std::int64_t, std::string> settlement_ids;
  std::map<std::string, std::string> market_names;
  // Settlement numbers and marketplace names are read only for the settlement dimension, the only
  // one that names its rows with them.
  if (rows_by == AnalysisDimension::settlement) {
    auto ids = sql.query("SELECT id, settlement_id FROM amazon_settlements WHERE org_id = ?", org_id);
    if (!ids) return ids.error();
    for (const auto& r : *ids) settlement_ids[r.integer(0)] = r.text(1);
    auto names = places.marketplace_names(org_id);
    if (!names) return names.error();
    market_names = std::move(*names);
  }
  // The overall dimension reads SKU groups, which then all fall into the single "overall" row.
  const auto grouping = rows_by == AnalysisDimension::order        ? settlement::OrderFigureGrouping::order
                        : rows_by == AnalysisDimension::settlement ? settlement::OrderFigureGrouping::settlement
                                                                   : settlement::OrderFigureGrouping::sku;
  std::map<std::string, AnalysisRow> rows;
  std::set<std::string> orders, skus;
  auto read = settlement::each_order_figure_sum(db, org_id, out.currency, query.from, query.to, grouping,
                                                [&](const settlement::OrderFigureSum& g) -> Result<void> {
    // Out-of-scope groups are skipped before any counter moves, so every count and both the order
    // and SKU sets cover the scope only.
    if (!in_scope(g.shop_id, g.marketplace, g.msku)) return {};
    out.source_lines += g.lines;
    out.undated_lines += g.undated_lines;
    out.missing_rate_lines += g.missing_lines;
    out.catalog_cost_lines += g.catalog_cost_lines;
    if (!g.order_id.empty()) orders.insert(g.order_id);
    if (!g.msku.empty()) skus.insert(g.msku);
    // Such a group still adds to the line counts and to the order and SKU sets, but adds nothing
    // to the figures or the rows.
    if (g.lines == g.missing_lines) return {};  // every group of it left out
    AnalysisFigures f;
    f.units = g.units;
    f.sales = Money{g.sales_cents};
    f.sums = g.sums;
    f.product_cost = Money{g.cost_cents};
    f.unresolved_cost_lines = g.unresolved_cost_lines;
    // The total is added before the row; an overflow in either fails the whole analysis.
    if (auto added = out.total.add(f); !added) return added;
    std::string key;
    switch (rows_by) {
      case AnalysisDimension::overall: key = "overall"; break;
      case AnalysisDimension::order: key = g.order_id; break;
      // An unknown settlement reference makes operator[] insert an empty number, so such groups
      // share the empty-key row.
      case AnalysisDimension::settlement: key = settlement_ids[g.settlement_ref]; break;
      case AnalysisDimension::sku: key = g.msku; break;
    }
    // try_emplace reports whether the row is new, so naming runs once per key.
    auto [at, added] = rows.try_emplace(key);
    auto& row = at->second;
    if (added) {
      row.key = key;
      if (rows_by == AnalysisDimension::overall) row.display_name = tr("整体", "Overall");
      else if (rows_by == AnalysisDimension::settlement) {
        std::string place;
        if (auto shop = shops->find(g.shop_id); shop != shops->end()) place = shop->second.name;
        if (auto market = market_names.find(g.marketplace); market != market_names.end() && !market->second.empty())
          place += (place.empty() ? "" : " · ") + market->second;
        // Key "S1", store "North" and marketplace name "Germany" give "S1 · North · Germany"; with
        // neither store nor market name, no display name is set.
        row.display_name = place.empty() ? "" : key + " · " + place;
      } else if (key.empty() && rows_by == AnalysisDimension::order) row.display_name = tr("不属于订单的费用", "Charges outside orders");
      else if (key.empty() && rows_by == AnalysisDimension::sku) row.display_name = tr("不属于 SKU 的费用", "Charges outside SKUs");
    }
    return row.figures.add(f);
  });
  if (!read) return read.error();
  // The left-out pass runs only when some lines lacked a rate; it notes each in-scope currency and
  // day.
  if (out.missing_rate_lines > 0) {
    auto left_out = settlement::each_order_figure_left_out(db, org_id, out.currency, query.from, query.to,
                                                           [&](const settlement::OrderFigureLeftOut& g) -> Result<void> {
                                                             if (in_scope(g.shop_id, g.marketplace, g.msku)) out.unconverted.note(g.currency, g.day);
                                                             return {};
                                                           });
    if (!left_out) return left_out.error();
  }
  // For the order dimension, the distinct order ids seen are the count; otherwise the separate
  // count is filtered by in_scope only when the scope narrows.
  if (rows_by == AnalysisDimension::order) out.order_count = static_cast<std::int64_t>(orders.size());
  else {
    // Whole months are read summed, without their orders: those are counted in the rows themselves.
    settlement::KeepPlace keep;
    if (scope->narrows()) keep = in_scope;
    auto counted = settlement::count_order_figure_orders(db, org_id, out.currency, query.from, query.to, keep);
    if (!counted) return counted.error();
    out.order_count = *counted;
  }
  out.sku_count = static_cast<std::int64_t>(skus.size());
  out.rows.reserve(rows.size());
  // Rows leave the map in key order, and sort_rows then gives them the page's order.
  for (auto& [key, row] : rows) out.rows.push_back(std::move(row));
  sort_rows(out.rows);
  return out;
}

json analysis_row_json(const AnalysisRow& row, AnalysisDimension dimension) {
  const auto& f = row.figures;
  // For example, the SKU dimension with key "A-1" gives the id "sku:A-1".
  json out = {{"id", dimension_name(dimension) + ":" + row.key},
              {"dimKey", row.key},
              {"unitsSold", f.units},
              {"salesAmount", f.sales.to_string()},
              {"income", f.income().to_string()},
              {"expense", f.expense().to_string()},
              {"profit", f.profit().to_string()},
              {"recognizedProductCost", f.product_cost.to_string()},
              {"afterProductCost", f.after_product_cost().to_string()},
              {"unresolvedCostLines", f.unresolved_cost_lines}};
  if (!row.display_name.empty()) out["displayName"] = row.display_name;
  return out;
}

json analysis_summary_json(const Analysis& a) {
  json out = {{"currency", a.currency},
          {"income", a.total.income().to_string()},
          {"expense", a.total.expense().to_string()},
          {"profit", a.total.profit().to_string()},
          {"afterProductCost", a.total.after_product_cost().to_string()},
          {"orderCount", a.order_count},
          {"skuCount", a.sku_count},
          {"sourceLineCount", a.source_lines},
          {"catalogCostLines", a.catalog_cost_lines},
          {"unresolvedCostLines", a.total.unresolved_cost_lines},
          {"missingRateLines", a.missing_rate_lines},
          {"undatedLines", a.undated_lines}};
  // The summary carries the left-out currencies and days alongside the missing-rate count.
  a.unconverted.put_into(out);
  return out;
}

}  // namespace tovrel::profit

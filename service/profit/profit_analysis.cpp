#include "profit/profit_analysis.h"

#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "dashboard/dashboard_repository.h"
#include "i18n.h"
#include "profit/profit_analysis_repository.h"
#include "settlement/day_converter.h"
#include "settlement/listing_costs.h"

namespace tovrel::profit {

namespace {

using nlohmann::json;
using settlement::Bucket;

// One settlement's lines of one order and seller SKU on one local day, in the settlement's currency.
struct RawGroup {
  std::string settlement_id;
  std::int64_t shop_id = 0;
  std::string marketplace, currency;
  settlement::BucketSums sums;
  std::int64_t sales_cents = 0, units = 0, lines = 0;
  std::int64_t cost_units = 0, cost_lines = 0;  // of the order principal lines that carry a SKU and a quantity
};

// settlement_ref, order, seller SKU, day
using GroupKey = std::tuple<std::int64_t, std::string, std::string, Date>;

bool is_missing_rate(const Error& e) { return e.code == "conflict"; }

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

Result<Analysis> analyse(db::Sql& sql, std::int64_t org_id, const AnalysisQuery& query) {
  auto scope = dashboard::scope_filter(sql, org_id, query.scope);
  if (!scope) return scope.error();
  dashboard::DashboardRepository places(sql);
  auto shops = places.shops(org_id);
  if (!shops) return shops.error();
  auto market_names = places.marketplace_names(org_id);
  if (!market_names) return market_names.error();
  auto listings = settlement::load_listings(sql, org_id);
  if (!listings) return listings.error();

  Analysis out;
  out.currency = query.scope.currency;
  std::map<GroupKey, RawGroup> groups;
  std::set<std::string> orders, skus;
  auto read = each_analysis_line(sql, org_id, query.from, query.to, [&](AnalysisLine l) -> Result<void> {
    // The posted day as the settlement day sums count it (the import keeps the instant, in UTC), so
    // the analysis and the board put a line in the same period; an undated line goes where they put it.
    const bool undated = !l.posted_at;
    const std::optional<std::int64_t> at = undated ? l.settlement_at : l.posted_at;
    const std::optional<Date> day = at ? std::optional<Date>(utc_date_of(*at)) : std::nullopt;
    if (!day || *day < query.from || query.to < *day) return {};
    dashboard::Place place{l.shop_id, "", l.marketplace, ""};
    if (auto shop = shops->find(l.shop_id); shop != shops->end()) place.platform_type = shop->second.platform_type;
    if (!l.sku.empty())
      if (const auto* listed = settlement::find_listing(*listings, l.shop_id, l.marketplace, l.sku)) place.owner = listed->owner;
    if (!dashboard::in_scope(*scope, place)) return {};

    ++out.source_lines;
    if (undated) ++out.undated_lines;
    if (!l.order_id.empty()) orders.insert(l.order_id);
    if (!l.sku.empty()) skus.insert(l.sku);
    auto& g = groups[GroupKey{l.settlement_ref, l.order_id, l.sku, *day}];
    if (g.lines++ == 0) g = RawGroup{l.settlement_id, l.shop_id, l.marketplace, l.currency, {}, 0, 0, 1, 0, 0};
    const Bucket bucket = settlement::classify({l.transaction_type, l.amount_type, l.amount_description});
    if (auto ok = g.sums.add(bucket, l.cents); !ok) return ok;
    if (bucket == Bucket::principal && l.transaction_type == "Order") {
      g.sales_cents += l.cents;  // within the principal bucket's checked range
      const std::int64_t units = l.quantity.value_or(0);
      g.units += units;
      if (!l.sku.empty() && units > 0) g.cost_units += units, ++g.cost_lines;
    }
    return {};
  });
  if (!read) return read.error();
  out.order_count = static_cast<std::int64_t>(orders.size());
  out.sku_count = static_cast<std::int64_t>(skus.size());

  settlement::DayConverter converter(sql, org_id, out.currency);
  std::set<std::pair<std::string, Date>> without_rate;  // asked once: the rate reader does not remember a miss
  const auto convert = [&](Money amount, const std::string& currency, const Date& day) -> Result<Money> {
    if (without_rate.contains({currency, day})) return conflict(currency);
    auto converted = converter.convert(amount, currency, day);
    if (!converted && is_missing_rate(converted.error())) without_rate.insert({currency, day});
    return converted;
  };
  for (const auto& [key, g] : groups) {
    const auto& [ref, order, msku, day] = key;
    const auto* listed = msku.empty() ? nullptr : settlement::find_listing(*listings, g.shop_id, g.marketplace, msku);
    const bool priced = listed && listed->unit_cost;
    AnalysisFigures f;
    f.units = g.units;
    Result<void> ok = [&]() -> Result<void> {
      for (std::size_t i = 0; i < settlement::kBucketCount; ++i) {
        auto m = convert(Money{g.sums.cents[i]}, g.currency, day);
        if (!m) return m.error();
        f.sums.cents[i] = m->cents;
      }
      auto sales = convert(Money{g.sales_cents}, g.currency, day);
      if (!sales) return sales.error();
      f.sales = *sales;
      if (priced) {
        // The unit cost is in its own currency; a missing rate for it leaves the group out like any other.
        const std::string cost_currency = listed->cost_currency.empty() ? "CNY" : listed->cost_currency;
        if (without_rate.contains({cost_currency, day})) return conflict(cost_currency);
        auto cost = settlement::cost_of_goods(converter, listed, g.cost_units, day);
        if (!cost && is_missing_rate(cost.error())) without_rate.insert({cost_currency, day});
        if (!cost) return cost.error();
        f.product_cost = *cost;
      }
      return {};
    }();
    if (!ok) {
      if (!is_missing_rate(ok.error())) return ok.error();
      out.missing_rate_lines += g.lines;
      continue;
    }
    if (priced) out.catalog_cost_lines += g.cost_lines;
    else f.unresolved_cost_lines = g.cost_lines;
    if (auto added = out.total.add(f); !added) return added.error();
    std::string place;
    if (auto shop = shops->find(g.shop_id); shop != shops->end()) place = shop->second.name;
    if (auto market = market_names->find(g.marketplace); market != market_names->end() && !market->second.empty())
      place += (place.empty() ? "" : " · ") + market->second;
    out.groups.push_back({g.settlement_id, std::move(place), order, msku, std::move(f)});
  }
  return out;
}

Result<std::vector<AnalysisRow>> analysis_rows(const Analysis& analysis, AnalysisDimension dimension) {
  std::map<std::string, AnalysisRow> rows;
  for (const auto& g : analysis.groups) {
    std::string key;
    switch (dimension) {
      case AnalysisDimension::overall: key = "overall"; break;
      case AnalysisDimension::order: key = g.order_id; break;
      case AnalysisDimension::settlement: key = g.settlement_id; break;
      case AnalysisDimension::sku: key = g.msku; break;
    }
    auto [at, added] = rows.try_emplace(key);
    auto& row = at->second;
    if (added) {
      row.key = key;
      if (dimension == AnalysisDimension::overall) row.display_name = tr("整体", "Overall");
      else if (dimension == AnalysisDimension::settlement) row.display_name = g.settlement_place.empty() ? "" : key + " · " + g.settlement_place;
      else if (key.empty() && dimension == AnalysisDimension::order) row.display_name = tr("不属于订单的费用", "Charges outside orders");
      else if (key.empty() && dimension == AnalysisDimension::sku) row.display_name = tr("不属于 SKU 的费用", "Charges outside SKUs");
    }
    if (auto ok = row.figures.add(g.figures); !ok) return ok.error();
  }
  std::vector<AnalysisRow> out;
  out.reserve(rows.size());
  for (auto& [key, row] : rows) out.push_back(std::move(row));
  sort_rows(out);
  return out;
}

json analysis_row_json(const AnalysisRow& row, AnalysisDimension dimension) {
  const auto& f = row.figures;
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
  return {{"currency", a.currency},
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
}

}  // namespace tovrel::profit

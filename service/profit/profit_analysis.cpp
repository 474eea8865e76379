#include "profit/profit_analysis.h"

#include <cstdlib>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "dashboard/dashboard_repository.h"
#include "i18n.h"
#include "errors.h"
#include "settlement/day_converter.h"
#include "settlement/day_figures.h"
#include "settlement/line_facts.h"
#include "settlement/listing_costs.h"

namespace tovrel::profit {

namespace {

using nlohmann::json;
using settlement::Bucket;

// settlement_ref, order, seller SKU, UTC day, marketplace day
using GroupKey = std::tuple<std::int64_t, std::string, std::string, std::string, std::string>;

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

Result<Analysis> analyse(db::Db& db, std::int64_t org_id, const AnalysisQuery& query) {
  db::Sql& sql = db;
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
  // A period is of marketplace days, and a marketplace's day is at most a day off its UTC day. The
  // facts of the UTC days around the period are read too: a UTC day's figures are shared out among
  // all its groups, whichever marketplace day each falls on.
  const Date first_utc = add_days(query.from, -1), last_utc = add_days(query.to, 1);
  const std::string from_day = query.from.to_string(), to_day = query.to.to_string();
  std::map<GroupKey, settlement::OrderFact> groups;
  auto read = settlement::each_order_fact(db, org_id, first_utc, last_utc, [&](const settlement::OrderFact& f) -> Result<void> {
    dashboard::Place place{f.shop_id, "", f.marketplace, ""};
    if (auto shop = shops->find(f.shop_id); shop != shops->end()) place.platform_type = shop->second.platform_type;
    if (!f.msku.empty())
      if (const auto* listed = settlement::find_listing(*listings, f.shop_id, f.marketplace, f.msku)) place.owner = listed->owner;
    if (!dashboard::in_scope(*scope, place)) return {};
    groups.emplace(GroupKey{f.settlement_ref, f.order_id, f.msku, f.day, f.local_day}, f);
    return {};
  });
  if (!read) return read.error();

  // The settlement figures of those days as every page has them: per day, currency, store,
  // marketplace and seller SKU, converted once. Each group below is converted on its own and then
  // brought to its cell's figures (the cents rounding leaves over go to the cell's largest group),
  // so over the same UTC days the analysis adds up to the dashboard's and the board's figures to the cent.
  if (auto ok = settlement::ensure_day_figures(db, org_id, out.currency); !ok) return ok.error();
  using CellKey = std::tuple<std::string, std::string, std::int64_t, std::string, std::string>;  // day, currency, shop, marketplace, msku
  std::map<CellKey, settlement::SettlementFigures> cells;
  auto figures = settlement::each_day_figure(db, org_id, out.currency, first_utc.to_string(), add_days(last_utc, 1).to_string(),
                                             [&](const settlement::DayFigure& f) -> Result<void> {
                                               cells[{f.day, f.currency, f.shop_id, f.marketplace, f.msku}] = f.figures;
                                               return {};
                                             });
  if (!figures) return figures.error();

  settlement::DayConverter converter(db, org_id, out.currency);
  settlement::Unconverted outside;  // money of groups outside the period is not this answer's to name
  struct Converted {
    const GroupKey* key;
    const settlement::OrderFact* raw;
    AnalysisFigures figures;
    bool priced = false;
  };
  std::map<CellKey, std::vector<Converted>> by_cell;
  std::set<std::string> orders, skus;
  for (const auto& [key, g] : groups) {
    const auto& [ref, order, msku, day_text, local] = key;
    const auto day = Date::parse(day_text);
    if (!day) continue;  // no day at all: in no period
    const bool in_period = from_day <= local && local <= to_day;
    settlement::Unconverted& noted = in_period ? out.unconverted : outside;
    if (in_period) {
      out.source_lines += g.lines;
      out.undated_lines += g.undated_lines;
      if (!order.empty()) orders.insert(order);
      if (!msku.empty()) skus.insert(msku);
    }
    const auto* listed = msku.empty() ? nullptr : settlement::find_listing(*listings, g.shop_id, g.marketplace, msku);
    const bool priced = listed && listed->unit_cost;
    AnalysisFigures f;
    f.units = g.units;
    auto ok = [&]() -> Result<bool> {
      auto sums = converter.convert_or_note(g.sums, g.currency, *day, noted);
      if (!sums) return sums.error();
      if (!*sums) return false;
      f.sums = **sums;
      auto sales = converter.convert_or_note(Money{g.sales_cents}, g.currency, *day, noted);
      if (!sales) return sales.error();
      if (!*sales) return false;
      f.sales = **sales;
      if (priced) {
        // The unit cost is in its own currency; a missing rate for it leaves the group out like any other.
        const std::string cost_currency = listed->cost_currency.empty() ? "CNY" : listed->cost_currency;
        auto unit = converter.convert_or_note(Money{*listed->unit_cost}, cost_currency, *day, noted);
        if (!unit) return unit.error();
        if (!*unit) return false;
        std::int64_t cents = 0;
        if (__builtin_mul_overflow((*unit)->cents, g.cost_units, &cents) || cents > Money::kMaxCents || cents < -Money::kMaxCents)
          return invalid(tr("成本合计超出金额范围", "The cost of goods goes beyond the amount limit"));
        f.product_cost = Money{cents};
      }
      return true;
    }();
    if (!ok) return ok.error();
    if (!*ok) {
      if (in_period) out.missing_rate_lines += g.lines;
      continue;
    }
    by_cell[{day_text, g.currency, g.shop_id, g.marketplace, msku}].push_back({&key, &g, std::move(f), priced});
  }

  for (auto& [cell, members] : by_cell) {
    if (auto stored = cells.find(cell); stored != cells.end()) {
      for (std::size_t b = 0; b < settlement::kBucketCount; ++b) {
        std::int64_t sum = 0;
        std::size_t largest = 0;
        for (std::size_t i = 0; i < members.size(); ++i) {
          sum += members[i].figures.sums.cents[b];
          if (std::llabs(members[i].raw->sums.cents[b]) > std::llabs(members[largest].raw->sums.cents[b])) largest = i;
        }
        members[largest].figures.sums.cents[b] += stored->second.sums.cents[b] - sum;
      }
    }
    for (auto& m : members) {
      const auto& [ref, order, msku, day, local] = *m.key;
      if (local < from_day || to_day < local) continue;
      if (m.priced) out.catalog_cost_lines += m.raw->cost_lines;
      else m.figures.unresolved_cost_lines = m.raw->cost_lines;
      if (auto added = out.total.add(m.figures); !added) return added.error();
      std::string place;
      if (auto shop = shops->find(m.raw->shop_id); shop != shops->end()) place = shop->second.name;
      if (auto market = market_names->find(m.raw->marketplace); market != market_names->end() && !market->second.empty())
        place += (place.empty() ? "" : " · ") + market->second;
      out.groups.push_back({m.raw->settlement_id, std::move(place), order, msku, std::move(m.figures)});
    }
  }
  out.order_count = static_cast<std::int64_t>(orders.size());
  out.sku_count = static_cast<std::int64_t>(skus.size());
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
  a.unconverted.put_into(out);
  return out;
}

}  // namespace tovrel::profit

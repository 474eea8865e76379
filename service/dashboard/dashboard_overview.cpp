#include "dashboard/dashboard_overview.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <tuple>

#include "dashboard/dashboard_repository.h"
#include "errors.h"
#include "funds/payments/payment_repository.h"
#include "funds/receivables/receivable_repository.h"
#include "funds/receivables/receivable_rules.h"
#include "i18n.h"
#include "settlement/day_converter.h"
#include "settlement/listing_costs.h"

namespace tovrel::dashboard {

namespace {

using nlohmann::json;
using settlement::Bucket;
using settlement::DayConverter;

// The most rows of the fee table: the page shows the first twenty, the rest are there for a look.
constexpr std::size_t kMaxFeeRows = 50;

Result<void> add_to(Money& sum, Money more) {
  auto next = checked_add(sum, more);
  if (!next) return next.error();
  sum = *next;
  return {};
}

// What the overview reads once and every section shares.
struct Context {
  db::Sql& sql;
  std::int64_t org_id;
  const OverviewQuery& query;
  ScopeFilter scope;
  std::map<std::int64_t, ShopInfo> shops;
  settlement::Listings listings;
  DashboardRepository repo;
  DayConverter converter;

  Place place_of(std::int64_t shop_id, const std::string& marketplace, const std::string& msku) const {
    Place p{shop_id, "", marketplace, ""};
    if (auto shop = shops.find(shop_id); shop != shops.end()) p.platform_type = shop->second.platform_type;
    if (!msku.empty())
      if (const auto* l = settlement::find_listing(listings, shop_id, marketplace, msku)) p.owner = l->owner;
    return p;
  }
  // Amounts that stand as of the end of the range are taken at its rate; a range reaching into the
  // future has no rate there yet, so today's is used.
  Date rate_day() const { return std::min(query.to, today_local()); }
};

struct ProfitHealth {
  ProfitFigures total;
  std::map<std::string, ProfitFigures> trend;
  std::map<std::int64_t, ProfitFigures> by_shop;
  std::map<std::string, ProfitFigures> by_marketplace;
  std::size_t skus_without_cost = 0;
};

Result<ProfitHealth> profit_health(Context& c) {
  // Raw cents per day, currency, store and marketplace first; each group is converted once below.
  using Key = std::tuple<Date, std::string, std::int64_t, std::string>;
  std::map<Key, ProfitFigures> groups;
  std::set<std::string> without_cost;
  auto read = c.repo.each_day_sum(c.org_id, c.query.from, c.query.to, [&](DaySum d) -> Result<void> {
    if (!in_scope(c.scope, c.place_of(d.shop_id, d.marketplace, d.msku))) return {};
    auto& g = groups[Key{d.day, d.currency, d.shop_id, d.marketplace}];
    if (auto ok = g.sums.add(d.sums); !ok) return ok;
    const auto* listing = settlement::find_listing(c.listings, d.shop_id, d.marketplace, d.msku);
    if (d.units != 0 && !d.msku.empty() && (!listing || !listing->unit_cost))
      without_cost.insert(settlement::listing_key(d.shop_id, d.marketplace, d.msku));
    auto cost = settlement::cost_of_goods(c.converter, listing, d.units, d.day);
    if (!cost) return cost.error();
    return add_to(g.cost_of_goods, *cost);
  });
  if (!read) return read.error();

  ProfitHealth out;
  for (const auto& bucket : buckets_between(c.query.from, c.query.to, c.query.granularity)) out.trend[bucket];
  for (const auto& [key, raw] : groups) {
    const auto& [day, currency, shop_id, marketplace] = key;
    auto converted = c.converter.convert(raw.sums, currency, day);
    if (!converted) return converted.error();
    const ProfitFigures figures{*converted, raw.cost_of_goods};
    for (ProfitFigures* sum : {&out.total, &out.trend[bucket_of(day, c.query.granularity)], &out.by_shop[shop_id],
                               &out.by_marketplace[marketplace]})
      if (auto ok = sum->add(figures); !ok) return ok.error();
  }
  out.skus_without_cost = without_cost.size();
  return out;
}

Result<json> fee_breakdown(Context& c) {
  auto groups = c.repo.fee_groups(c.org_id, c.query.from, c.query.to, c.scope.owner_names.has_value());
  if (!groups) return groups.error();
  using Kind = std::pair<std::string, std::string>;  // transaction type, amount type
  std::map<std::tuple<Date, std::string, Kind>, Money> raw;
  std::map<Kind, std::int64_t> lines;
  for (const auto& g : *groups) {
    const Bucket bucket = settlement::classify({g.transaction_type, g.amount_type, g.amount_description});
    if (bucket == Bucket::principal || bucket == Bucket::transfer) continue;
    if (!in_scope(c.scope, c.place_of(g.shop_id, g.marketplace, g.sku))) continue;
    const Kind kind{g.transaction_type, g.amount_type};
    if (auto ok = add_to(raw[{g.day, g.currency, kind}], Money{g.cents}); !ok) return ok.error();
    lines[kind] += g.lines;
  }
  std::map<Kind, Money> amounts;
  for (const auto& [key, cents] : raw) {
    const auto& [day, currency, kind] = key;
    auto converted = c.converter.convert(cents, currency, day);
    if (!converted) return converted.error();
    if (auto ok = add_to(amounts[kind], *converted); !ok) return ok.error();
  }
  std::vector<std::pair<Kind, Money>> rows(amounts.begin(), amounts.end());
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return std::llabs(a.second.cents) > std::llabs(b.second.cents);
  });
  json out = json::array();
  for (std::size_t i = 0; i < rows.size() && i < kMaxFeeRows; ++i) {
    const auto& [kind, amount] = rows[i];
    out.push_back({{"transactionType", kind.first}, {"amountType", kind.second}, {"amount", amount.to_string()}, {"count", lines[kind]}});
  }
  return out;
}

struct Receivable {
  Money total;
  std::map<std::string_view, Money> aging;
};

// What Amazon still owes at the end of the range, the receivable report's way: settlements whose
// period had ended by then, less what was paid towards them by then, never below zero.
Result<Receivable> receivable_as_of(Context& c) {
  funds::ReceivableRepository repo(c.sql);
  auto all = repo.all(c.org_id);
  if (!all) return all.error();
  auto payouts = repo.payouts(c.org_id, std::nullopt);
  if (!payouts) return payouts.error();
  std::vector<funds::ReceivableSettlement> ended;
  for (const auto& s : *all)
    if (funds::period_end_of(s) <= c.query.to) ended.push_back(s);
  std::vector<funds::SettlementPayment> paid_by_then;
  for (const auto& p : *payouts)
    if (p.day <= c.query.to) paid_by_then.push_back(p);
  auto paid = funds::paid_per_settlement(c.sql, c.org_id, ended, paid_by_then);
  if (!paid) return paid.error();

  Receivable out;
  for (auto key : kAgingKeys) out.aging[key] = Money{};
  for (const auto& s : ended) {
    const Money outstanding = funds::receivable_figures(s.total, (*paid)[s.id]).outstanding;
    if (outstanding.cents <= 0) continue;
    auto converted = c.converter.convert(outstanding, s.currency, c.rate_day());
    if (!converted) return converted.error();
    const std::int64_t days = days_since_epoch(c.query.to) - days_since_epoch(funds::period_end_of(s));
    if (auto ok = add_to(out.aging[aging_key(days)], *converted); !ok) return ok.error();
    if (auto ok = add_to(out.total, *converted); !ok) return ok.error();
  }
  return out;
}

Result<json> cash_flow(Context& c, Money revenue, Receivable& receivable) {
  auto days = c.repo.journal_days(c.org_id, c.query.from, c.query.to);
  if (!days) return days.error();
  struct Flow {
    Money in, out;
  };
  Flow total;
  std::map<std::string, Flow> trend;
  for (const auto& bucket : buckets_between(c.query.from, c.query.to, c.query.granularity)) trend[bucket];
  for (const auto& d : *days) {
    auto in = c.converter.convert(d.in, d.currency, d.day);
    if (!in) return in.error();
    auto out = c.converter.convert(d.out, d.currency, d.day);
    if (!out) return out.error();
    for (Flow* f : {&total, &trend[bucket_of(d.day, c.query.granularity)]}) {
      if (auto ok = add_to(f->in, *in); !ok) return ok.error();
      if (auto ok = add_to(f->out, *out); !ok) return ok.error();
    }
  }

  auto balances = c.repo.balances(c.org_id);
  if (!balances) return balances.error();
  Money cash;
  for (const auto& [currency, balance] : *balances) {
    auto converted = c.converter.convert(balance, currency, c.rate_day());
    if (!converted) return converted.error();
    if (auto ok = add_to(cash, *converted); !ok) return ok.error();
  }
  // The payment pool: reviewed requests waiting to be paid, kept in yuan.
  auto waiting = funds::PaymentRepository(c.sql).pending_payment(c.org_id, std::nullopt);
  if (!waiting) return waiting.error();
  Money pool;
  for (const auto& r : *waiting)
    if (auto ok = add_to(pool, r.total); !ok) return ok.error();
  auto payable = c.converter.convert(pool, "CNY", c.rate_day());
  if (!payable) return payable.error();

  json trend_json = json::array();
  for (const auto& [bucket, f] : trend) {
    auto net = checked_add(f.in, -f.out);
    if (!net) return net.error();
    trend_json.push_back({{"bucket", bucket}, {"inflow", f.in.to_string()}, {"outflow", f.out.to_string()}, {"net", net->to_string()}});
  }
  auto net = checked_add(total.in, -total.out);
  if (!net) return net.error();
  json aging = json::object();
  for (auto key : kAgingKeys) aging[std::string(key)] = receivable.aging[key].to_string();
  const std::int64_t dso = dso_tenths(receivable.total, revenue, days_in_range(c.query.from, c.query.to));
  return json{{"inflow", {{"total", total.in.to_string()}}},
              {"outflow", {{"total", total.out.to_string()}}},
              {"net", net->to_string()},
              {"receivable", {{"total", receivable.total.to_string()}, {"aging", aging}}},
              {"dso", static_cast<double>(dso) / 10},
              {"cashBalance", cash.to_string()},
              {"payable", payable->to_string()},
              {"trend", trend_json}};
}

// Settlements of the scope's stores and marketplaces deposited in the range, and what has been
// paid out towards them.
Result<json> settlement_flow(Context& c) {
  auto deposits = c.repo.deposits(c.org_id, c.query.from, c.query.to);
  if (!deposits) return deposits.error();
  Money total;
  std::vector<std::int64_t> refs;
  for (const auto& d : *deposits) {
    if (!in_scope(c.scope, c.place_of(d.shop_id, d.marketplace, ""))) continue;
    auto converted = c.converter.convert(d.total, d.currency, d.day);
    if (!converted) return converted.error();
    if (auto ok = add_to(total, *converted); !ok) return ok.error();
    refs.push_back(d.id);
  }
  auto payouts = funds::ReceivableRepository(c.sql).payouts(c.org_id, refs);
  if (!payouts) return payouts.error();
  Money paid;
  for (const auto& p : *payouts) {
    auto converted = c.converter.convert(p.amount, p.currency, p.day);
    if (!converted) return converted.error();
    if (auto ok = add_to(paid, *converted); !ok) return ok.error();
  }
  auto in_transit = checked_add(total, -paid);
  if (!in_transit) return in_transit.error();
  return json{{"totalAmount", total.to_string()}, {"payoutAmount", paid.to_string()}, {"inTransit", in_transit->to_string()}};
}

json alert(std::string_view kind, std::string_view severity, std::string title, std::string detail) {
  return {{"kind", kind}, {"severity", severity}, {"title", std::move(title)}, {"detail", std::move(detail)}};
}

template <class Key>
json ranking(const std::map<Key, ProfitFigures>& figures, std::string_view id_key,
             const std::function<std::pair<std::string, std::string>(const Key&)>& id_and_name) {
  std::vector<std::pair<Key, Money>> rows;
  for (const auto& [key, f] : figures) rows.emplace_back(key, f.profit());
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  json out = json::array();
  for (const auto& [key, profit] : rows) {
    auto [id, name] = id_and_name(key);
    out.push_back({{std::string(id_key), id}, {"name", name}, {"profit", profit.to_string()}});
  }
  return out;
}

}  // namespace

Result<json> build_overview(db::Sql& sql, std::int64_t org_id, const OverviewQuery& query) {
  DashboardRepository repo(sql);
  auto shops = repo.shops(org_id);
  if (!shops) return shops.error();
  auto listings = settlement::load_listings(sql, org_id);
  if (!listings) return listings.error();
  auto market_names = repo.marketplace_names(org_id);
  if (!market_names) return market_names.error();
  auto scope = scope_filter(sql, org_id, query.scope);
  if (!scope) return scope.error();
  Context c{sql, org_id, query, std::move(*scope), std::move(*shops), std::move(*listings), repo,
            DayConverter(sql, org_id, query.scope.currency)};

  auto profit = profit_health(c);
  if (!profit) return profit.error();
  auto fees = fee_breakdown(c);
  if (!fees) return fees.error();

  const auto& total = profit->total;
  json buckets = {{"out_commission", Money{total.sums[Bucket::commission]}.to_string()},
                  {"out_adv", Money{total.sums[Bucket::advertising]}.to_string()},
                  {"out_fba", Money{total.sums[Bucket::fba]}.to_string()},
                  {"out_refund", Money{total.sums[Bucket::refund]}.to_string()},
                  {"out_other", Money{total.sums[Bucket::other]}.to_string()}};
  json trend = json::array();
  for (const auto& [bucket, f] : profit->trend)
    trend.push_back({{"bucket", bucket}, {"revenue", f.revenue().to_string()}, {"expense", f.expense().to_string()},
                     {"profit", f.profit().to_string()}});
  json health = {{"revenue", total.revenue().to_string()},
                 {"netProfit", total.profit().to_string()},
                 {"buckets", buckets},
                 {"trend", trend},
                 {"byShop", ranking<std::int64_t>(profit->by_shop, "shopId",
                                                  [&](const std::int64_t& id) {
                                                    auto shop = c.shops.find(id);
                                                    return std::pair{std::to_string(id), shop == c.shops.end() ? "" : shop->second.name};
                                                  })},
                 {"byMarketplace", ranking<std::string>(profit->by_marketplace, "marketplaceId",
                                                        [&](const std::string& code) {
                                                          auto name = market_names->find(code);
                                                          return std::pair{code, name == market_names->end() ? "" : name->second};
                                                        })},
                 {"feeBreakdown", std::move(*fees)}};
  if (auto margin = margin_ten_thousandths(total.profit(), total.revenue())) health["netMargin"] = static_cast<double>(*margin) / 10'000;

  json out = {{"meta", {{"currency", query.scope.currency},
                        {"note", tr("净利润 = 结算收入 − 平台费用 − 商品成本，未计入经营费用",
                                    "Net profit is settlement income less platform fees and cost of goods; operating expenses are not included")}}},
              {"profitHealth", std::move(health)}};
  json alerts = json::array();
  if (total.profit().cents < 0)
    alerts.push_back(alert("netLoss", "danger", tr("净利润为负", "Net loss"),
                           tr("区间净利润 ", "Net profit in the range is ") + total.profit().to_string() + " " + query.scope.currency));

  if (!c.scope.narrows()) {
    auto receivable = receivable_as_of(c);
    if (!receivable) return receivable.error();
    auto cash = cash_flow(c, total.revenue(), *receivable);
    if (!cash) return cash.error();
    out["cashFlow"] = std::move(*cash);
    if (Money overdue = receivable->aging[kAgingKeys[3]]; overdue.cents > 0)
      alerts.push_back(alert("receivableOverdue", "warning", tr("应收逾期", "Receivable overdue"),
                             tr("账期结束超过 60 天仍未回款 ", "Outstanding for more than 60 days after the period end: ") +
                                 overdue.to_string() + " " + query.scope.currency));
  }
  if (!c.scope.owner_names) {
    auto settled = settlement_flow(c);
    if (!settled) return settled.error();
    out["settlement"] = std::move(*settled);
  }
  if (profit->skus_without_cost > 0)
    alerts.push_back(alert("missingCost", "warning", tr("商品成本缺失", "Missing unit cost"),
                           std::to_string(profit->skus_without_cost) +
                               tr(" 个 SKU 有销量但没有单位成本，净利润未扣除其成本",
                                  " SKUs sold without a unit cost; net profit leaves out their cost of goods")));
  out["alerts"] = std::move(alerts);
  return out;
}

}  // namespace tovrel::dashboard

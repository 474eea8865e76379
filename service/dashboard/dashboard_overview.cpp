/*
 * Builds the business dashboard's overview in the scope's currency: profit health, the fee
 * breakdown, cash flow, receivable aging, settlement flow and alerts. build_overview first makes
 * sure the day figures exist in that currency. It then loads shops, listings and the scope filter
 * once into a Context that every section shares. Each section converts through the same
 * DayConverter, which records missing rates in Context::left_out. Cash flow is built only when the
 * scope does not narrow, the settlement section only when no owners are chosen, and the collected
 * missing-rate notes are written into the result last.
 */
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
#include "money_text.h"
#include "settlement/day_converter.h"
#include "settlement/day_figures.h"
#include "settlement/listing_costs.h"

namespace tovrel::dashboard {

namespace {

using nlohmann::json;
using settlement::Bucket;
using settlement::DayConverter;

// The most rows of the fee table: the page shows the first twenty, the rest are there for a look.
constexpr std::size_t kMaxFeeRows = 50;

// Addition with an overflow check. sum is left unchanged when the add fails, and callers return
// that error at once.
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
  // Collects the currency and day pairs that had no rate. Every convert call adds to it, and
  // build_overview writes it into the reply after all sections have run.
  settlement::Unconverted left_out;

  // An amount in the scope's currency, nullopt (and noted) when a rate is missing.
  Result<std::optional<Money>> convert(Money amount, const std::string& currency, const Date& day) {
    return converter.convert_or_note(amount, currency, day, left_out);
  }

  // The platform type comes from the shop map and the owner from the listing. An unknown shop
  // leaves the platform type empty, and an empty msku leaves the owner empty.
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

// Settlement figures summed four ways: over the whole range, per trend bucket label, per shop id
// and per marketplace. It also counts the sold SKUs that had no unit cost.
struct ProfitHealth {
  SettlementFigures total;
  std::map<std::string, SettlementFigures> trend;
  std::map<std::int64_t, SettlementFigures> by_shop;
  std::map<std::string, SettlementFigures> by_marketplace;
  std::size_t skus_without_cost = 0;
};

Result<ProfitHealth> profit_health(Context& c) {
  // The stored day figures in the scope's currency: the same cents every settlement page sums.
  settlement::SoldWithoutCost without_cost(c.listings);
  ProfitHealth out;
  // Every bucket of the range is created up front, so periods without sales still appear in the
  // trend as zero rows.
  for (const auto& bucket : buckets_between(c.query.from, c.query.to, c.query.granularity)) out.trend[bucket];
  // The range is passed as from up to the day after to, so the last day is covered.
  auto read = settlement::each_day_figure(
      c.sql, c.org_id, c.query.scope.currency, c.query.from.to_string(), add_days(c.query.to, 1).to_string(),
      [&](const settlement::DayFigure& d) -> Result<void> {
        if (!in_scope(c.scope, c.place_of(d.shop_id, d.marketplace, d.msku))) return {};
        // A figure with a missing currency is noted here but is still counted in the sums below.
        if (!d.missing_currency.empty()) c.left_out.note(d.missing_currency, d.day);
        without_cost.add(d, c.query.scope.currency);
        // A day that fails to parse is placed in the first bucket rather than dropped.
        const Date day = Date::parse(d.day).value_or(c.query.from);
        // The same figure goes into all four sums; the first overflow stops the read and is
        // returned.
        for (SettlementFigures* sum : {&out.total, &out.trend[bucket_of(day, c.query.granularity)], &out.by_shop[d.shop_id],
                                       &out.by_marketplace[d.marketplace]})
          if (auto ok = sum->add(d.figures); !ok) return ok;
        return {};
      });
  if (!read) return read.error();
  // Invoiced advertising names no single store, so it counts only for the whole business, in the
  // total and the trend, and is left out of the store and marketplace rankings.
  if (!c.scope.narrows() && !c.scope.owner_names) {
    // Invoiced advertising comes back already converted through Context::convert, one amount per
    // day, and feeds only the total and the trend.
    auto invoiced = settlement::invoiced_advertising(
        c.sql, c.org_id, [&](Money amount, const std::string& currency, const Date& day) { return c.convert(amount, currency, day); },
        c.query.from, c.query.to);
    if (!invoiced) return invoiced.error();
    for (const auto& [day, amount] : *invoiced) {
      SettlementFigures f;
      f.invoiced_advertising = amount;
      for (SettlementFigures* sum : {&out.total, &out.trend[bucket_of(*Date::parse(day), c.query.granularity)]})
        if (auto ok = sum->add(f); !ok) return ok.error();
    }
  }
  out.skus_without_cost = without_cost.count();
  return out;
}

Result<json> fee_breakdown(Context& c) {
  auto groups = c.repo.fee_groups(c.org_id, c.query.from, c.query.to, c.scope.owner_names.has_value());
  if (!groups) return groups.error();
  using Kind = std::pair<std::string, std::string>;  // transaction type, amount type
  std::map<std::tuple<Date, std::string, Kind>, Money> raw;
  std::map<Kind, std::int64_t> lines;
  // Raw cents are first summed per day, currency and kind, so that each group is converted once at
  // its own day's rate. The converted groups are then added up per kind.
  for (const auto& g : *groups) {
    const Bucket bucket = settlement::classify({g.transaction_type, g.amount_type, g.amount_description});
    // Principal and transfer lines are left out of the fee table.
    if (bucket == Bucket::principal || bucket == Bucket::transfer) continue;
    if (!in_scope(c.scope, c.place_of(g.shop_id, g.marketplace, g.sku))) continue;
    const Kind kind{g.transaction_type, g.amount_type};
    if (auto ok = add_to(raw[{g.day, g.currency, kind}], Money{g.cents}); !ok) return ok.error();
    lines[kind] += g.lines;
  }
  std::map<Kind, Money> amounts;
  for (const auto& [key, cents] : raw) {
    const auto& [day, currency, kind] = key;
    auto converted = c.convert(cents, currency, day);
    if (!converted) return converted.error();
    // A group with no rate is skipped here; convert has already noted its currency and day.
    if (!*converted) continue;
    if (auto ok = add_to(amounts[kind], **converted); !ok) return ok.error();
  }
  std::vector<std::pair<Kind, Money>> rows(amounts.begin(), amounts.end());
  // The largest absolute amount comes first, so a -500.00 refund line ranks above a 300.00 charge.
  // The stable sort keeps the map's kind order for ties.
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

// The outstanding receivable in the scope's currency, both in total and per aging key.
struct Receivable {
  Money total;
  std::map<std::string_view, Money> aging;
};

// What Amazon still owes at the end of the range, the receivable report's way: settlements whose
// period had ended by then, less what was paid towards them by then, never below zero.
Result<Receivable> receivable_as_of(Context& c) {
  funds::ReceivableRepository repo(c.sql);
  // All settlements and all payouts are read, then cut down to those that had ended or been paid
  // by to. This makes the figure hold as of the range end rather than today.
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
  auto paid = funds::paid_per_settlement(c.sql, c.org_id, ended, paid_by_then, c.left_out);
  if (!paid) return paid.error();

  Receivable out;
  // Every aging key is seeded with zero so that each one appears in the reply even when it is
  // empty.
  for (auto key : kAgingKeys) out.aging[key] = Money{};
  for (const auto& s : ended) {
    const Money outstanding = funds::receivable_figures(s.total, (*paid)[s.id]).outstanding;
    // Fully paid or overpaid settlements are skipped, so an overpayment never offsets what another
    // settlement still owes.
    if (outstanding.cents <= 0) continue;
    // Outstanding amounts are converted at the rate of rate_day, not at the rate of the
    // settlement's own period.
    auto converted = c.convert(outstanding, s.currency, c.rate_day());
    if (!converted) return converted.error();
    if (!*converted) continue;
    // Age is counted in days from the period end to to. A settlement that ended 75 days before to
    // goes under the key that aging_key picks for 75.
    const std::int64_t days = days_since_epoch(c.query.to) - days_since_epoch(funds::period_end_of(s));
    if (auto ok = add_to(out.aging[aging_key(days)], **converted); !ok) return ok.error();
    if (auto ok = add_to(out.total, **converted); !ok) return ok.error();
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
    auto in = c.convert(d.in, d.currency, d.day);
    if (!in) return in.error();
    auto out = c.convert(d.out, d.currency, d.day);
    if (!out) return out.error();
    // A day is dropped whole when either side lacks a rate, so inflow and outflow stay matched.
    if (!*in || !*out) continue;
    for (Flow* f : {&total, &trend[bucket_of(d.day, c.query.granularity)]}) {
      if (auto ok = add_to(f->in, **in); !ok) return ok.error();
      if (auto ok = add_to(f->out, **out); !ok) return ok.error();
    }
  }

  // Current balances per currency are valued at rate_day, which gives the cash on hand in one
  // currency.
  auto balances = c.repo.balances(c.org_id);
  if (!balances) return balances.error();
  Money cash;
  for (const auto& [currency, balance] : *balances) {
    auto converted = c.convert(balance, currency, c.rate_day());
    if (!converted) return converted.error();
    if (!*converted) continue;
    if (auto ok = add_to(cash, **converted); !ok) return ok.error();
  }
  // The payment pool: reviewed requests waiting to be paid, kept in yuan.
  auto waiting = funds::PaymentRepository(c.sql).pending_payment(c.org_id, std::nullopt);
  if (!waiting) return waiting.error();
  // The totals are summed in yuan first and converted once. A missing CNY rate leaves the payable
  // at zero, and it is noted like any other missing rate.
  Money pool;
  for (const auto& r : *waiting)
    if (auto ok = add_to(pool, r.total); !ok) return ok.error();
  auto payable = c.convert(pool, "CNY", c.rate_day());
  if (!payable) return payable.error();
  const Money payable_amount = payable->value_or(Money{});

  json trend_json = json::array();
  for (const auto& [bucket, f] : trend) {
    // Net is inflow less outflow for each bucket, with the same overflow check as the sums.
    auto net = checked_add(f.in, -f.out);
    if (!net) return net.error();
    trend_json.push_back({{"bucket", bucket}, {"inflow", f.in.to_string()}, {"outflow", f.out.to_string()}, {"net", net->to_string()}});
  }
  auto net = checked_add(total.in, -total.out);
  if (!net) return net.error();
  json aging = json::object();
  for (auto key : kAgingKeys) aging[std::string(key)] = receivable.aging[key].to_string();
  // dso_tenths returns tenths, so 452 is sent as 45.2. The revenue passed in is the range's sales
  // from profit health.
  const std::int64_t dso = dso_tenths(receivable.total, revenue, days_in_range(c.query.from, c.query.to));
  return json{{"inflow", {{"total", total.in.to_string()}}},
              {"outflow", {{"total", total.out.to_string()}}},
              {"net", net->to_string()},
              {"receivable", {{"total", receivable.total.to_string()}, {"aging", aging}}},
              {"dso", static_cast<double>(dso) / 10},
              {"cashBalance", cash.to_string()},
              {"payable", payable_amount.to_string()},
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
    // Deposits carry no msku, so their place has no owner; this section is built only when no
    // owners are chosen.
    if (!in_scope(c.scope, c.place_of(d.shop_id, d.marketplace, ""))) continue;
    auto converted = c.convert(d.total, d.currency, d.day);
    if (!converted) return converted.error();
    if (!*converted) continue;
    if (auto ok = add_to(total, **converted); !ok) return ok.error();
    // Only deposits that converted are kept as references. Payouts towards a deposit with a
    // missing rate are therefore left out too, which keeps the in-transit figure comparable.
    refs.push_back(d.id);
  }
  auto payouts = funds::ReceivableRepository(c.sql).payouts(c.org_id, refs);
  if (!payouts) return payouts.error();
  Money paid;
  for (const auto& p : *payouts) {
    auto converted = c.convert(p.amount, p.currency, p.day);
    if (!converted) return converted.error();
    if (!*converted) continue;
    if (auto ok = add_to(paid, **converted); !ok) return ok.error();
  }
  // In transit is the amount deposited minus the amount paid out: 1,000.00 deposited with 600.00
  // paid leaves 400.00.
  auto in_transit = checked_add(total, -paid);
  if (!in_transit) return in_transit.error();
  return json{{"totalAmount", total.to_string()}, {"payoutAmount", paid.to_string()}, {"inTransit", in_transit->to_string()}};
}

json alert(std::string_view kind, std::string_view severity, std::string title, std::string detail) {
  return {{"kind", kind}, {"severity", severity}, {"title", std::move(title)}, {"detail", std::move(detail)}};
}

template <class Key>
json ranking(const std::map<Key, SettlementFigures>& figures, std::string_view id_key,
             const std::function<std::pair<std::string, std::string>(const Key&)>& id_and_name) {
  std::vector<std::pair<Key, Money>> rows;
  for (const auto& [key, f] : figures) rows.emplace_back(key, f.net_profit());
  // Highest net profit comes first; the stable sort keeps the map's key order among equal profits.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  json out = json::array();
  for (const auto& [key, profit] : rows) {
    // id_and_name gives the id as text and a display name, which is empty when the shop or
    // marketplace is unknown.
    auto [id, name] = id_and_name(key);
    out.push_back({{std::string(id_key), id}, {"name", name}, {"profit", profit.to_string()}});
  }
  return out;
}

}  // namespace

Result<json> build_overview(db::Db& db, std::int64_t org_id, const OverviewQuery& query) {
  // The day figures are made ready in the scope's currency before profit_health reads them.
  if (auto ok = settlement::ensure_day_figures(db, org_id, query.scope.currency); !ok) return ok.error();
  db::Sql& sql = db;
  DashboardRepository repo(sql);
  auto shops = repo.shops(org_id);
  if (!shops) return shops.error();
  auto listings = settlement::load_listings(sql, org_id);
  if (!listings) return listings.error();
  auto market_names = repo.marketplace_names(org_id);
  if (!market_names) return market_names.error();
  auto scope = scope_filter(sql, org_id, query.scope);
  if (!scope) return scope.error();
  // Everything the sections share is loaded once here, and the DayConverter converts into the
  // scope's currency.
  Context c{sql, org_id, query, std::move(*scope), std::move(*shops), std::move(*listings), repo,
            DayConverter(sql, org_id, query.scope.currency)};

  auto profit = profit_health(c);
  if (!profit) return profit.error();
  auto fees = fee_breakdown(c);
  if (!fees) return fees.error();

  const auto& total = profit->total;
  // The bucket totals come straight from the range's summed figures, held in cents.
  json buckets = {{"out_commission", Money{total.sums[Bucket::commission]}.to_string()},
                  {"out_adv", Money{total.sums[Bucket::advertising]}.to_string()},
                  {"out_fba", Money{total.sums[Bucket::fba]}.to_string()},
                  {"out_refund", Money{total.sums[Bucket::refund]}.to_string()},
                  {"out_other", Money{total.sums[Bucket::other]}.to_string()}};
  json trend = json::array();
  for (const auto& [bucket, f] : profit->trend)
    trend.push_back({{"bucket", bucket}, {"revenue", f.sales().to_string()}, {"expense", f.expense().to_string()},
                     {"profit", f.net_profit().to_string()}});
  json health = {{"revenue", total.sales().to_string()},
                 {"netProfit", total.net_profit().to_string()},
                 {"invoicedAdvertising", total.invoiced_advertising.to_string()},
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
  // The margin is sent only when margin_ten_thousandths returns one; 1234 ten-thousandths is sent
  // as 0.1234.
  if (auto margin = margin_ten_thousandths(total.net_profit(), total.sales())) health["netMargin"] = static_cast<double>(*margin) / 10'000;

  json out = {{"meta", {{"currency", query.scope.currency},
                        {"note", tr("净利润 = 销售额 − 平台费用 − 商品成本 − 发票广告费（按账单期分摊），未计入经营费用",
                                    "Net profit is sales less platform fees, cost of goods and invoiced advertising (spread over its billing period); operating expenses are not included")}}},
              {"profitHealth", std::move(health)}};
  json alerts = json::array();
  if (total.net_profit().cents < 0)
    alerts.push_back(alert("netLoss", "danger", tr("净利润为负", "Net loss"),
                           tr("区间净利润 ", "Net profit in the range is ") + grouped(total.net_profit()) + " " + query.scope.currency));

  // Receivable and cash flow read the organisation's journal, balances and payment pool without
  // any store filter, so they are built only for a scope that does not narrow.
  if (!c.scope.narrows()) {
    auto receivable = receivable_as_of(c);
    if (!receivable) return receivable.error();
    auto cash = cash_flow(c, total.sales(), *receivable);
    if (!cash) return cash.error();
    out["cashFlow"] = std::move(*cash);
    // The fourth aging key is the one this alert describes as more than 60 days past the period
    // end.
    if (Money overdue = receivable->aging[kAgingKeys[3]]; overdue.cents > 0)
      alerts.push_back(alert("receivableOverdue", "warning", tr("应收逾期", "Receivable overdue"),
                             tr("账期结束超过 60 天仍未回款 ", "Outstanding for more than 60 days after the period end: ") +
                                 grouped(overdue) + " " + query.scope.currency));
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
  // Written last so that it includes the missing rates noted by every section above.
  c.left_out.put_into(out);
  return out;
}

}  // namespace tovrel::dashboard

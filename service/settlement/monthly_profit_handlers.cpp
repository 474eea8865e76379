/*
 * Answers the monthly profit call. It checks the currency, date basis and month range, makes sure
 * stored day figures exist for CNY or USD, reads the report and writes it as JSON. Each amount row
 * becomes an object keyed by short month, plus "all" for the whole range. Two rate rows give the
 * growth of principal income over the same month a year earlier, and advertising's share of that
 * income. Local fee items follow as their own rows, with amounts per month and a total.
 */
#include "settlement/monthly_profit_handlers.h"

#include <functional>
#include <utility>

#include "date.h"
#include "errors.h"
#include "http/body.h"
#include "http/reply.h"
#include "i18n.h"
#include "settlement/day_figures.h"
#include "settlement/monthly_profit_repository.h"
#include "settlement/monthly_profit_rules.h"

namespace tovrel::settlement {

namespace {

using nlohmann::json;

// Column key of the range's total, also the first entry of `times`, which is no month.
constexpr const char* kAll = "all";
// Both ends count: starting from 2020-01, the last month allowed is 2029-12.
constexpr int kMaxMonths = 120;

// One report column: the bucket sums, the amount paid out, and the invoiced advertising.
struct Column {
  BucketSums sums;
  Money received, ad_invoiced;
};

// Stops at the first overflow. received and ad_invoiced are assigned only after both checks pass,
// but by then sums has already been added.
Result<void> add_column(Column& total, const ProfitMonth& m) {
  if (auto ok = total.sums.add(m.sums); !ok) return ok;
  auto received = checked_add(total.received, m.received);
  if (!received) return received.error();
  auto invoiced = checked_add(total.ad_invoiced, m.ad_invoiced);
  if (!invoiced) return invoiced.error();
  total.received = *received;
  total.ad_invoiced = *invoiced;
  return {};
}

std::string cents_text(std::int64_t cents) { return Money{cents}.to_string(); }

// The amount rows, in the report's currency, with what each shows of a column.
const std::vector<std::pair<const char*, std::function<std::int64_t(const Column&)>>>& amount_rows() {
  // Costs are shown as positive, since a bucket's net is negated: an advertising net of -5000
  // cents shows out_adv as 5000 cents. "other" is split into its gains, counted under income, and
  // its losses, counted under costs.
  static const std::vector<std::pair<const char*, std::function<std::int64_t(const Column&)>>> rows = {
      // Other income is what the "other" lines brought in; out_other and out_sum count only what they took.
      {"in_sum", [](const Column& c) { return c.sums.income() + c.sums.gain(Bucket::other); }},
      {"in_principal", [](const Column& c) { return c.sums.income(); }},
      {"in_other", [](const Column& c) { return c.sums.gain(Bucket::other); }},
      {"out_sum", [](const Column& c) { return c.sums.costs() + c.sums.gain(Bucket::other); }},
      {"out_adv", [](const Column& c) { return -c.sums[Bucket::advertising]; }},
      {"out_adv_invoice", [](const Column& c) { return c.ad_invoiced.cents; }},
      {"out_commission", [](const Column& c) { return -c.sums[Bucket::commission]; }},
      {"out_fba", [](const Column& c) { return -c.sums[Bucket::fba]; }},
      {"out_refund", [](const Column& c) { return -c.sums[Bucket::refund]; }},
      {"out_other", [](const Column& c) { return c.sums.loss(Bucket::other); }},
      {"converted_total", [](const Column& c) { return c.sums.net(); }},
      {"accountconverted_total", [](const Column& c) { return c.received.cents; }},
  };
  return rows;
}

// from and to default to the current local month. Months are compared as text, which orders
// "YYYY-MM" values correctly.
Result<MonthlyProfitQuery> query_of(const json& body, std::optional<std::string> from, std::optional<std::string> to) {
  MonthlyProfitQuery q;
  auto currency = http::optional_text(body, "currency", 20);
  if (!currency) return currency.error();
  // The trimmed value is what gets checked. An absent currency becomes "" and is refused.
  q.currency = http::trim(currency->value_or(""));
  if (q.currency != "CNY" && q.currency != "USD" && q.currency != "market")
    return invalid(tr("币种须是 CNY、USD 或 market", "The currency must be CNY, USD or market"));
  auto basis = http::optional_text(body, "datetype", 20);
  if (!basis) return basis.error();
  const std::string datetype = http::trim(basis->value_or(""));
  // An empty value means the posted settlement date, and "acc" means the deposit date.
  if (datetype != "" && datetype != "acc")
    return invalid(tr("日期类型须是空（结算日期）或 acc（转账日期）", "The date type must be empty (settlement date) or acc (transfer date)"));
  q.basis = datetype == "acc" ? DateBasis::deposit : DateBasis::posted;
  const std::string this_month = today_local().to_string().substr(0, 7);
  q.from_month = from.value_or(this_month);
  q.to_month = to.value_or(this_month);
  if (q.from_month > q.to_month) return invalid(tr("起始月份不能晚于结束月份", "The first month cannot be after the last"));
  if (add_months(q.from_month, kMaxMonths - 1) < q.to_month)
    return invalid(tr("一次最多查看 120 个月", "At most 120 months can be shown at once"));
  return q;
}

}  // namespace

void reply_monthly_profit(const json& body, std::optional<std::string> from_month, std::optional<std::string> to_month,
                          http::Response& res, const http::Caller& caller, db::Db& db) {
  auto query = query_of(body, std::move(from_month), std::move(to_month));
  if (!query) return http::reply_error(res, query.error());
  // For "market" nothing is converted, so the stored day figures are not made sure of.
  if (query->currency != "market")
    if (auto ok = ensure_day_figures(db, caller.org_id, query->currency); !ok) return http::reply_error(res, ok.error());
  auto report = read_monthly_profit(db, caller.org_id, *query);
  if (!report) return http::reply_error(res, report.error());

  json times = json::array({kAll});
  json maps = json::object();
  // With no settlement figures in the range, maps stays empty and only the month labels are sent.
  if (report->has_settlements) {
    for (const auto& [metric, value] : amount_rows()) maps[metric] = json::object();
    maps["in_principalRate"] = json::object();
    maps["out_advRate"] = json::object();
    Column total;
    std::int64_t total_before = 0;
    auto column_of = [&](const std::string& month) {
      auto it = report->figures.find(month);
      // A month missing from the figures counts as all zero.
      return it == report->figures.end() ? ProfitMonth{} : it->second;
    };
    auto put = [&](const std::string& key, const Column& c, std::int64_t sales_before) {
      for (const auto& [metric, value] : amount_rows()) maps[metric][key] = cents_text(value(c));
      // When growth_percent or share_percent gives nothing, that month's key is left out of the
      // rate row.
      if (auto rate = growth_percent(c.sums.income(), sales_before)) maps["in_principalRate"][key] = *rate;
      if (auto rate = share_percent(-c.sums[Bucket::advertising], c.sums.income())) maps["out_advRate"][key] = *rate;
    };
    for (const auto& month : report->months) {
      const ProfitMonth m = column_of(month);
      // The same month a year earlier. The repository reads twelve months before the first month,
      // so this value is there whenever that data exists.
      const std::int64_t before = column_of(add_months(month, -12)).sums.income();
      Column c{m.sums, m.received, m.ad_invoiced};
      if (auto ok = add_column(total, m); !ok) return http::reply_error(res, ok.error());
      // total_before adds up each shown month's year-earlier income, so the growth in "all"
      // compares the whole range with the same months a year before.
      auto before_sum = checked_add(Money{total_before}, Money{before});
      if (!before_sum) return http::reply_error(res, before_sum.error());
      total_before = before_sum->cents;
      times.push_back(short_month(month));
      put(short_month(month), c, before);
    }
    // The "all" column goes in last, built from the running totals.
    put(kAll, total, total_before);
  } else {
    for (const auto& month : report->months) times.push_back(short_month(month));
  }

  json local = json::object();
  for (const auto& name : report->local_names) {
    json row = json::object();
    Money sum;
    // Only months with an amount get a key. The "all" entry adds them up with overflow checks.
    for (const auto& [month, amount] : report->local_fees.at(name)) {
      row[short_month(month)] = amount.to_string();
      auto next = checked_add(sum, amount);
      if (!next) return http::reply_error(res, next.error());
      sum = *next;
    }
    row[kAll] = sum.to_string();
    local[name] = std::move(row);
  }
  json answer = {{"times", std::move(times)},
                 {"maps", std::move(maps)},
                 {"localName", report->local_names},
                 {"localmaps", std::move(local)},
                 {"currency", report->currency}};
  // Adds the amounts that could not be converted for want of a rate to the answer.
  report->unconverted.put_into(answer);
  http::reply_json(res, 200, answer);
}

}  // namespace tovrel::settlement

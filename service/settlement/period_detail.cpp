/*
 * Answers the period detail request: reads the body's scope (days or a rolling 24 hours, store,
 * marketplace, SKU, ASIN and currency filters, date basis and zone), turns it into posted-time
 * windows, and replies with per-currency sums, a count of lines that fit no day, and one page of
 * lines. The steps run in a fixed order: read_scope, period_markets, windows_of and filter_of,
 * then the three queries of period_lines. The windows and the filter are shared by the sums and
 * the page, so both cover the same lines. The first failing step replies with its error and ends
 * the request.
 */
#include "settlement/period_detail.h"

#include <map>
#include <string>
#include <vector>

#include "clock.h"
#include "errors.h"
#include "funds/platforms/platform_rules.h"
#include "http/body.h"
#include "http/paging.h"
#include "http/reply.h"
#include "i18n.h"
#include "money.h"
#include "settlement/period_lines.h"
#include "settlement/zone_days.h"

namespace tovrel::settlement {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

// Milliseconds in a day; the rolling window reaches back exactly this far from its end.
constexpr std::int64_t kDayMs = 86'400'000;
// Longest text any scope field may carry before optional_text rejects it.
constexpr std::size_t kMaxText = 256;

// From and to fall back to today when absent, and date_basis to "site". Any other basis puts every
// marketplace's days in `timezone`; with the site basis `timezone` is ignored.
struct PeriodScope {
  Date from, to;
  std::optional<std::string> range, as_of, shop, marketplace, sku, asin, currency;
  std::string date_basis = "site";
  std::string timezone = "Asia/Shanghai";
};

// Absent and blank both come back as no value, so a filter sent as "  " filters nothing.
// Surrounding spaces are trimmed from what is kept.
Result<std::optional<std::string>> text_field(const json& body, std::string_view key) {
  auto text = http::optional_text(body, key, kMaxText);
  if (!text) return text.error();
  if (!*text || http::trim(**text).empty()) return std::optional<std::string>{};
  return std::optional<std::string>{http::trim(**text)};
}

// A missing or blank date is today's local date. Only the first 20 characters of a bad date are
// quoted back, which keeps the error short.
Result<Date> day_field(const json& body, std::string_view key) {
  auto text = text_field(body, key);
  if (!text) return text.error();
  if (!*text) return today_local();
  auto day = Date::parse(**text);
  if (!day) return invalid(tr("日期须是 YYYY-MM-DD：", "A date must be YYYY-MM-DD: ") + (*text)->substr(0, 20));
  return *day;
}

// Equal from and to is one day; to before from is rejected before any other field is read.
Result<PeriodScope> read_scope(const json& body) {
  PeriodScope s;
  auto from = day_field(body, "from");
  if (!from) return from.error();
  auto to = day_field(body, "to");
  if (!to) return to.error();
  if (*to < *from) return invalid(tr("结束日期不能早于开始日期", "The end date cannot be before the start date"));
  s.from = *from;
  s.to = *to;
  for (auto [key, slot] : {std::pair{"range", &s.range}, std::pair{"asOf", &s.as_of}, std::pair{"shopId", &s.shop},
                           std::pair{"marketplace", &s.marketplace}, std::pair{"sku", &s.sku}, std::pair{"asin", &s.asin},
                           std::pair{"currency", &s.currency}}) {
    auto text = text_field(body, key);
    if (!text) return text.error();
    *slot = *text;
  }
  // Unlike the filters above, a blank basis or zone keeps the default rather than clearing it.
  for (auto [key, slot] : {std::pair{"dateBasis", &s.date_basis}, std::pair{"timezone", &s.timezone}}) {
    auto text = text_field(body, key);
    if (!text) return text.error();
    if (*text) *slot = **text;
  }
  return s;
}

// Only the exact text "24h" selects the rolling window, and it overrides the date basis.
bool last_day_window(const PeriodScope& s) { return s.range == "24h"; }
bool by_site(const PeriodScope& s) { return s.date_basis == "site" && !last_day_window(s); }

// Day windows are half-open and end at the start of the day after `to`, so from = to = D gives
// [start of D, start of D+1). The rolling window ends one millisecond past its end instant E, as
// [E − 86,400,000, E + 1), so a line posted exactly at E is included.
Result<std::vector<PostedWindow>> windows_of(const PeriodScope& s, const std::vector<PeriodMarket>& markets) {
  if (last_day_window(s)) {
    auto end = funds::posted_at_ms(s.as_of, now_ms());
    if (!end) return invalid(tr("统计截至时间无效：", "The window's end is not a time: ") + s.as_of.value_or("").substr(0, 40));
    return std::vector<PostedWindow>{{"", *end - kDayMs, *end + 1}};
  }
  const Date after = add_days(s.to, 1);
  if (!by_site(s)) {
    auto start = day_start_in_zone(s.timezone, s.from);
    auto end = day_start_in_zone(s.timezone, after);
    if (!start || !end) return invalid(tr("未知的时区：", "Unknown time zone: ") + s.timezone.substr(0, 60));
    return std::vector<PostedWindow>{{"", *start, *end}};
  }
  // A marketplace whose zone gives no day start gets no window; its lines are only counted as
  // unplaced. With no marketplaces the list stays empty and the queries match no line.
  std::vector<PostedWindow> out;
  for (const auto& m : markets)
    if (auto start = day_start_in_zone(m.zone, s.from))
      if (auto end = day_start_in_zone(m.zone, after)) out.push_back({m.code, *start, *end});
  return out;
}

// The lines of the scope whatever their day: store, marketplace, product and currency.
PeriodLineFilter filter_of(const PeriodScope& s) {
  PeriodLineFilter f;
  f.marketplace = s.marketplace;
  f.sku = s.sku;
  f.asin = s.asin;
  f.currency = s.currency;
  if (s.shop) {
    auto shop = http::id_from_text(*s.shop, "shopId");
    // A store this organisation cannot have (not an id) takes in nothing rather than everything.
    if (shop && *shop) f.shop_id = **shop;
    else f.nothing = true;
  }
  return f;
}

// Formats cents through Money, so every amount in the reply has the same text form.
std::string cents_text(std::int64_t cents) { return Money{cents}.to_string(); }

// Only marketplaces with a known zone are listed. Timezone is "" whenever the basis is site, even
// in the rolling window.
json period_json(const PeriodScope& s, const std::vector<PeriodMarket>& markets) {
  json periods = json::array();
  for (const auto& m : markets)
    if (!m.zone.empty()) periods.push_back({{"id", m.code}, {"zone", m.zone}});
  return {{"range", last_day_window(s) ? "24h" : ""},
          {"from", s.from.to_string()},
          {"to", s.to.to_string()},
          {"dateBasis", s.date_basis},
          {"timezone", s.date_basis == "site" ? "" : s.timezone},
          {"marketplacePeriods", std::move(periods)}};
}

std::string message_of(const PeriodScope& s) {
  if (last_day_window(s))
    return tr("按实际入账时间列出截至统计时点前 24 小时的结算明细，各币种分别汇总，未换算。",
              "Settlement lines posted in the 24 hours up to the window's end, summed per currency, unconverted.");
  // A single day is named once; a longer span reads "from to to".
  const std::string span = s.from.to_string() + (s.from == s.to ? "" : tr(" 至 ", " to ") + s.to.to_string());
  return by_site(s) ? tr("按各站点当地日期列出 ", "Settlement lines posted on ") + span +
                          tr(" 实际入账的结算明细，各币种分别汇总，未换算。", " in each marketplace's local time, summed per currency, unconverted.")
                    : tr("按 ", "Settlement lines posted on ") + span + " (" + s.timezone +
                          tr(") 实际入账的结算明细，各币种分别汇总，未换算。", "), summed per currency, unconverted.");
}

void handle_period(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto scope = read_scope(*body);
  if (!scope) return http::reply_error(res, scope.error());
  // Pages default to 25 lines and hold at most 200.
  auto paging = http::read_paging(*body, {.page_key = "page", .size_key = "pageSize", .default_size = 25, .max_size = 200});
  if (!paging) return http::reply_error(res, paging.error());
  auto markets = period_markets(db, caller.org_id, scope->marketplace);
  if (!markets) return http::reply_error(res, markets.error());
  auto windows = windows_of(*scope, *markets);
  if (!windows) return http::reply_error(res, windows.error());
  const PeriodLineFilter filter = filter_of(*scope);

  auto sums = posted_line_sums(db, caller.org_id, filter, *windows);
  if (!sums) return http::reply_error(res, sums.error());
  json summary = json::array();
  // Total adds up the line counts of every currency, so it counts the same lines the paged records
  // are taken from.
  std::int64_t total = 0;
  for (const auto& c : *sums) {
    summary.push_back({{"currency", c.currency},
                       {"net_amount", cents_text(c.net)},
                       {"credits", cents_text(c.credits)},
                       {"debits", cents_text(c.debits)},
                       {"line_count", c.lines}});
    total += c.lines;
  }

  // Unlike the sums and the page, this count is not limited to the windows. It counts the filter's
  // lines of any day that cannot be placed in one.
  auto unallocated = count_unplaced_lines(db, caller.org_id, filter, by_site(*scope), *markets);
  if (!unallocated) return http::reply_error(res, unallocated.error());

  auto lines = posted_lines(db, caller.org_id, filter, *windows, *paging);
  if (!lines) return http::reply_error(res, lines.error());
  json records = json::array();
  for (const auto& l : *lines)
    records.push_back({{"id", std::to_string(l.id)},
                       {"posted_date", iso_utc_text(l.posted_at)},
                       {"shop_id", l.shop_id ? std::to_string(l.shop_id) : ""},
                       {"marketplace_id", l.marketplace},
                       {"sku", l.sku},
                       {"asin", l.asin},
                       {"order_id", l.order_id},
                       {"transaction_type", l.transaction_type},
                       {"amount_description", l.amount_description},
                       {"currency", l.currency},
                       {"amount", cents_text(l.cents)}});

  http::reply_json(res, 200,
                   {{"period", period_json(*scope, *markets)},
                    {"message", message_of(*scope)},
                    {"summary", std::move(summary)},
                    {"unallocatedCount", *unallocated},
                    {"total", total},
                    {"records", std::move(records)}});
}

}  // namespace

// The handler keeps a reference to db, so the Db must outlive the router.
void register_period_detail_route(http::Router& router, db::Db& db) {
  router.post("finance/erp/settlementSummarySkuMonth/period",
              [&db](const Request& req, Response& res, const Caller& caller) { handle_period(req, res, caller, db); });
}

}  // namespace tovrel::settlement

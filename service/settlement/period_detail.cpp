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
#include "settlement/zone_days.h"

namespace tovrel::settlement {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::size_t kMaxText = 256;

struct PeriodScope {
  Date from, to;
  std::optional<std::string> range, as_of, shop, marketplace, sku, asin, currency;
  std::string date_basis = "site";
  std::string timezone = "Asia/Shanghai";
};

// Instants [start, end) in which a marketplace's lines (or every line, when code is empty) count.
struct Window {
  std::string marketplace;
  std::int64_t start = 0, end = 0;
};

struct Market {
  std::string code, zone;
};

Result<std::optional<std::string>> text_field(const json& body, std::string_view key) {
  auto text = http::optional_text(body, key, kMaxText);
  if (!text) return text.error();
  if (!*text || http::trim(**text).empty()) return std::optional<std::string>{};
  return std::optional<std::string>{http::trim(**text)};
}

Result<Date> day_field(const json& body, std::string_view key) {
  auto text = text_field(body, key);
  if (!text) return text.error();
  if (!*text) return today_local();
  auto day = Date::parse(**text);
  if (!day) return invalid(tr("日期须是 YYYY-MM-DD：", "A date must be YYYY-MM-DD: ") + (*text)->substr(0, 20));
  return *day;
}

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
  for (auto [key, slot] : {std::pair{"dateBasis", &s.date_basis}, std::pair{"timezone", &s.timezone}}) {
    auto text = text_field(body, key);
    if (!text) return text.error();
    if (*text) *slot = **text;
  }
  return s;
}

bool last_day_window(const PeriodScope& s) { return s.range == "24h"; }
bool by_site(const PeriodScope& s) { return s.date_basis == "site" && !last_day_window(s); }

// The organisation's marketplaces (the chosen one alone when the scope names one) with their zones.
Result<std::vector<Market>> markets_of(db::Sql& sql, std::int64_t org_id, const PeriodScope& s) {
  auto rows = sql.query(
      "SELECT marketplace_code, MIN(country_code) FROM shop_marketplaces WHERE org_id = ?"
      " AND (? = '' OR marketplace_code = ?) GROUP BY marketplace_code ORDER BY marketplace_code",
      org_id, s.marketplace.value_or(""), s.marketplace.value_or(""));
  if (!rows) return rows.error();
  std::vector<Market> out;
  for (const auto& r : *rows) out.push_back({r.text(0), std::string(marketplace_zone(r.text(1)))});
  return out;
}

Result<std::vector<Window>> windows_of(const PeriodScope& s, const std::vector<Market>& markets) {
  if (last_day_window(s)) {
    auto end = funds::posted_at_ms(s.as_of, now_ms());
    if (!end) return invalid(tr("统计截至时间无效：", "The window's end is not a time: ") + s.as_of.value_or("").substr(0, 40));
    return std::vector<Window>{{"", *end - kDayMs, *end + 1}};
  }
  const Date after = add_days(s.to, 1);
  if (!by_site(s)) {
    auto start = day_start_in_zone(s.timezone, s.from);
    auto end = day_start_in_zone(s.timezone, after);
    if (!start || !end) return invalid(tr("未知的时区：", "Unknown time zone: ") + s.timezone.substr(0, 60));
    return std::vector<Window>{{"", *start, *end}};
  }
  std::vector<Window> out;
  for (const auto& m : markets)
    if (auto start = day_start_in_zone(m.zone, s.from))
      if (auto end = day_start_in_zone(m.zone, after)) out.push_back({m.code, *start, *end});
  return out;
}

// The lines of the scope whatever their day: store, marketplace, product and currency.
db::ListQuery scope_query(std::int64_t org_id, const PeriodScope& s) {
  db::ListQuery q("l.org_id", org_id);
  if (s.shop) {
    auto shop = http::id_from_text(*s.shop, "shopId");
    // A store this organisation cannot have (not an id) takes in nothing rather than everything.
    if (shop && *shop) q.where("s.shop_id = ?", {**shop});
    else q.where("1 = 0");
  }
  if (s.marketplace) q.where("s.marketplace_code = ?", {*s.marketplace});
  if (s.sku) q.where("l.sku = ?", {*s.sku});
  if (s.asin)
    q.where("l.sku <> '' AND EXISTS (SELECT 1 FROM listings li WHERE li.org_id = l.org_id AND li.shop_id = s.shop_id"
            " AND li.marketplace_code = s.marketplace_code AND li.platform_sku = l.sku AND li.asin = ?)",
            {*s.asin});
  if (s.currency) q.where("s.currency_code = ?", {*s.currency});
  return q;
}

void add_windows(db::ListQuery& q, const std::vector<Window>& windows) {
  if (windows.empty()) {
    q.where("1 = 0");
    return;
  }
  std::string condition;
  std::vector<db::Value> params;
  for (const auto& w : windows) {
    condition += condition.empty() ? "" : " OR ";
    if (w.marketplace.empty()) {
      condition += "(l.posted_at >= ? AND l.posted_at < ?)";
    } else {
      condition += "(s.marketplace_code = ? AND l.posted_at >= ? AND l.posted_at < ?)";
      params.emplace_back(w.marketplace);
    }
    params.emplace_back(w.start);
    params.emplace_back(w.end);
  }
  q.where(condition, std::move(params));
}

// Lines that belong to no day: no posting time, or, dated by site, a marketplace without a known zone.
void add_unallocated(db::ListQuery& q, const PeriodScope& s, const std::vector<Market>& markets) {
  if (!by_site(s)) {
    q.where("l.posted_at IS NULL");
    return;
  }
  std::string zoned;
  std::vector<db::Value> params;
  for (const auto& m : markets)
    if (!m.zone.empty()) {
      zoned += zoned.empty() ? "?" : ", ?";
      params.emplace_back(m.code);
    }
  q.where(zoned.empty() ? "1 = 1" : "l.posted_at IS NULL OR s.marketplace_code NOT IN (" + zoned + ")", std::move(params));
}

constexpr const char* kFrom =
    "FROM amazon_settlement_lines l JOIN amazon_settlements s ON s.id = l.settlement_ref AND s.org_id = l.org_id";

std::string cents_text(std::int64_t cents) { return Money{cents}.to_string(); }

json period_json(const PeriodScope& s, const std::vector<Market>& markets) {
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
  auto paging = http::read_paging(*body, {.page_key = "page", .size_key = "pageSize", .default_size = 25, .max_size = 200});
  if (!paging) return http::reply_error(res, paging.error());
  auto markets = markets_of(db, caller.org_id, *scope);
  if (!markets) return http::reply_error(res, markets.error());
  auto windows = windows_of(*scope, *markets);
  if (!windows) return http::reply_error(res, windows.error());

  auto posted = scope_query(caller.org_id, *scope);
  add_windows(posted, *windows);
  auto sums = db.query_values(
      std::string("SELECT s.currency_code, SUM(l.amount_cents), SUM(CASE WHEN l.amount_cents > 0 THEN l.amount_cents ELSE 0 END),"
                  " SUM(CASE WHEN l.amount_cents < 0 THEN -l.amount_cents ELSE 0 END), COUNT(*) ") +
          kFrom + " " + posted.sql() + " GROUP BY s.currency_code ORDER BY s.currency_code",
      posted.params());
  if (!sums) return http::reply_error(res, sums.error());
  json summary = json::array();
  std::int64_t total = 0;
  for (const auto& r : *sums) {
    summary.push_back({{"currency", r.text(0)},
                       {"net_amount", cents_text(r.integer(1))},
                       {"credits", cents_text(r.integer(2))},
                       {"debits", cents_text(r.integer(3))},
                       {"line_count", r.integer(4)}});
    total += r.integer(4);
  }

  auto unplaced = scope_query(caller.org_id, *scope);
  add_unallocated(unplaced, *scope, *markets);
  auto unallocated = unplaced.count(db, kFrom);
  if (!unallocated) return http::reply_error(res, unallocated.error());

  auto rows = posted.page(db,
                          std::string("SELECT l.id, l.posted_at, s.shop_id, s.marketplace_code, l.sku,"
                                      " COALESCE((SELECT MIN(li.asin) FROM listings li WHERE li.org_id = l.org_id"
                                      " AND li.shop_id = s.shop_id AND li.marketplace_code = s.marketplace_code"
                                      " AND li.platform_sku = l.sku AND l.sku <> ''), ''),"
                                      " l.order_id, l.transaction_type, l.amount_description, s.currency_code, l.amount_cents ") +
                              kFrom,
                          "l.posted_at, l.id", *paging);
  if (!rows) return http::reply_error(res, rows.error());
  json records = json::array();
  for (const auto& r : *rows)
    records.push_back({{"id", std::to_string(r.integer(0))},
                       {"posted_date", iso_utc_text(r.integer(1))},
                       {"shop_id", r.integer(2) ? std::to_string(r.integer(2)) : ""},
                       {"marketplace_id", r.text(3)},
                       {"sku", r.text(4)},
                       {"asin", r.text(5)},
                       {"order_id", r.text(6)},
                       {"transaction_type", r.text(7)},
                       {"amount_description", r.text(8)},
                       {"currency", r.text(9)},
                       {"amount", cents_text(r.integer(10))}});

  http::reply_json(res, 200,
                   {{"period", period_json(*scope, *markets)},
                    {"message", message_of(*scope)},
                    {"summary", std::move(summary)},
                    {"unallocatedCount", *unallocated},
                    {"total", total},
                    {"records", std::move(records)}});
}

}  // namespace

void register_period_detail_route(http::Router& router, db::Db& db) {
  router.post("finance/erp/settlementSummarySkuMonth/period",
              [&db](const Request& req, Response& res, const Caller& caller) { handle_period(req, res, caller, db); });
}

}  // namespace tovrel::settlement

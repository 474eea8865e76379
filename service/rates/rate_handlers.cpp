// The exchange-rate page's calls: one day's rates per currency, the company's own rate, the day's
// report as a sheet, and one currency's history.
#include <nlohmann/json.hpp>

#include "clock.h"
#include "date.h"
#include "errors.h"
#include "http/body.h"
#include "http/reply.h"
#include "i18n.h"
#include "rates/rate_repository.h"
#include "rates/rate_routes.h"
#include "xlsx/sheet_writer.h"

namespace tovrel::rates {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

std::string symbol_of(std::string_view code) {
  if (code == "USD") return "$";
  if (code == "EUR") return "€";
  if (code == "GBP") return "£";
  if (code == "JPY") return "JP¥";
  if (code == "CAD") return "C$";
  if (code == "AUD") return "A$";
  if (code == "HKD") return "HK$";
  return std::string(code);
}

// The day asked for in the query (`byday`), today when absent.
Result<Date> day_query(const Request& req, std::string_view key = "byday") {
  auto text = http::text_query(req, key);
  if (!text || text->empty()) return today_local();
  auto day = Date::parse(http::trim(*text));
  if (!day) return invalid(tr("汇率日期无效，格式应为 YYYY-MM-DD：", "Invalid rate date, expected YYYY-MM-DD: ") + http::describe(*text));
  return *day;
}

// When the rate shown took effect: the moment the company set its own, else the start of the rate
// day (an official rate is the day's, whenever the import brought it in).
std::string effective_time(const DayRate& d) {
  if (d.own && d.own_at) return local_time_text(*d.own_at);
  return d.day.to_string() + " 00:00:00";
}

json row_json(const DayRate& d) {
  return {{"id", d.own ? std::to_string(d.id) : ""},
          {"symbol", symbol_of(d.currency)},
          {"name", d.currency},
          {"price", d.official ? json(d.official->to_string()) : json(nullptr)},
          {"myprice", d.own ? json(d.own->to_string()) : json(nullptr)},
          {"utctime", effective_time(d)}};
}

void handle_day(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto day = day_query(req);
  if (!day) return http::reply_error(res, day.error());
  auto rows = RateRepository(db).of_day(caller.org_id, *day);
  if (!rows) return http::reply_error(res, rows.error());
  json out = json::array();
  for (const auto& d : *rows) out.push_back(row_json(d));
  http::reply_json(res, 200, out);
}

// The page clears a rate with 0; nothing, a blank or "0.00" says the same.
bool means_clearing(const json& value) {
  if (value.is_null()) return true;
  if (value.is_number()) return value == 0;
  if (!value.is_string()) return false;
  const std::string text = http::trim(value.get<std::string>());
  if (text.empty()) return true;
  const auto dot = text.find('.');
  return text.find_first_not_of("0.") == std::string::npos && text.front() == '0' && text.find('.', dot + 1) == std::string::npos;
}

// The page sends the row back with the typed rate as both price and myprice; 0 (or nothing)
// removes the company's rate. The official rate is never taken from this call: it arrives only
// through the data import, so a typo here cannot rewrite it.
void handle_save(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto name = http::required_text(*body, "name", 10);
  if (!name) return http::reply_error(res, name.error());
  auto code = currency_code(http::trim(*name));
  if (!code) return http::reply_error(res, code.error());
  if (*code == kBookCurrency)
    return http::reply_error(res, 400, tr("人民币是记账本位币，没有汇率", "CNY is the book currency and has no exchange rate"));
  auto day_text = http::required_text(*body, "byday", 20);
  if (!day_text) return http::reply_error(res, day_text.error());
  auto day = Date::parse(http::trim(*day_text));
  if (!day) return http::reply_error(res, 400, tr("汇率日期无效，格式应为 YYYY-MM-DD：", "Invalid rate date, expected YYYY-MM-DD: ") + http::describe(*day_text));

  std::optional<Rate> own;
  const json value = body->contains("myprice") ? (*body)["myprice"] : json(nullptr);
  if (!means_clearing(value)) {
    auto rate = rate_from_json(value);
    if (!rate) return http::reply_error(res, rate.error());
    own = *rate;
  }
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    return RateRepository(tx).set_own(caller.org_id, *code, *day, own, caller.user_id, now_ms());
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

// A number cell, so the sheet can compute with the rate; six decimals, as the service keeps it.
xlsx::Cell rate_cell(Rate rate) { return xlsx::Decimal{rate.micros, 6}; }

// The effective time as a date cell: the moment the company set its own rate, else the rate day.
xlsx::Cell effective_cell(const DayRate& d) {
  if (d.own && d.own_at) return xlsx::LocalTime{*d.own_at};
  return d.day;
}

void handle_export(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto day = day_query(req);
  if (!day) return http::reply_error(res, day.error());
  auto rows = RateRepository(db).of_day(caller.org_id, *day);
  if (!rows) return http::reply_error(res, rows.error());
  auto sheet = xlsx::SheetWriter::create(tr("汇率报表", "Exchange rates"),
                                         {{tr("货币", "Currency"), 10},
                                          {tr("货币代码", "Currency Code"), 12},
                                          {tr("兑换币", "Exchange Currency"), 14},
                                          {tr("官方汇率", "Official Rate"), 14},
                                          {tr("我的当前汇率", "My Current Rate"), 16},
                                          {tr("生效时间", "Effective Time"), 20}});
  if (!sheet) return http::reply_error(res, sheet.error());
  for (const auto& d : *rows) {
    auto added = (*sheet)->add_row({symbol_of(d.currency), d.currency, std::string(tr("CNY(100元)", "CNY (100)")),
                                    d.official ? rate_cell(*d.official) : xlsx::Cell{},
                                    d.own ? rate_cell(*d.own) : xlsx::Cell{}, effective_cell(d)});
    if (!added) return http::reply_error(res, added.error());
  }
  auto file = (*sheet)->finish();
  if (!file) return http::reply_error(res, file.error());
  http::reply_file(res, *file, xlsx::kContentType, tr("汇率报表_", "ExchangeRateReport_") + day->to_string() + ".xlsx");
}

void handle_history(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto code = currency_code(http::text_query(req, "currency").value_or(""));
  if (!code) return http::reply_error(res, code.error());
  auto to = day_query(req, "toDate");
  if (!to) return http::reply_error(res, to.error());
  Date from = add_days(*to, -30);
  if (auto text = http::text_query(req, "fromDate"); text && !text->empty()) {
    auto parsed = Date::parse(*text);
    if (!parsed) return http::reply_error(res, 400, tr("日期无效，格式应为 YYYY-MM-DD", "Invalid date, expected YYYY-MM-DD"));
    from = *parsed;
  }
  if (add_days(from, 800) < *to) return http::reply_error(res, 400, tr("一次最多查询 800 天", "At most 800 days at a time"));
  auto rows = RateRepository(db).history(caller.org_id, *code, from, *to);
  if (!rows) return http::reply_error(res, rows.error());
  json out = json::array();
  for (const auto& d : *rows) {
    json r = row_json(d);
    r["byday"] = d.day.to_string();
    out.push_back(std::move(r));
  }
  http::reply_json(res, 200, out);
}

}  // namespace

void register_rate_routes(http::Router& router, db::Db& db) {
  using H = void (*)(const Request&, Response&, const Caller&, db::Db&);
  auto bind = [&db](H h) { return [&db, h](const Request& req, Response& res, const Caller& c) { h(req, res, c, db); }; };
  router.get("finance/erp/exchangeRate/getMyCurrencyRate", bind(handle_day));
  router.post("finance/erp/exchangeRate/saveMyCurrencyRate", bind(handle_save));
  router.get("finance/erp/exchangeRate/downFinRate", bind(handle_export));
  router.get("finance/erp/exchangeRate/history", bind(handle_history));
}

}  // namespace tovrel::rates

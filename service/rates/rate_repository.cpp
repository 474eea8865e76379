/*
 * Reads and writes exchange_rates rows, each holding one organisation's rates for one currency on
 * one day: an official rate written by upsert_official_rate and the company's own rate written by
 * set_own, each with a time column beside it. Every read selects the same seven columns through
 * kColumns and maps them into a DayRate with day_rate_of. rate_on looks back at most
 * kMaxRateAgeDays for the latest row at or before a day. convert_detailed calls rate_on for both
 * currencies and passes the two rates to convert_amount. Both writers share the (org_id,
 * currency_code, rate_day) conflict key, so both rates of one day live on one row.
 */
#include "rates/rate_repository.h"

#include "clock.h"
#include "errors.h"
#include "i18n.h"

namespace tovrel::rates {

namespace {

// The column order here is the order day_rate_of reads by index, so adding or moving a column
// means changing both.
const char* const kColumns = "SELECT id, currency_code, rate_day, official_micros, own_micros, official_at, own_at FROM exchange_rates";

// A rate_day that does not parse becomes a default Date rather than an error. A NULL rate column
// leaves its optional empty, so effective() may only be called once at least one rate is known to
// be present.
DayRate day_rate_of(const db::Row& r) {
  DayRate d;
  d.id = r.integer(0);
  d.currency = r.text(1);
  d.day = Date::parse(r.text(2)).value_or(Date{});
  if (auto v = r.optional_integer(3)) d.official = Rate{*v};
  if (auto v = r.optional_integer(4)) d.own = Rate{*v};
  d.official_at = r.optional_integer(5);
  d.own_at = r.optional_integer(6);
  return d;
}

// The day arrives as text from the import path, and the message quotes at most its first 20
// characters.
Result<Date> day_of(std::string_view text) {
  auto day = Date::parse(text);
  if (!day) return invalid(tr("汇率日期无效，格式应为 YYYY-MM-DD：", "Invalid rate date, expected YYYY-MM-DD: ") + std::string(text.substr(0, 20)));
  return *day;
}

// The code is normalised through currency_code first, then the book currency is refused because it
// has no rate against itself.
Result<std::string> foreign_code(std::string_view text) {
  auto code = currency_code(text);
  if (!code) return code.error();
  if (*code == kBookCurrency) return invalid(tr("人民币是记账本位币，没有汇率", "CNY is the book currency and has no exchange rate"));
  return code;
}

}  // namespace

Result<std::vector<DayRate>> RateRepository::of_day(std::int64_t org_id, const Date& day) {
  // rate_day is bound and read as YYYY-MM-DD text, so the comparisons and the ordering here and
  // below rely on that form sorting like the dates it names.
  auto rows = sql_.query(std::string(kColumns) + " WHERE org_id = ? AND rate_day = ? ORDER BY currency_code", org_id,
                         day.to_string());
  if (!rows) return rows.error();
  std::vector<DayRate> out;
  for (const auto& r : *rows) out.push_back(day_rate_of(r));
  return out;
}

Result<std::vector<DayRate>> RateRepository::history(std::int64_t org_id, std::string_view currency, const Date& from,
                                                     const Date& to) {
  // Both ends are inclusive: 2025-06-01 to 2025-06-10 returns up to ten rows, one per day that has
  // a row.
  auto rows = sql_.query(std::string(kColumns) +
                             " WHERE org_id = ? AND currency_code = ? AND rate_day >= ? AND rate_day <= ? ORDER BY rate_day",
                         org_id, currency, from.to_string(), to.to_string());
  if (!rows) return rows.error();
  std::vector<DayRate> out;
  for (const auto& r : *rows) out.push_back(day_rate_of(r));
  return out;
}

Result<std::optional<RateUsed>> RateRepository::rate_on(std::int64_t org_id, std::string_view currency, const Date& day) {
  // The book currency never reads the table: its rate is one, dated the day asked, and not marked
  // as the company's own.
  if (currency == kBookCurrency) return std::optional<RateUsed>{RateUsed{std::string(currency), Rate::one(), day, false}};
  // The window runs from day minus kMaxRateAgeDays to day, both inclusive; for 2025-06-10 and 10
  // it reaches back to 2025-05-31, and only the latest row in that range is taken.
  auto row = sql_.query_one(std::string(kColumns) +
                                " WHERE org_id = ? AND currency_code = ? AND rate_day <= ? AND rate_day >= ?"
                                " ORDER BY rate_day DESC LIMIT 1",
                            org_id, currency, day.to_string(), add_days(day, -kMaxRateAgeDays).to_string());
  if (!row) return row.error();
  // No row in the window is not an error here; convert_detailed turns the empty result into a
  // conflict.
  if (!*row) return std::optional<RateUsed>{};
  const DayRate d = day_rate_of(**row);
  // A row with both rates empty counts as no rate, which keeps effective() from reading an empty
  // official rate; because only the latest row was fetched, older rows in the window are not
  // consulted.
  if (!d.own && !d.official) return std::optional<RateUsed>{};
  return std::optional<RateUsed>{RateUsed{d.currency, d.effective(), d.day, d.own.has_value()}};
}

Result<void> RateRepository::set_own(std::int64_t org_id, std::string_view currency, const Date& day, std::optional<Rate> own,
                                     std::int64_t user_id, std::int64_t now_ms) {
  // When the day has no row, this inserts one carrying only the own columns; otherwise it
  // overwrites just own_micros, own_at and own_by, leaving official_micros and created_at as they
  // were.
  if (own) {
    auto done = sql_.execute(
        "INSERT INTO exchange_rates (org_id, currency_code, rate_day, own_micros, own_at, own_by, created_at)"
        " VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (org_id, currency_code, rate_day)"
        " DO UPDATE SET own_micros = excluded.own_micros, own_at = excluded.own_at, own_by = excluded.own_by",
        org_id, currency, day.to_string(), own->micros, now_ms, user_id, now_ms);
    if (!done) return done.error();
    return {};
  }
  // Clearing records who cleared the rate and when; if the day had no row, nothing is updated and
  // the delete below finds nothing.
  auto cleared = sql_.execute(
      "UPDATE exchange_rates SET own_micros = NULL, own_at = ?, own_by = ? WHERE org_id = ? AND currency_code = ? AND rate_day = ?",
      now_ms, user_id, org_id, currency, day.to_string());
  if (!cleared) return cleared.error();
  // A row is removed only once neither rate is left. That is why a cleared day that still has an
  // official rate keeps its row, while the handler shows an empty id because no own rate exists.
  auto emptied = sql_.execute(
      "DELETE FROM exchange_rates WHERE org_id = ? AND currency_code = ? AND rate_day = ? AND official_micros IS NULL"
      " AND own_micros IS NULL",
      org_id, currency, day.to_string());
  if (!emptied) return emptied.error();
  return {};
}

Result<std::int64_t> upsert_official_rate(db::Sql& sql, std::int64_t org_id, std::string_view currency, std::string_view day,
                                          const Rate& rate) {
  auto code = foreign_code(currency);
  if (!code) return code.error();
  auto date = day_of(day);
  if (!date) return date.error();
  // The range is checked again here because Rate's micros is public and a Rate need not have come
  // through parse_rate.
  if (rate.micros <= 0 || rate.micros > Rate::kMaxMicros)
    return invalid(tr("汇率必须大于 0 且不超过 1000000", "An exchange rate must be above 0 and at most 1000000"));
  const std::int64_t now = now_ms();
  // On conflict only the official columns change, so a re-import keeps the company's own rate of
  // that day; RETURNING yields the row's id whether it was inserted or updated.
  auto row = sql.query_one(
      "INSERT INTO exchange_rates (org_id, currency_code, rate_day, official_micros, official_at, created_at)"
      " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (org_id, currency_code, rate_day)"
      " DO UPDATE SET official_micros = excluded.official_micros, official_at = excluded.official_at RETURNING id",
      org_id, *code, date->to_string(), rate.micros, now, now);
  if (!row) return row.error();
  if (!*row) return make_error("internal", "upsert returned no row");
  return (*row)->integer(0);
}

Result<Conversion> convert_detailed(db::Sql& sql, std::int64_t org_id, Money amount, std::string_view from,
                                    std::string_view to, const Date& day) {
  // Both codes are normalised before they are compared, so "usd" to "USD" counts as one currency
  // and needs no rate.
  auto from_code = currency_code(from);
  if (!from_code) return from_code.error();
  auto to_code = currency_code(to);
  if (!to_code) return to_code.error();
  // Money that stays in its currency needs no rate, even one nobody has entered.
  if (*from_code == *to_code) return Conversion{amount, {*from_code, Rate::one(), day, false}, {*to_code, Rate::one(), day, false}};
  RateRepository repo(sql);
  // Each side is looked up on its own and may fall back to a different earlier day; its RateUsed
  // records that day and whether the own rate was used.
  auto rate_of = [&](const std::string& code) -> Result<RateUsed> {
    auto used = repo.rate_on(org_id, code, day);
    if (!used) return used.error();
    if (!*used)
      return conflict(tr("没有 ", "No ") + code + tr(" 在 ", " exchange rate on ") + day.to_string() +
                      tr(" 或之前 ", " or in the ") + std::to_string(kMaxRateAgeDays) +
                      tr(" 天内的汇率，无法换算", " days before it; cannot convert"));
    return **used;
  };
  auto f = rate_of(*from_code);
  if (!f) return f.error();
  auto t = rate_of(*to_code);
  if (!t) return t.error();
  // Both rates are quoted against the yuan. Converting 100.00 USD at 7.1 to EUR at 7.8 gives 10000
  // × 7100000 ÷ 7800000 ≈ 9102.56 cents, which rounds to 9103, that is 91.03.
  auto converted = convert_amount(amount, f->rate, t->rate);
  if (!converted) return converted.error();
  return Conversion{*converted, *f, *t};
}

Result<Money> convert(db::Sql& sql, std::int64_t org_id, Money amount, std::string_view from, std::string_view to,
                      const Date& day) {
  // Only the amount is kept; the rates that were looked up are dropped.
  auto c = convert_detailed(sql, org_id, amount, from, to, day);
  if (!c) return c.error();
  return c->amount;
}

}  // namespace tovrel::rates

// Receivable report calls: the list (one row per settlement, in its own currency) and the summary
// with its aging (in US dollars). Every payout is converted into the settlement's currency at the
// payout's own day, and every dollar figure at the settlement's period end, through the one rate
// function. Money without a rate is never guessed 1:1: it is left out of the figures and named
// (`unconverted`), and the rest of the report still answers.
#include <map>
#include <nlohmann/json.hpp>

#include "errors.h"
#include "funds/funds_support.h"
#include "funds/receivables/receivable_repository.h"
#include "funds/receivables/receivable_rules.h"
#include "http/paging.h"
#include "i18n.h"
#include "rates/rate_repository.h"

namespace tovrel::funds {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::string_view kReportCurrency = "USD";

json day_or_null(const std::optional<std::int64_t>& ms) { return ms ? json(utc_date_of(*ms).to_string()) : json(nullptr); }

void handle_list(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto search = text_field(req, *body, "search", 100);
  if (!search) return http::reply_error(res, search.error());
  auto paging = http::read_paging(*body, {.page_key = "page", .size_key = "limit", .default_size = 20, .max_size = 200});
  if (!paging) return http::reply_error(res, paging.error());
  ReceivableRepository repo(db);
  auto total = repo.count(caller.org_id, *search);
  if (!total) return http::reply_error(res, total.error());
  auto settlements = repo.page(caller.org_id, *search, *paging);
  if (!settlements) return http::reply_error(res, settlements.error());
  std::vector<std::int64_t> refs;
  for (const auto& s : *settlements) refs.push_back(s.id);
  auto payouts = repo.payouts(caller.org_id, refs);
  if (!payouts) return http::reply_error(res, payouts.error());
  settlement::Unconverted left_out;
  auto paid = paid_per_settlement(db, caller.org_id, *settlements, *payouts, left_out);
  if (!paid) return http::reply_error(res, paid.error());
  json rows = json::array();
  for (const auto& s : *settlements) {
    const Money payout = (*paid)[s.id];
    const auto figures = receivable_figures(s.total, payout);
    rows.push_back({{"id", std::to_string(s.id)},
                    {"amazonSettlementId", s.settlement_id},
                    {"marketplaceName", s.marketplace},
                    {"periodStart", day_or_null(s.start_at)},
                    {"periodEnd", day_or_null(s.end_at)},
                    {"totalAmount", figures.receivable.to_string()},
                    {"payoutAmount", payout.to_string()},
                    {"outstanding", figures.outstanding.to_string()},
                    {"currency", s.currency},
                    {"depositDate", day_or_null(s.deposit_at)},
                    {"status", status_text(figures.status)}});
  }
  json answer = http::page_json(std::move(rows), *total, "records");
  left_out.put_into(answer);
  http::reply_json(res, 200, answer);
}

void handle_summary(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  // The aging counts to today; a day may be given to see it as it stood then.
  auto as_of_text = text_field(req, *body, "asOf", 30);
  if (!as_of_text) return http::reply_error(res, as_of_text.error());
  Date as_of = today_local();
  if (*as_of_text) {
    auto day = Date::parse(**as_of_text);
    if (!day) return http::reply_error(res, invalid(tr("日期无效，格式应为 YYYY-MM-DD：", "Invalid date, expected YYYY-MM-DD: ") +
                                                    http::describe(**as_of_text)));
    as_of = *day;
  }
  ReceivableRepository repo(db);
  auto settlements = repo.all(caller.org_id);
  if (!settlements) return http::reply_error(res, settlements.error());
  auto payouts = repo.payouts(caller.org_id, std::nullopt);
  if (!payouts) return http::reply_error(res, payouts.error());
  settlement::Unconverted left_out;
  auto paid = paid_per_settlement(db, caller.org_id, *settlements, *payouts, left_out);
  if (!paid) return http::reply_error(res, paid.error());

  settlement::DayConverter usd(db, caller.org_id, std::string(kReportCurrency));
  Money total, payout, outstanding;
  std::int64_t unpaid = 0;
  std::map<std::string_view, Money> aging;
  for (auto key : kAgingBuckets) aging[key] = Money{};
  auto add = [](Money& sum, Money amount) -> Result<void> {
    auto s = checked_add(sum, amount);
    if (!s) return s.error();
    sum = *s;
    return {};
  };
  for (const auto& s : *settlements) {
    const Money p = (*paid)[s.id];
    const auto figures = receivable_figures(s.total, p);
    if (figures.status == kUnpaid) ++unpaid;
    const Date end = period_end_of(s);
    // A settlement whose currency has no dollar rate at its period end is counted but its money left out.
    // The paid card is what the payouts covered of the receivable, worked out in dollars from the two
    // converted figures, so the three cards add up to the cent whatever the rates' rounding.
    Money dollars[2];
    const Money own[2] = {figures.receivable, figures.outstanding};
    bool converted_all = true;
    for (int i = 0; i < 2 && converted_all; ++i) {
      auto converted = usd.convert_or_note(own[i], s.currency, end, left_out);
      if (!converted) return http::reply_error(res, converted.error());
      if (*converted) dollars[i] = **converted;
      else converted_all = false;
    }
    if (!converted_all) continue;
    for (auto [sum, amount] : {std::pair{&total, dollars[0]}, std::pair{&payout, dollars[0] - dollars[1]},
                               std::pair{&outstanding, dollars[1]}})
      if (auto ok = add(*sum, amount); !ok) return http::reply_error(res, ok.error());
    if (figures.outstanding.cents > 0) {
      const std::int64_t days = (utc_ms_of(as_of) - utc_ms_of(end)) / kDayMs;
      if (auto ok = add(aging[aging_bucket(days)], dollars[1]); !ok) return http::reply_error(res, ok.error());
    }
  }
  json aging_json = json::object();
  for (auto key : kAgingBuckets) aging_json[std::string(key)] = aging[key].to_string();
  json answer = {{"totalAmount", total.to_string()},
                 {"payoutAmount", payout.to_string()},
                 {"outstanding", outstanding.to_string()},
                 {"currency", kReportCurrency},
                 {"count", static_cast<std::int64_t>(settlements->size())},
                 {"unpaidCount", unpaid},
                 {"aging", aging_json}};
  left_out.put_into(answer);
  http::reply_json(res, 200, answer);
}

}  // namespace

void register_receivable_routes(http::Router& router, db::Db& db) {
  router.post("finance/erp/receivable-report/list", with_funds(db, handle_list));
  router.post("finance/erp/receivable-report/summary", with_funds(db, handle_summary));
}

}  // namespace tovrel::funds

// Receivable report calls: the list (one row per settlement, in its own currency) and the summary
// with its aging (in US dollars). Every payout is converted into the settlement's currency at the
// payout's own day, and every dollar figure at the settlement's period end, through the one rate
// function: a missing rate refuses the call rather than guessing 1:1.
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

Result<Money> to_currency(db::Sql& sql, std::int64_t org_id, Money amount, const std::string& from, std::string_view to,
                          const Date& day) {
  if (from == to || amount.cents == 0) return amount;
  return rates::convert(sql, org_id, amount, from, to, day);
}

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
  auto paid = paid_per_settlement(db, caller.org_id, *settlements, *payouts);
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
                    {"totalAmount", s.total.to_string()},
                    {"payoutAmount", payout.to_string()},
                    {"outstanding", figures.outstanding.to_string()},
                    {"currency", s.currency},
                    {"depositDate", day_or_null(s.deposit_at)},
                    {"status", status_text(figures.status)}});
  }
  http::reply_json(res, 200, http::page_json(std::move(rows), *total, "records"));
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
  auto paid = paid_per_settlement(db, caller.org_id, *settlements, *payouts);
  if (!paid) return http::reply_error(res, paid.error());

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
    Money usd[3];
    const Money own[3] = {s.total, p, figures.outstanding};
    for (int i = 0; i < 3; ++i) {
      auto converted = to_currency(db, caller.org_id, own[i], s.currency, kReportCurrency, end);
      if (!converted) return http::reply_error(res, converted.error());
      usd[i] = *converted;
    }
    for (auto [sum, amount] : {std::pair{&total, usd[0]}, std::pair{&payout, usd[1]}, std::pair{&outstanding, usd[2]}})
      if (auto ok = add(*sum, amount); !ok) return http::reply_error(res, ok.error());
    if (figures.outstanding.cents > 0) {
      const std::int64_t days = (utc_ms_of(as_of) - utc_ms_of(end)) / kDayMs;
      if (auto ok = add(aging[aging_bucket(days)], usd[2]); !ok) return http::reply_error(res, ok.error());
    }
  }
  json aging_json = json::object();
  for (auto key : kAgingBuckets) aging_json[std::string(key)] = aging[key].to_string();
  http::reply_json(res, 200,
                   {{"totalAmount", total.to_string()},
                    {"payoutAmount", payout.to_string()},
                    {"outstanding", outstanding.to_string()},
                    {"currency", kReportCurrency},
                    {"count", static_cast<std::int64_t>(settlements->size())},
                    {"unpaidCount", unpaid},
                    {"aging", aging_json}});
}

}  // namespace

void register_receivable_routes(http::Router& router, db::Db& db) {
  router.post("finance/erp/receivable-report/list", with_funds(db, handle_list));
  router.post("finance/erp/receivable-report/summary", with_funds(db, handle_summary));
}

}  // namespace tovrel::funds

// Fee source report calls: the list of fee sources by page and the summary with the largest ones,
// over every settlement line of the organisation, in US dollars.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "http/body.h"
#include "http/paging.h"
#include "http/reply.h"
#include "profit/fee_source_repository.h"
#include "profit/fee_source_rules.h"
#include "profit/profit_report_rules.h"
#include "profit/profit_routes.h"

namespace tovrel::profit {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

// The summary names this many: enough to see where the money goes, few enough for one card.
constexpr std::size_t kTopSources = 5;

// Answers one page of fee sources: the whole report is loaded and sorted on every call, then only
// the page's slice becomes rows, while the total still counts every source.
void handle_list(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto paging = http::read_paging(*body, {.page_key = "page", .size_key = "limit", .default_size = 20, .max_size = 200});
  if (!paging) return http::reply_error(res, paging.error());
  auto report = load_fee_sources(db, caller.org_id);
  if (!report) return http::reply_error(res, report.error());
  const auto& sources = report->sources;
  json rows = json::array();
  // The offset is clamped to the list's size, so a page past the end gives an empty slice rather
  // than a bad index: over 12 sources, offset 10 with size 5 gives first 10 and last 12, and
  // offset 40 gives first = last = 12 and no rows.
  const auto first = static_cast<std::size_t>(std::min<std::int64_t>(paging->offset(), static_cast<std::int64_t>(sources.size())));
  const auto last = std::min(sources.size(), first + static_cast<std::size_t>(paging->size));
  for (std::size_t i = first; i < last; ++i) {
    const auto& s = sources[i];
    // When average_price yields no value, avg goes out as JSON null rather than a number.
    const auto avg = average_price(s.total.cents, s.lines);
    rows.push_back({{"transactionType", s.name},
                    {"cnt", s.lines},
                    {"avg", avg ? json(avg->to_string()) : json(nullptr)},
                    {"total", s.total.to_string()}});
  }
  json answer = http::page_json(std::move(rows), static_cast<std::int64_t>(sources.size()), "records");
  // The currencies and days left out for want of a rate go into the answer, so the caller can tell
  // which money the totals omit.
  report->unconverted.put_into(answer);
  http::reply_json(res, 200, answer);
}

// The body is read only to refuse malformed JSON; the summary takes no paging and always covers
// every source.
void handle_summary(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto report = load_fee_sources(db, caller.org_id);
  if (!report) return http::reply_error(res, report.error());
  json top = json::array();
  // The list is already costliest first, and selection stops at the first total of zero or more,
  // so fewer than kTopSources may appear.
  for (const auto& s : top_fee_sources(report->sources, kTopSources))
    top.push_back({{"transactionType", s.name}, {"total", s.total.to_string()}});
  // txCount is fee_lines, which counts only the fee sources' lines and leaves out the sales lines
  // summed into totalIncome.
  json answer = {{"totalFee", report->fees.to_string()},
                 {"totalIncome", report->income.to_string()},
                 {"txCount", report->fee_lines},
                 {"top", std::move(top)},
                 {"currency", "USD"}};
  report->unconverted.put_into(answer);
  http::reply_json(res, 200, answer);
}

}  // namespace

// Both routes capture db by reference, so the database must outlive the router.
void register_fee_source_routes(http::Router& router, db::Db& db) {
  router.post("finance/erp/fee-source-report/list",
              [&db](const Request& req, Response& res, const Caller& caller) { handle_list(req, res, caller, db); });
  router.post("finance/erp/fee-source-report/summary",
              [&db](const Request& req, Response& res, const Caller& caller) { handle_summary(req, res, caller, db); });
}

}  // namespace tovrel::profit

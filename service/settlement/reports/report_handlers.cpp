// The settlement reports' calls: each page's list and its summary, read only.
#include "settlement/reports/report_routes.h"

#include "clock.h"
#include "date.h"
#include "errors.h"
#include "http/body.h"
#include "http/paging.h"
#include "http/reply.h"
#include "i18n.h"
#include "settlement/reports/report_repository.h"

namespace tovrel::settlement::reports {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

// Shared by every list here: the page size comes from "limit", defaults to 20 and is capped at
// 200.
constexpr http::PagingRule kPaging{.page_key = "page", .size_key = "limit", .default_size = 20, .max_size = 200};

// The search text, trimmed; blank is no search.
Result<std::optional<std::string>> search_field(const json& body) {
  // At most 100 characters. Blank or absent gives no search, the same as sending none.
  auto text = http::optional_text(body, "search", 100);
  if (!text) return text.error();
  if (!*text || http::trim(**text).empty()) return std::optional<std::string>{};
  return std::optional<std::string>{http::trim(**text)};
}

// The page offers the types as "Refund" and "OtherTransaction"; the settlement report writes the
// second as "other-transaction", which the repository matches in every spelling.
Result<std::vector<std::string>> deferred_types(const json& body) {
  // An empty list means every type. A value other than the two offered spellings is rejected
  // rather than ignored.
  auto text = http::optional_text(body, "transactionType", 40);
  if (!text) return text.error();
  if (!*text || http::trim(**text).empty()) return std::vector<std::string>{};
  const std::string type = http::trim(**text);
  if (type == "Refund") return std::vector<std::string>{"Refund"};
  if (type == "OtherTransaction") return std::vector<std::string>{"other-transaction"};
  return invalid(tr("交易类型须是 Refund 或 OtherTransaction", "The transaction type must be Refund or OtherTransaction"));
}

// Dates are the UTC day of the instant and times are local text; both are JSON null when the
// instant is absent.
json day_or_null(const std::optional<std::int64_t>& ms) { return ms ? json(utc_date_of(*ms).to_string()) : json(nullptr); }
json time_or_null(const std::optional<std::int64_t>& ms) { return ms ? json(local_time_text(*ms)) : json(nullptr); }

// The id is sent as text; amounts go out as Money text beside their own currency.
json line_json(const ReportLine& l) {
  return {{"id", std::to_string(l.id)},
          {"postedDate", l.posted_date},
          {"transactionType", l.transaction_type},
          {"amountDescription", l.amount_description},
          {"amazonOrderId", l.order_id},
          {"sku", l.sku},
          {"asin", l.asin},
          {"marketplaceName", l.marketplace},
          {"amount", l.amount.to_string()},
          {"currency", l.currency}};
}

// The sums are in kReportCurrency. The summary's unconverted part is written into the same answer
// object.
json line_summary_json(const LineSummary& s) {
  json kinds = json::array();
  for (const auto& k : s.kinds) kinds.push_back({{"transactionType", k.kind}, {"cnt", k.count}, {"total", k.total.to_string()}});
  json answer = {{"txCount", s.count}, {"totalAmount", s.total.to_string()}, {"currency", kReportCurrency}, {"byType", std::move(kinds)}};
  s.unconverted.put_into(answer);
  return answer;
}

// Only the deferred set reads transactionType; for the tax set a type in the body is ignored.
Result<LineFilter> line_filter(const json& body, LineSet set) {
  LineFilter f;
  f.set = set;
  auto search = search_field(body);
  if (!search) return search.error();
  f.search = *search;
  if (set == LineSet::deferred) {
    auto types = deferred_types(body);
    if (!types) return types.error();
    f.types = *types;
  }
  return f;
}

// The count and the page run as separate queries with the same filter, and the count becomes the
// page's total.
void reply_lines(const Request& req, Response& res, const Caller& caller, db::Db& db, LineSet set) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto f = line_filter(*body, set);
  if (!f) return http::reply_error(res, f.error());
  auto paging = http::read_paging(*body, kPaging);
  if (!paging) return http::reply_error(res, paging.error());
  ReportRepository repo(db);
  auto total = repo.count_lines(caller.org_id, *f);
  if (!total) return http::reply_error(res, total.error());
  auto rows = repo.lines(caller.org_id, *f, *paging);
  if (!rows) return http::reply_error(res, rows.error());
  json records = json::array();
  for (const auto& l : *rows) records.push_back(line_json(l));
  http::reply_json(res, 200, http::page_json(std::move(records), *total, "records"));
}

// Takes the same filter as the list but no paging, so it sums every matching line.
void reply_line_summary(const Request& req, Response& res, const Caller& caller, db::Db& db, LineSet set) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto f = line_filter(*body, set);
  if (!f) return http::reply_error(res, f.error());
  auto summary = ReportRepository(db).line_summary(caller.org_id, *f);
  if (!summary) return http::reply_error(res, summary.error());
  http::reply_json(res, 200, line_summary_json(*summary));
}

// These four handlers differ only in the line set passed on.
void handle_deferred_list(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  reply_lines(req, res, caller, db, LineSet::deferred);
}
void handle_deferred_summary(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  reply_line_summary(req, res, caller, db, LineSet::deferred);
}
void handle_tax_list(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  reply_lines(req, res, caller, db, LineSet::tax);
}
void handle_tax_summary(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  reply_line_summary(req, res, caller, db, LineSet::tax);
}

// now_ms is handed to the repository along with the search; the status text comes from each row's
// posted flag.
void handle_settlement_list(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto search = search_field(*body);
  if (!search) return http::reply_error(res, search.error());
  auto paging = http::read_paging(*body, kPaging);
  if (!paging) return http::reply_error(res, paging.error());
  ReportRepository repo(db);
  auto total = repo.count_settlements(caller.org_id, *search);
  if (!total) return http::reply_error(res, total.error());
  auto rows = repo.settlements(caller.org_id, *search, *paging, now_ms());
  if (!rows) return http::reply_error(res, rows.error());
  json records = json::array();
  for (const auto& s : *rows)
    records.push_back({{"id", std::to_string(s.id)},
                       {"amazonSettlementId", s.settlement_id},
                       {"periodStart", day_or_null(s.start_at)},
                       {"periodEnd", day_or_null(s.end_at)},
                       {"depositDate", day_or_null(s.deposit_at)},
                       {"marketplaceName", s.marketplace},
                       {"totalAmount", s.total.to_string()},
                       {"payoutAmount", s.payout.to_string()},
                       {"currency", s.currency},
                       {"status", s.posted ? tr("已入账", "Posted") : tr("未入账", "Not posted")}});
  http::reply_json(res, 200, http::page_json(std::move(records), *total, "records"));
}

// The body is parsed only so that a malformed one is refused; the monthly view takes no filter or
// paging. Each record's id joins month and marketplace, which keeps it distinct per row.
void handle_monthly(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto months = ReportRepository(db).monthly(caller.org_id, now_ms());
  if (!months) return http::reply_error(res, months.error());
  json records = json::array();
  for (const auto& m : months->rows)
    records.push_back({{"id", m.month + "-" + m.marketplace},
                       {"month", m.month},
                       {"marketplaceName", m.marketplace},
                       {"settlementCount", m.count},
                       {"totalAmount", m.total.to_string()},
                       {"payoutAmount", m.payout.to_string()},
                       {"currency", kReportCurrency}});
  json answer = {{"records", std::move(records)}};
  months->unconverted.put_into(answer);
  http::reply_json(res, 200, answer);
}

// Times come out as local text and stay null for a shipment not yet shipped or arrived.
void handle_shipment_list(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto search = search_field(*body);
  if (!search) return http::reply_error(res, search.error());
  auto paging = http::read_paging(*body, kPaging);
  if (!paging) return http::reply_error(res, paging.error());
  ReportRepository repo(db);
  auto total = repo.count_shipments(caller.org_id, *search);
  if (!total) return http::reply_error(res, total.error());
  auto rows = repo.shipments(caller.org_id, *search, *paging);
  if (!rows) return http::reply_error(res, rows.error());
  json records = json::array();
  for (const auto& s : *rows)
    records.push_back({{"id", std::to_string(s.id)},
                       {"shipNo", s.ship_no},
                       {"channelName", s.channel},
                       {"carrierName", s.carrier},
                       {"totalQuantity", s.quantity},
                       {"freightAmount", s.freight.to_string()},
                       {"customsAmount", s.customs.to_string()},
                       {"freightCurrency", s.currency},
                       {"status", s.status},
                       {"actualShipAt", time_or_null(s.shipped_at)},
                       {"actualArrivalAt", time_or_null(s.arrived_at)}});
  http::reply_json(res, 200, http::page_json(std::move(records), *total, "records"));
}

// The reply names its currency as CNY; the unconverted part is added into the same answer.
void handle_shipment_summary(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto search = search_field(*body);
  if (!search) return http::reply_error(res, search.error());
  auto s = ReportRepository(db).shipment_summary(caller.org_id, *search);
  if (!s) return http::reply_error(res, s.error());
  json answer = {{"shipmentCount", s->count},
                 {"totalQuantity", s->quantity},
                 {"totalFreight", s->freight.to_string()},
                 {"totalCustoms", s->customs.to_string()},
                 {"totalSettlement", s->settlement.to_string()},
                 {"currency", "CNY"}};
  s->unconverted.put_into(answer);
  http::reply_json(res, 200, answer);
}

// The lambda keeps db by reference, so every registered route needs the Db to outlive the router.
template <class F>
http::Handler with_db(db::Db& db, F f) {
  return [&db, f](const Request& req, Response& res, const Caller& caller) { f(req, res, caller, db); };
}

}  // namespace

// Every report route is a POST that takes its parameters from a JSON body.
void register_report_routes(http::Router& router, db::Db& db) {
  router.post("finance/erp/ship-settlement/list", with_db(db, handle_shipment_list));
  router.post("finance/erp/ship-settlement/summary", with_db(db, handle_shipment_summary));
  router.post("finance/erp/deferred-transactions/list", with_db(db, handle_deferred_list));
  router.post("finance/erp/deferred-transactions/summary", with_db(db, handle_deferred_summary));
  router.post("finance/erp/settlement-summary/list", with_db(db, handle_settlement_list));
  router.post("finance/erp/settlement-summary/monthly", with_db(db, handle_monthly));
  router.post("finance/erp/tax-report/list", with_db(db, handle_tax_list));
  router.post("finance/erp/tax-report/summary", with_db(db, handle_tax_summary));
}

}  // namespace tovrel::settlement::reports

// The profit analysis's two calls over one posting period and business scope: the rows of one
// dimension, page by page, and the summary with its data-quality counts.
#include "dashboard/business_scope.h"
#include "dashboard/dashboard_rules.h"
#include "errors.h"
#include "http/body.h"
#include "http/paging.h"
#include "http/reply.h"
#include "i18n.h"
#include "profit/profit_analysis.h"
#include "profit/profit_routes.h"

namespace tovrel::profit {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

const std::string kBase = "finance/erp/profit-analysis/";

// Reads the scope, then both required dates, then checks their range, returning the first error
// found.
Result<AnalysisQuery> read_query(const json& body) {
  AnalysisQuery q;
  auto scope = dashboard::read_business_scope(body);
  if (!scope) return scope.error();
  q.scope = std::move(*scope);
  auto from = dashboard::required_date(body, "fromDate");
  if (!from) return from.error();
  auto to = dashboard::required_date(body, "toDate");
  if (!to) return to.error();
  // The dashboard's limit: a period of more than three years is refused rather than answered slowly.
  if (auto ok = dashboard::check_range(*from, *to); !ok) return ok.error();
  q.from = *from;
  q.to = *to;
  return q;
}

Result<AnalysisDimension> read_dimension(const json& body) {
  auto text = http::optional_text(body, "dimension", 20);
  if (!text) return text.error();
  // A missing dimension means order. The text is trimmed before matching, so " sku " is accepted,
  // while an unknown name is refused with the raw text quoted.
  if (!*text) return AnalysisDimension::order;
  auto dimension = analysis_dimension_from(http::trim(**text));
  if (!dimension)
    return invalid(tr("分析维度须是 overall、order、settlement 或 sku：", "The dimension must be overall, order, settlement or sku: ") +
                   http::describe(**text));
  return *dimension;
}

Result<bool> read_unresolved_only(const json& body) {
  const auto it = body.find("unresolvedOnly");
  // Absent or null means false; any other non-boolean value, such as the string "true" or the
  // number 1, is refused.
  if (it == body.end() || it->is_null()) return false;
  if (!it->is_boolean()) return invalid(tr("unresolvedOnly 须是 true 或 false", "unresolvedOnly must be true or false"));
  return it->get<bool>();
}

void handle_list(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto query = read_query(*body);
  if (!query) return http::reply_error(res, query.error());
  auto dimension = read_dimension(*body);
  if (!dimension) return http::reply_error(res, dimension.error());
  auto unresolved_only = read_unresolved_only(*body);
  if (!unresolved_only) return http::reply_error(res, unresolved_only.error());
  // Page size defaults to 20 and is capped at 100.
  auto paging = http::read_paging(*body, {.page_key = "page", .size_key = "limit", .default_size = 20, .max_size = 100});
  if (!paging) return http::reply_error(res, paging.error());

  // The full analysis is computed on every page request; paging only slices its sorted rows.
  auto analysis = analyse(db, caller.org_id, *query, *dimension);
  if (!analysis) return http::reply_error(res, analysis.error());
  auto* rows = &analysis->rows;
  // Filtering happens before paging, so the total counts only rows with unresolved cost lines and
  // pages stay contiguous.
  if (*unresolved_only) std::erase_if(*rows, [](const AnalysisRow& r) { return r.figures.unresolved_cost_lines == 0; });
  json records = json::array();
  // The offset is not clamped; a page past the end simply finds no index below rows->size() and
  // returns no records.
  const auto first = static_cast<std::size_t>(paging->offset());
  for (std::size_t i = first; i < rows->size() && i < first + static_cast<std::size_t>(paging->size); ++i)
    records.push_back(analysis_row_json((*rows)[i], *dimension));
  json answer = {{"records", std::move(records)}, {"total", rows->size()}, {"currency", analysis->currency}};
  analysis->unconverted.put_into(answer);
  http::reply_json(res, 200, answer);
}

void handle_summary(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto query = read_query(*body);
  if (!query) return http::reply_error(res, query.error());
  // The summary always uses one overall row; any dimension, unresolvedOnly or paging fields in the
  // body are ignored.
  auto analysis = analyse(db, caller.org_id, *query, AnalysisDimension::overall);
  if (!analysis) return http::reply_error(res, analysis.error());
  http::reply_json(res, 200, analysis_summary_json(*analysis));
}

using Handler = void (*)(const Request&, Response&, const Caller&, db::Db&);
// The returned handler captures db by reference, so the database must outlive the router.
http::Handler with_db(db::Db& db, Handler inner) {
  return [&db, inner](const Request& req, Response& res, const Caller& caller) { inner(req, res, caller, db); };
}

}  // namespace

void register_profit_analysis_routes(http::Router& router, db::Db& db) {
  router.post(kBase + "list", with_db(db, handle_list));
  router.post(kBase + "summary", with_db(db, handle_summary));
}

}  // namespace tovrel::profit

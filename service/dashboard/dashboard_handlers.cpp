// The business dashboard's overview call: the request read and checked here, the figures built by
// build_overview.
#include "dashboard/dashboard_routes.h"

#include "dashboard/business_scope.h"
#include "dashboard/dashboard_overview.h"
#include "errors.h"
#include "funds/funds_support.h"
#include "http/body.h"
#include "http/reply.h"
#include "i18n.h"

namespace tovrel::dashboard {

namespace {

using nlohmann::json;

// Builds the query in a fixed order: the scope, then both dates, then the optional granularity.
// The dates are stored only after check_range accepts the pair. An absent granularity keeps
// OverviewQuery's default.
Result<OverviewQuery> read_query(const json& body) {
  OverviewQuery q;
  auto scope = read_business_scope(body);
  if (!scope) return scope.error();
  q.scope = std::move(*scope);
  auto from = required_date(body, "fromDate");
  if (!from) return from.error();
  auto to = required_date(body, "toDate");
  if (!to) return to.error();
  if (auto ok = check_range(*from, *to); !ok) return ok.error();
  q.from = *from;
  q.to = *to;
  auto granularity = http::optional_text(body, "granularity", 20);
  if (!granularity) return granularity.error();
  if (*granularity) {
    // granularity_from decides which words are accepted; anything it rejects, such as "fortnight",
    // is refused and the sent text is quoted back.
    auto g = granularity_from(**granularity);
    if (!g)
      return invalid(tr("粒度须是 day、week 或 month：", "Granularity must be day, week or month: ") + http::describe(**granularity));
    q.granularity = *g;
  }
  return q;
}

// Each step stops at its first error and replies with it. The organisation comes from the caller
// and never from the body, so a request cannot name another organisation's books.
void handle_overview(const http::Request& req, http::Response& res, const http::Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto query = read_query(*body);
  if (!query) return http::reply_error(res, query.error());
  auto overview = build_overview(db, caller.org_id, *query);
  if (!overview) return http::reply_error(res, overview.error());
  http::reply_json(res, 200, *overview);
}

}  // namespace

void register_dashboard_routes(http::Router& router, db::Db& db) {
  // The journal's figures count the opening postings the funds setup makes, so it runs first.
  router.post("finance/erp/dashboard/overview", funds::with_funds(db, handle_overview));
}

}  // namespace tovrel::dashboard

// The business dashboard's overview call: the request read and checked here, the figures built by
// build_overview.
#include "dashboard/dashboard_routes.h"

#include "dashboard/dashboard_overview.h"
#include "errors.h"
#include "funds/funds_support.h"
#include "http/body.h"
#include "http/reply.h"
#include "i18n.h"
#include "rates/rate_rules.h"

namespace tovrel::dashboard {

namespace {

using nlohmann::json;

// More ids than any organisation has stores, marketplaces or owners: a longer list is not a scope.
constexpr std::size_t kMaxScopeIds = 1000;

// A list of ids of the business-scope tree (texts; a number is taken as its digits). Absent, null
// or empty: the dimension is not chosen.
Result<std::optional<std::set<std::string>>> id_list(const json& scope, std::string_view key) {
  const auto it = scope.find(key);
  if (it == scope.end() || it->is_null()) return std::optional<std::set<std::string>>{};
  const auto refuse = [&] {
    return invalid(tr("业务范围的 ", "The business scope's ") + std::string(key) + tr(" 须是 ID 列表", " must be a list of ids"));
  };
  if (!it->is_array() || it->size() > kMaxScopeIds) return refuse();
  std::set<std::string> ids;
  for (const auto& id : *it) {
    if (id.is_string() && id.get_ref<const std::string&>().size() <= 100) ids.insert(http::trim(id.get<std::string>()));
    else if (id.is_number_integer()) ids.insert(std::to_string(id.get<std::int64_t>()));
    else return refuse();
  }
  if (ids.empty()) return std::optional<std::set<std::string>>{};
  return std::optional<std::set<std::string>>{std::move(ids)};
}

Result<Date> date_field(const json& body, std::string_view key) {
  auto text = http::required_text(body, key, 20);
  if (!text) return text.error();
  auto day = Date::parse(http::trim(*text));
  if (!day)
    return invalid(tr("日期无效，格式应为 YYYY-MM-DD：", "Invalid date, expected YYYY-MM-DD: ") + std::string(key) + " " +
                   http::describe(*text));
  return *day;
}

Result<OverviewQuery> read_query(const json& body) {
  OverviewQuery q;
  if (auto scope = body.find("scope"); scope != body.end() && !scope->is_null()) {
    if (!scope->is_object()) return invalid(tr("业务范围 scope 须是对象", "The business scope must be an object"));
    for (auto [key, slot] : {std::pair{"platformTypes", &q.platform_types}, std::pair{"marketplaceIds", &q.marketplace_ids},
                             std::pair{"shopIds", &q.shop_ids}, std::pair{"owners", &q.owner_ids}}) {
      auto ids = id_list(*scope, key);
      if (!ids) return ids.error();
      *slot = std::move(*ids);
    }
    auto currency = http::optional_text(*scope, "currency", 20);
    if (!currency) return currency.error();
    if (*currency && !http::trim(**currency).empty()) {
      auto code = rates::currency_code(http::trim(**currency));
      if (!code) return code.error();
      q.currency = *code;
    }
  }
  auto from = date_field(body, "fromDate");
  if (!from) return from.error();
  auto to = date_field(body, "toDate");
  if (!to) return to.error();
  if (auto ok = check_range(*from, *to); !ok) return ok.error();
  q.from = *from;
  q.to = *to;
  auto granularity = http::optional_text(body, "granularity", 20);
  if (!granularity) return granularity.error();
  if (*granularity) {
    auto g = granularity_from(**granularity);
    if (!g)
      return invalid(tr("粒度须是 day、week 或 month：", "Granularity must be day, week or month: ") + http::describe(**granularity));
    q.granularity = *g;
  }
  return q;
}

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

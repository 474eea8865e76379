/*
 * Reads the optional scope object of a request body into a BusinessScope, then turns it into the
 * ScopeFilter that the dashboard queries use. Each id dimension goes through id_list and the
 * currency through rates::currency_code. scope_filter then swaps owner ids for owner names through
 * DashboardRepository, so it needs the checked scope and the caller's organisation.
 */
#include "dashboard/business_scope.h"

#include "dashboard/dashboard_repository.h"
#include "errors.h"
#include "http/body.h"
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
  // Absent or null gives an empty optional, which means the dimension is not filtered; it is not
  // an error.
  if (it == scope.end() || it->is_null()) return std::optional<std::set<std::string>>{};
  const auto refuse = [&] {
    return invalid(tr("业务范围的 ", "The business scope's ") + std::string(key) + tr(" 须是 ID 列表", " must be a list of ids"));
  };
  if (!it->is_array() || it->size() > kMaxScopeIds) return refuse();
  std::set<std::string> ids;
  for (const auto& id : *it) {
    // A string over 100 characters fails this test, is not an integer, and so is refused. Integers
    // are kept as their digits, so ["7", 7] collapses to the single id "7" in the set. Floats,
    // booleans and objects are refused.
    if (id.is_string() && id.get_ref<const std::string&>().size() <= 100) ids.insert(http::trim(id.get<std::string>()));
    else if (id.is_number_integer()) ids.insert(std::to_string(id.get<std::int64_t>()));
    else return refuse();
  }
  // Every element either adds an id or refuses the list, so the set is empty here only for an
  // empty array.
  if (ids.empty()) return std::optional<std::set<std::string>>{};
  return std::optional<std::set<std::string>>{std::move(ids)};
}

}  // namespace

Result<BusinessScope> read_business_scope(const json& body) {
  BusinessScope out;
  const auto scope = body.find("scope");
  if (scope == body.end() || scope->is_null()) return out;
  if (!scope->is_object()) return invalid(tr("业务范围 scope 须是对象", "The business scope must be an object"));
  // Each JSON key is paired with the member it fills; "owners" goes into owner_ids.
  for (auto [key, slot] : {std::pair{"platformTypes", &out.platform_types}, std::pair{"marketplaceIds", &out.marketplace_ids},
                           std::pair{"shopIds", &out.shop_ids}, std::pair{"owners", &out.owner_ids}}) {
    auto ids = id_list(*scope, key);
    if (!ids) return ids.error();
    *slot = std::move(*ids);
  }
  auto currency = http::optional_text(*scope, "currency", 20);
  if (!currency) return currency.error();
  // A blank or absent currency keeps the default USD.
  if (*currency && !http::trim(**currency).empty()) {
    auto code = rates::currency_code(http::trim(**currency));
    if (!code) return code.error();
    out.currency = *code;
  }
  return out;
}

Result<ScopeFilter> scope_filter(db::Sql& sql, std::int64_t org_id, const BusinessScope& scope) {
  ScopeFilter out{scope.platform_types, scope.marketplace_ids, scope.shop_ids, std::nullopt};
  if (scope.owner_ids) {
    auto names = DashboardRepository(sql).owner_names(org_id, *scope.owner_ids);
    if (!names) return names.error();
    out.owner_names = std::move(*names);
  }
  return out;
}

Result<Date> required_date(const json& body, std::string_view key) {
  auto text = http::required_text(body, key, 20);
  if (!text) return text.error();
  auto day = Date::parse(http::trim(*text));
  if (!day)
    return invalid(tr("日期无效，格式应为 YYYY-MM-DD：", "Invalid date, expected YYYY-MM-DD: ") + std::string(key) + " " +
                   http::describe(*text));
  return *day;
}

}  // namespace tovrel::dashboard

#pragma once
// The business scope a page sends with its question ({"scope": {platformTypes, marketplaceIds,
// shopIds, owners, currency}}, as the scope picker builds it) and the filter it becomes. The
// dashboard and the profit analysis read it the same way, so one scope takes in the same figures
// on both pages.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "dashboard/dashboard_rules.h"
#include "date.h"
#include "db/db.h"

namespace tovrel::dashboard {

// The scope as it arrived, checked; owners are still ids here.
struct BusinessScope {
  std::optional<std::set<std::string>> platform_types, marketplace_ids, shop_ids, owner_ids;
  std::string currency = "USD";
};

// body["scope"]; absent or null is every store in dollars. A dimension that is absent, null or an
// empty list is not chosen.
Result<BusinessScope> read_business_scope(const nlohmann::json& body);
// The owner ids turned into the names the listings carry; ids of another organisation match nothing.
Result<ScopeFilter> scope_filter(db::Sql& sql, std::int64_t org_id, const BusinessScope& scope);

// A required "YYYY-MM-DD" field of the body (fromDate, toDate).
Result<Date> required_date(const nlohmann::json& body, std::string_view key);

}  // namespace tovrel::dashboard

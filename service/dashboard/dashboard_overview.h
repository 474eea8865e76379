#pragma once
// The business dashboard's overview: profit health from the settlement day sums, the fee structure
// from the settlement lines, cash flow from the fund journal, the receivables and the payment pool,
// and the settlements deposited in the range, all in one currency. Every amount is converted at the
// rate of its own day (a missing rate refuses the whole overview), and every figure is built from
// the same converted groups, so totals, trends and rankings add up to the cent.
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "dashboard/business_scope.h"
#include "dashboard/dashboard_rules.h"
#include "date.h"
#include "db/db.h"

namespace tovrel::dashboard {

// The call's request, read and checked.
struct OverviewQuery {
  BusinessScope scope;
  Date from, to;
  Granularity granularity = Granularity::month;
};

// Brings the settlement day figures of the scope's currency up to date first, so needs the database.
Result<nlohmann::json> build_overview(db::Db& db, std::int64_t org_id, const OverviewQuery& query);

}  // namespace tovrel::dashboard

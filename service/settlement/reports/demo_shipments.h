#pragma once
#include "db/db.h"
#include "demo/demo_seed.h"

namespace tovrel::settlement::reports {

// A handful of the demo company's shipments to the marketplaces' warehouses over the last months,
// by sea and by air, in yuan and in dollars, one still on its way.
Result<void> seed_demo_shipments(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms);

}  // namespace tovrel::settlement::reports

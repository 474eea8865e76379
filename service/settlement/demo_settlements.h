#pragma once
#include "db/db.h"
#include "demo/demo_seed.h"

namespace tovrel::settlement {

// Two years of fortnightly Amazon settlements for the demo company's four stores on their
// marketplaces (those whose currencies have demo rates), with the products and listings they sell:
// written as the files a seller would export, then read, checked and inserted by the data
// migration's own rules, as an import of them would be.
Result<void> seed_demo_settlements(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms);

}  // namespace tovrel::settlement

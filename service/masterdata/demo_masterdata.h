#pragma once
#include <cstdint>

#include "common/result.h"
#include "db/db.h"
#include "demo/demo_seed.h"

namespace tovrel::masterdata {

// The demo seller's stores on North American and European marketplaces with their listing
// owners, fund accounts, warehouses and auxiliary accounting items; a small second organisation
// so that mixing the two would show.
Result<void> seed_demo_masterdata(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms);

}  // namespace tovrel::masterdata

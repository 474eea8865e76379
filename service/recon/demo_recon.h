#pragma once
#include <cstdint>

#include "common/result.h"
#include "db/db.h"
#include "demo/demo_seed.h"

namespace tovrel::recon {

// Three monthly 1688 bills of the demo company and the purchase orders they were bought through,
// with a few orders that disagree in each way the check finds.
Result<void> seed_demo_recon(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms);

}  // namespace tovrel::recon

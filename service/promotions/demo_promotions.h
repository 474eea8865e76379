#pragma once
#include <cstdint>

#include "db/db.h"
#include "demo/demo_seed.h"

namespace tovrel::promotions {

// A few coupons and promotions over the demo catalogue, as their reports would bring them, and a
// recent settlement per store whose promotion lines carry some of their ids.
Result<void> seed_demo_promotions(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms);

}  // namespace tovrel::promotions

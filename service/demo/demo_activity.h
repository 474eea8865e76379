#pragma once
// A colleague's work in the demo company, so that a newcomer's message centre holds what a team
// leaves there: a payment request waiting for review and vouchers a colleague posted.
#include <cstdint>

#include "db/db.h"
#include "demo/demo_seed.h"

namespace tovrel::demo {

inline constexpr std::string_view kDemoColleague = "cashier";

// Runs after the payment requests and the books are seeded. The colleague cannot sign in: the
// password is random and never shown, until an administrator gives the account one.
Result<void> seed_demo_colleague_activity(db::Sql& sql, const DemoOrgs& orgs, std::int64_t now_ms);

}  // namespace tovrel::demo

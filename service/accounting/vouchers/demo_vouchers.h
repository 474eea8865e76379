#pragma once
// Demo accounting: both demo organisations get their books, and the demo organisation four months
// of a cross-border seller's vouchers in all four words and every status, ending this month.
#include <cstdint>

#include "date.h"
#include "db/db.h"
#include "demo/demo_seed.h"

namespace tovrel::accounting {

Result<void> seed_demo_accounting(db::Sql& tx, const demo::DemoOrgs& orgs, std::int64_t now_ms);
// The same with a chosen today, for tests.
Result<void> seed_demo_accounting_on(db::Sql& tx, const demo::DemoOrgs& orgs, std::int64_t now_ms, Date today);

}  // namespace tovrel::accounting

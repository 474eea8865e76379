#pragma once
#include <cstdint>

#include "db/db.h"
#include "demo/demo_seed.h"

namespace tovrel::funds {

// Three months of the demo company's receipts: marketplace settlements, collection-platform
// withdrawals and other income in the six payout currencies and yuan, in every status; the
// confirmed ones are booked into the fund journal at their day's rate.
Result<void> seed_demo_receipts(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms);

}  // namespace tovrel::funds

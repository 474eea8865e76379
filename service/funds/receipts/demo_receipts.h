#pragma once
#include <cstdint>

#include "db/db.h"
#include "demo/demo_seed.h"

namespace tovrel::funds {

// How far back the payouts are withdrawn to the bank as receipts: the fund journal's year. Older
// payouts were withdrawn before the journal begins.
inline constexpr int kDemoWithdrawnDays = 364;

// A year of the demo company's receipts: each Amazon payout its WorldFirst wallets received, withdrawn
// to the main bank the same day in the settlement's currency. The last days' are still waiting for
// the bank, a few copies entered twice are voided, and the confirmed ones are booked into the fund
// journal at their day's rate. Runs after the payouts are matched to the settlements.
Result<void> seed_demo_receipts(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms);

}  // namespace tovrel::funds

#pragma once
#include "db/db.h"
#include "demo/demo_seed.h"
#include "http/router.h"

namespace tovrel::rates {

// The exchange-rate calls under "finance/erp/exchangeRate/".
void register_rate_routes(http::Router& router, db::Db& db);

// Two years of daily official rates of the six payout currencies up to today, and a few days on
// which the demo company booked its bank's own rate.
Result<void> seed_demo_rates(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms);

}  // namespace tovrel::rates

#pragma once
#include "db/db.h"
#include "demo/demo_seed.h"
#include "http/router.h"

namespace tovrel::settlement::ledgers {

// The ad-invoice and channel-order calls under "finance/erp/ad-invoice/" and
// "finance/erp/channel-orders/".
void register_ledger_routes(http::Router& router, db::Db& db);

// A few ad invoices and channel orders for the demo company (see demo_ledgers.cpp).
Result<void> seed_demo_ledgers(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms);

}  // namespace tovrel::settlement::ledgers

#pragma once
#include <cstdint>

#include "db/db.h"
#include "demo/demo_seed.h"

namespace tovrel::stock {

// Batches, shipments to FBA, opening stock, Amazon inventory snapshots and a few cost adjustments
// for the demo catalogue, enough for its settlements' sales; a few SKUs left without cost.
Result<void> seed_demo_stock(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms);

}  // namespace tovrel::stock

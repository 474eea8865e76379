#pragma once
#include "db/db.h"
#include "http/router.h"

namespace tovrel::settlement {

// The settlement centre's calls under "finance/erp/settlement…".
void register_settlement_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::settlement

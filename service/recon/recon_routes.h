#pragma once
#include "db/db.h"
#include "http/router.h"

namespace tovrel::recon {

// 1688 reconciliation under "finance/erp/purchaseAlibabaSettlement/…".
void register_recon_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::recon

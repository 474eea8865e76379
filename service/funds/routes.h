#pragma once
#include "db/db.h"
#include "http/router.h"

namespace tovrel::funds {

// The fund journal, fund accounts, payment methods and fee items under "finance/erp/".
void register_funds_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::funds

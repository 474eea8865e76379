#pragma once
#include "db/db.h"
#include "http/router.h"

namespace tovrel::dashboard {

// The business dashboard's overview call, "finance/erp/dashboard/overview".
void register_dashboard_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::dashboard

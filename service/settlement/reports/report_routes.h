#pragma once
#include "db/db.h"
#include "http/router.h"

namespace tovrel::settlement::reports {

// The settlement reports' calls: shipments, deferred transactions, the settlement summary and taxes.
void register_report_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::settlement::reports

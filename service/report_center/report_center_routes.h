#pragma once
#include "db/db.h"
#include "http/router.h"

namespace tovrel::report_center {

// Every call of the report center: custom metrics and custom reports.
void register_report_center_routes(http::Router& router, db::Db& db);

void register_custom_metrics_routes(http::Router& router, db::Db& db);
void register_custom_reports_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::report_center

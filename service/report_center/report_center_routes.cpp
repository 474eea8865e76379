/*
 * Registers both report-center registers, custom metrics first and then custom reports, on one
 * router.
 */
#include "report_center/report_center_routes.h"

namespace tovrel::report_center {

void register_report_center_routes(http::Router& router, db::Db& db) {
  register_custom_metrics_routes(router, db);
  register_custom_reports_routes(router, db);
}

}  // namespace tovrel::report_center

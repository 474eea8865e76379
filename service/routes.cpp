/*
 * Registers every area's routes on one router: the running service and the route listing both call
 * register_all_routes. Each area gets only the parts of AppContext it uses. Auth takes the auth
 * context, users also get the public URL, notifications also get the hub, and every other area
 * gets the database alone.
 */
#include "routes.h"

#include "dashboard/dashboard_routes.h"
#include "masterdata/masterdata_routes.h"
#include "migration/migration_routes.h"
#include "accounting/routes.h"
#include "code/code_routes.h"
#include "funds/routes.h"
#include "notifications/notifications.h"
#include "platform/platform_routes.h"
#include "profit/profit_report_routes.h"
#include "profit/profit_routes.h"
#include "promotions/promotion_routes.h"
#include "stock/stock_routes.h"
#include "rates/rate_routes.h"
#include "recon/recon_routes.h"
#include "report_center/report_center_routes.h"
#include "settlement/settlement_routes.h"
#include "users/user_routes.h"

namespace tovrel::service {

void register_all_routes(http::Router& router, AppContext& app) {
  auth::register_auth_routes(router, app.auth);
  platform::register_platform_routes(router, app.db);
  // Users get public_url, the address the service answers on, alongside the database.
  users::register_user_routes(router, app.db, app.public_url);
  // The hub passed here is the one whose shutdown the service calls on a stop signal.
  notifications::register_notification_routes(router, app.db, app.notifications);
  masterdata::register_masterdata_routes(router, app.db);
  // Business areas, one line each: accounting::register_accounting_routes(router, app.db); …
  accounting::register_accounting_routes(router, app.db);
  migration::register_migration_routes(router, app.db);
  funds::register_funds_routes(router, app.db);
  rates::register_rate_routes(router, app.db);
  settlement::register_settlement_routes(router, app.db);
  recon::register_recon_routes(router, app.db);
  code::register_code_routes(router, app.db);
  dashboard::register_dashboard_routes(router, app.db);
  profit::register_profit_routes(router, app.db);
  // Profit registers two route sets, its own and the profit report's.
  profit::register_profit_report_routes(router, app.db);
  // Adds the custom metrics and custom reports registers.
  report_center::register_report_center_routes(router, app.db);
  promotions::register_promotion_routes(router, app.db);
  stock::register_stock_routes(router, app.db);
}

}  // namespace tovrel::service

/*
 * Registers the whole profit area by passing the same router and database to each of its five
 * registration functions in turn.
 */
#include "profit/profit_routes.h"

namespace tovrel::profit {

void register_profit_routes(http::Router& router, db::Db& db) {
  register_custom_fee_items_routes(router, db);
  register_profit_analysis_routes(router, db);
  register_fee_source_routes(router, db);
  register_brand_analysis_routes(router, db);
  register_convertible_currencies_routes(router, db);
}

}  // namespace tovrel::profit

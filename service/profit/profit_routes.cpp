#include "profit/profit_routes.h"

namespace tovrel::profit {

void register_profit_routes(http::Router& router, db::Db& db) {
  register_custom_fee_items_routes(router, db);
}

}  // namespace tovrel::profit

#pragma once
#include "db/db.h"
#include "http/router.h"

namespace tovrel::stock {

// Inventory cost value, batch cost, cost adjustments, the diagnosis, stock movements and the costing method.
void register_stock_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::stock

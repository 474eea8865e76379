#pragma once
#include "db/db.h"
#include "http/router.h"

namespace tovrel::promotions {

// The performance overview's two lists: coupons and promotions.
void register_promotion_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::promotions

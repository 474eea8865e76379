/*
 * Declares the profit area's single registration entry and the five per-area registration
 * functions it calls, each taking the router to add calls to and the database handed on to them.
 */
#pragma once
#include "db/db.h"
#include "http/router.h"

namespace tovrel::profit {

// Every call of the profit area.
void register_profit_routes(http::Router& router, db::Db& db);

void register_custom_fee_items_routes(http::Router& router, db::Db& db);
void register_profit_analysis_routes(http::Router& router, db::Db& db);
void register_fee_source_routes(http::Router& router, db::Db& db);
void register_brand_analysis_routes(http::Router& router, db::Db& db);
void register_convertible_currencies_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::profit

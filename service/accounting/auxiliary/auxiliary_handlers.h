#pragma once
#include "db/db.h"
#include "http/router.h"

namespace tovrel::accounting {

// Auxiliary types and items: list, detail, create, update, delete and export of each. Their lists
// also feed the type and item pickers.
void register_auxiliary_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::accounting

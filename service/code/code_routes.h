#pragma once
#include "db/db.h"
#include "http/router.h"

namespace tovrel::code {

// The coding engine under "finance/code/": its nine tables, rollback and generation.
void register_code_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::code

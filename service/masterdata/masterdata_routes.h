#pragma once
#include "db/db.h"
#include "http/router.h"

namespace tovrel::masterdata {

// The lists behind the shared pickers and the business-scope tree (the subject and period lists
// are the accounting area's). Read-only here; each list's maintenance comes with its own page.
void register_masterdata_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::masterdata

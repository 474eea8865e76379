#pragma once
#include "db/db.h"
#include "http/router.h"

namespace tovrel::accounting {

// Periods, subjects, vouchers and entries under "finance/accounting/".
void register_accounting_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::accounting

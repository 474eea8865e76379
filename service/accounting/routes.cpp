#include "accounting/routes.h"

#include "accounting/handler_support.h"

namespace tovrel::accounting {

void register_accounting_routes(http::Router& router, db::Db& db) {
  register_period_routes(router, db);
  register_subject_routes(router, db);
  register_voucher_routes(router, db);
  register_ledger_routes(router, db);
  register_report_routes(router, db);
}

}  // namespace tovrel::accounting

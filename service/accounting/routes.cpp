/*
 * Mounts the HTTP routes of every accounting area on one router, each area registering its own
 * paths with the same database handle.
 */
#include "accounting/routes.h"

#include "accounting/auxiliary/auxiliary_handlers.h"
#include "accounting/closing/closing_checklist.h"
#include "accounting/closing/cost_of_goods_voucher.h"
#include "accounting/closing/profit_and_loss_transfer.h"
#include "accounting/closing/revaluation.h"
#include "accounting/handler_support.h"
#include "accounting/vouchers/entry_handlers.h"

namespace tovrel::accounting {

// Periods, subjects, vouchers and entries are registered first, then auxiliary items, ledgers and
// reports, then the month-end steps: revaluation, cost of goods, profit-and-loss transfer and the
// closing checklist.
void register_accounting_routes(http::Router& router, db::Db& db) {
  register_period_routes(router, db);
  register_subject_routes(router, db);
  register_voucher_routes(router, db);
  register_entry_routes(router, db);
  register_auxiliary_routes(router, db);
  register_ledger_routes(router, db);
  register_report_routes(router, db);
  register_revaluation_routes(router, db);
  register_cost_of_goods_routes(router, db);
  register_profit_and_loss_routes(router, db);
  register_closing_checklist_routes(router, db);
}

}  // namespace tovrel::accounting

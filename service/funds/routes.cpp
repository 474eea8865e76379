/*
 * Hooks each group of funds calls onto one router, every group working over the same database:
 * accounts, journal, platforms, payments, receipts, receivables and fund books.
 */
#include "funds/routes.h"

#include "funds/books/fund_books.h"
#include "funds/funds_support.h"

namespace tovrel::funds {

void register_funds_routes(http::Router& router, db::Db& db) {
  register_account_routes(router, db);
  register_journal_routes(router, db);
  register_platform_routes(router, db);
  register_payment_routes(router, db);
  register_receipt_routes(router, db);
  register_receivable_routes(router, db);
  register_fund_book_routes(router, db);
}

}  // namespace tovrel::funds

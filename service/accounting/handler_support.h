#pragma once
// What every accounting handler shares: the clock, opening the books before the first call of an
// organisation, and running a write in one transaction whose refusal reaches the caller intact.
#include <chrono>
#include <cstdint>
#include <functional>

#include "accounting/setup/books.h"
#include "db/db.h"
#include "http/reply.h"
#include "http/router.h"

namespace tovrel::accounting {

inline std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// An accounting handler: the request, the verified caller and the database it works in.
using BooksHandler = std::function<void(const http::Request&, http::Response&, const http::Caller&, db::Db&)>;

// Wraps a handler so that the caller's organisation has its books before the handler reads them.
inline http::Handler with_books(db::Db& db, BooksHandler inner) {
  return [&db, inner = std::move(inner)](const http::Request& req, http::Response& res, const http::Caller& caller) {
    if (auto open = ensure_books(db, caller.org_id, now_ms()); !open) return http::reply_error(res, open.error());
    inner(req, res, caller, db);
  };
}

void register_voucher_routes(http::Router& router, db::Db& db);
void register_period_routes(http::Router& router, db::Db& db);
void register_subject_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::accounting

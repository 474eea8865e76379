#pragma once
// Handlers that work in the service's database, bound to it for the router.
#include <functional>
#include <utility>

#include "db/db.h"
#include "http/router.h"

namespace tovrel::http {

using DbHandler = std::function<void(const Request&, Response&, const Caller&, db::Db&)>;

// The router keeps the handler as long as it serves, and the database outlives the router.
inline Handler with_db(db::Db& db, DbHandler inner) {
  return [&db, inner = std::move(inner)](const Request& req, Response& res, const Caller& caller) { inner(req, res, caller, db); };
}

}  // namespace tovrel::http

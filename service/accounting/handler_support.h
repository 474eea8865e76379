#pragma once
// What every accounting handler shares: the clock, opening the books before the first call of an
// organisation, and running a write in one transaction whose refusal reaches the caller intact.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "accounting/setup/books.h"
#include "clock.h"
#include "db/db.h"
#include "http/body.h"
#include "http/reply.h"
#include "http/router.h"

namespace tovrel::accounting {

// An accounting handler: the request, the verified caller and the database it works in.
using BooksHandler = std::function<void(const http::Request&, http::Response&, const http::Caller&, db::Db&)>;

// Wraps a handler so that the caller's organisation has its books before the handler reads them.
inline http::Handler with_books(db::Db& db, BooksHandler inner) {
  return [&db, inner = std::move(inner)](const http::Request& req, http::Response& res, const http::Caller& caller) {
    if (auto open = ensure_books(db, caller.org_id, now_ms()); !open) return http::reply_error(res, open.error());
    inner(req, res, caller, db);
  };
}

// A save handler: create (POST, answered 201) or update (PUT, answered 200) of one record.
using SaveHandler = void (*)(const http::Request&, http::Response&, const http::Caller&, db::Db&, bool update);
inline void register_save(http::Router& router, const std::string& path, db::Db& db, SaveHandler save) {
  router.post(path, with_books(db, [save](const http::Request& q, http::Response& r, const http::Caller& c, db::Db& d) {
    save(q, r, c, d, false);
  }));
  router.put(path, with_books(db, [save](const http::Request& q, http::Response& r, const http::Caller& c, db::Db& d) {
    save(q, r, c, d, true);
  }));
}

// The usual calls of one kind of record: base + "/list", base + "/{id_name}" (GET, DELETE) and
// POST/PUT base. Register fixed paths under base first: "{id_name}" would take them for ids.
struct RecordRoutes {
  BooksHandler list, detail;
  SaveHandler save;
  BooksHandler remove;
};
inline void register_record_routes(http::Router& router, db::Db& db, const std::string& base, std::string_view id_name,
                                   RecordRoutes calls) {
  const std::string one = base + "/{" + std::string(id_name) + "}";
  router.get(base + "/list", with_books(db, std::move(calls.list)));
  router.get(one, with_books(db, std::move(calls.detail)));
  register_save(router, base, db, calls.save);
  router.del(one, with_books(db, std::move(calls.remove)));
}

// The id in a path segment; nullopt for anything that is not a positive id (answered as not found:
// no record has such an id).
inline std::optional<std::int64_t> path_id(const http::Request& req, std::string_view name) {
  auto id = http::id_from_text(req.param(name), name);
  if (!id || !*id) return std::nullopt;
  return **id;
}

// Runs add in one transaction and answers {"added": n}, the shape of the "set up at once" calls.
inline void reply_added(http::Response& res, db::Db& db, const std::function<Result<int>(db::Sql&)>& add) {
  int added = 0;
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    auto made = add(tx);
    if (!made) return made.error();
    added = *made;
    return {};
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_json(res, 200, {{"added", added}});
}

// The saved record: 201 when created, 200 when updated.
template <class T>
void reply_saved(http::Response& res, const Result<T>& saved, bool update) {
  if (!saved) return http::reply_error(res, saved.error());
  http::reply_json(res, update ? 200 : 201, to_json(*saved));
}

// Records as a JSON array, each by its to_json.
template <class Records>
nlohmann::json to_json_array(const Records& records) {
  auto out = nlohmann::json::array();
  for (const auto& r : records) out.push_back(to_json(r));
  return out;
}

// The record found, as JSON, or 404 with missing (in the caller's language).
template <class T>
void reply_found(http::Response& res, const Result<std::optional<T>>& found, std::string_view missing) {
  if (!found) return http::reply_error(res, found.error());
  if (!*found) return http::reply_error(res, 404, missing);
  http::reply_json(res, 200, to_json(**found));
}

void register_voucher_routes(http::Router& router, db::Db& db);
void register_voucher_currency_routes(http::Router& router, db::Db& db);
void register_period_routes(http::Router& router, db::Db& db);
void register_subject_routes(http::Router& router, db::Db& db);
void register_ledger_routes(http::Router& router, db::Db& db);
void register_report_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::accounting

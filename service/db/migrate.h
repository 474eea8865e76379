#pragma once
#include <span>
#include <string>
#include <string_view>

#include "db/db.h"

namespace tovrel::db {

struct Migration {
  int number = 0;
  std::string_view name;
  std::string_view sql;  // may use the dialect words below
};

// Every migration compiled in, sorted by number (generated from db/migrations/*.sql).
std::span<const Migration> all_migrations();

// Replaces the few words whose spelling differs between backends:
//   {{id}}    an auto-numbered BIGINT primary key
//   {{blob}}  binary data
// and keeps only this dialect's sections: lines after "-- @sqlite" or "-- @postgres" belong to that
// database alone, up to the next such line or "-- @all".
std::string render_for_dialect(std::string_view sql, Dialect dialect);

// Applies, in order and each in its own transaction, every migration the database has not seen.
// Refuses a database that holds a migration this build does not know: it was written by a newer
// service, and running old code against it could lose data. Returns how many were applied.
Result<int> migrate(Db& db, std::span<const Migration> migrations, std::int64_t now_ms) noexcept;

}  // namespace tovrel::db

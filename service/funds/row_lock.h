#pragma once
// Holding the rows a transaction read until it commits. On PostgreSQL at READ COMMITTED a plain
// read lets another writer change the row before ours writes what it decided from it; FOR UPDATE
// makes that writer wait (and a waiting reader see the committed row). SQLite's writer transaction
// already shuts out every other writer, and it has no such clause.
#include <string>
#include <string_view>

#include "db/db.h"

namespace tovrel::funds {

// " FOR UPDATE OF alias" on PostgreSQL (the alias keeps an outer join's other tables unlocked),
// nothing on SQLite. Callers that lock several rows order them by id, so two batches never wait
// for each other crosswise.
inline std::string row_lock(const db::Sql& sql, std::string_view alias) {
  if (sql.dialect() != db::Dialect::postgres) return {};
  return " FOR UPDATE OF " + std::string(alias);
}

}  // namespace tovrel::funds

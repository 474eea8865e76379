#pragma once
// Moving a company's data from the embedded SQLite store to a team's PostgreSQL database. Both are
// at the same schema (every migration of this build run on both) before the copy.
#include <cstdint>
#include <string>
#include <vector>

#include "db/db.h"

namespace tovrel::db {

struct CopiedTable {
  std::string name;
  std::int64_t rows = 0;
};

// Copies every table of source (SQLite) into target in one transaction on the target, parents
// before the tables that refer to them, and moves the target's id counters past the copied ids.
// Refused when the target already holds an organisation: nothing is merged. Afterwards each
// table's rows are counted on both sides and the posted books compared subject by subject; any
// difference is an error naming it.
Result<std::vector<CopiedTable>> copy_sqlite_to(Db& source, Db& target);

}  // namespace tovrel::db

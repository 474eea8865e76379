#pragma once
#include <filesystem>
#include <memory>

#include "db/db.h"

namespace tovrel::db {

// Opens (creating when absent) a SQLite file in WAL mode with a small pool of connections, so
// that readers on several request threads do not queue behind each other.
Result<std::unique_ptr<Db>> open_sqlite(const std::filesystem::path& file, int connections = 8) noexcept;

}  // namespace tovrel::db

#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "db/db.h"

namespace tovrel::db {

// Opens (creating when absent) a SQLite file in WAL mode with a small pool of connections, so
// that readers on several request threads do not queue behind each other. The file is not
// encrypted: tests of SQL alone use it; the service opens its store with open_encrypted_sqlite.
Result<std::unique_ptr<Db>> open_sqlite(const std::filesystem::path& file, int connections = 8) noexcept;

// The same over a file encrypted with hex_key (64 hex digits, see database_key.h). A new file is
// created encrypted; a plain one from an earlier build is encrypted in place first (note is told);
// a file the key does not open is refused with the code "db_key" and left as it was.
Result<std::unique_ptr<Db>> open_encrypted_sqlite(const std::filesystem::path& file, const std::string& hex_key,
                                                  int connections = 8,
                                                  const std::function<void(std::string_view)>& note = {}) noexcept;

}  // namespace tovrel::db

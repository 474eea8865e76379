#pragma once
// The PostgreSQL store behind the same Db/Sql seam as SQLite, for teams that run the service on a
// server (several instances may share one database). Chosen by a postgresql:// URL.
#include <memory>
#include <string>
#include <string_view>

#include "db/db.h"

namespace tovrel::db {

bool is_postgres_url(std::string_view text);

// Connects a pool of `connections` to the database the URL names. The URL may hold a password:
// it is never logged, and refusals name only the host and database.
Result<std::unique_ptr<Db>> open_postgres(const std::string& url, int connections = 8) noexcept;

// "?" placeholders as PostgreSQL's $1, $2 …, leaving quoted texts and identifiers alone.
std::string numbered_placeholders(std::string_view sql);

// The URL with any password replaced by "***", for messages.
std::string redacted_url(std::string_view url);

}  // namespace tovrel::db

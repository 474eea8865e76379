#pragma once
#include "db/db.h"
#include "http/router.h"

namespace tovrel::migration {

// The largest file a migration accepts, and the most rows; the catalogue tells the page both.
inline constexpr std::size_t kMaxFileBytes = 20u * 1024 * 1024;
inline constexpr std::size_t kMaxRows = 50'000;

void register_migration_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::migration

/*
 * Takes PostgreSQL's session advisory lock for start-up on a one-connection pool of its own:
 * acquire first asks for it without blocking, and only when that fails calls on_wait and then
 * blocks until the holder lets go. Advisory locks belong to the session that took them, so the
 * returned object keeps that connection and its destructor unlocks on it.
 */
#include "db/startup_lock.h"

#include "db/postgres_db.h"

namespace tovrel::db {

namespace {
// Any fixed number will do, as long as no other work on the database takes the same one.
constexpr std::int64_t kStartupLockKey = 0x546f7672656c5331;  // "TovrelS1"
}  // namespace

Result<std::unique_ptr<StartupLock>> StartupLock::acquire(const std::string& database_url,
                                                          const std::function<void()>& on_wait) noexcept {
  try {
    auto connection = open_postgres(database_url, 1);
    if (!connection) return connection.error();
    // The CASE turns the boolean into 1 or 0, so the answer reads back through Row::integer.
    auto tried = (*connection)->query_one("SELECT CASE WHEN pg_try_advisory_lock(CAST(? AS BIGINT)) THEN 1 ELSE 0 END", kStartupLockKey);
    if (!tried) return tried.error();
    // No row, or a 0, means another session holds the key.
    if (!*tried || (*tried)->integer(0) != 1) {
      if (on_wait) on_wait();
      auto waited = (*connection)->query("SELECT pg_advisory_lock(CAST(? AS BIGINT))", kStartupLockKey);
      if (!waited) return waited.error();
    }
    return std::unique_ptr<StartupLock>(new StartupLock(std::move(*connection)));
  } catch (const std::exception& e) {
    return make_error("db", std::string("start-up lock: ") + e.what());
  }
}

StartupLock::~StartupLock() {
  if (connection_) (void)connection_->query("SELECT pg_advisory_unlock(CAST(? AS BIGINT))", kStartupLockKey);
}

}  // namespace tovrel::db

#pragma once
// Instances sharing one PostgreSQL database take turns at their start-up work (schema migrations,
// the running version, the demo company): two replicas started together would otherwise both see
// an empty table and both insert the same rows, and the slower one would stop.
#include <functional>
#include <memory>
#include <string>

#include "db/db.h"

namespace tovrel::db {

// Holds PostgreSQL's session advisory lock for start-up on a connection of its own until it is
// destroyed (closing the connection lets the next instance go on). Waits while another instance
// holds it, calling on_wait once first so that a long migration elsewhere does not look like a hang.
class StartupLock {
 public:
  static Result<std::unique_ptr<StartupLock>> acquire(const std::string& database_url,
                                                      const std::function<void()>& on_wait = {}) noexcept;
  ~StartupLock();
  StartupLock(const StartupLock&) = delete;
  StartupLock& operator=(const StartupLock&) = delete;

 private:
  explicit StartupLock(std::unique_ptr<Db> connection) : connection_(std::move(connection)) {}
  std::unique_ptr<Db> connection_;
};

}  // namespace tovrel::db

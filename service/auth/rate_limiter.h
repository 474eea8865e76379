#pragma once
// Counts failed sign-in attempts per key (a user, an address) in a sliding window. Successful
// attempts are not counted, so a busy office behind one address is not slowed by its own work.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "db/db.h"

namespace tovrel::auth {

class FailureCounter {
 public:
  virtual ~FailureCounter() = default;
  // Milliseconds until key may try again; 0 when it may try now.
  virtual std::int64_t wait_ms(const std::string& key, std::int64_t now_ms) = 0;
  virtual void record_failure(const std::string& key, std::int64_t now_ms) = 0;
  virtual void forget(const std::string& key) = 0;
};

// The counts in this process: one service on its own database.
class FailureLimiter final : public FailureCounter {
 public:
  FailureLimiter(int max_failures, std::int64_t window_ms, std::size_t max_keys = 100000)
      : max_failures_(max_failures), window_ms_(window_ms), max_keys_(max_keys) {}

  std::int64_t wait_ms(const std::string& key, std::int64_t now_ms) override;
  void record_failure(const std::string& key, std::int64_t now_ms) override;
  void forget(const std::string& key) override;

 private:
  void prune(std::int64_t now_ms);

  int max_failures_;
  std::int64_t window_ms_;
  std::size_t max_keys_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::deque<std::int64_t>> failures_;
};

// The counts in the database, so that instances sharing one PostgreSQL database share the limits
// (otherwise N instances would allow N times the attempts). Keys are kept as hashes: a mistyped
// user name may be a password. scope tells the limiters apart in the one table.
class SharedFailureLimiter final : public FailureCounter {
 public:
  SharedFailureLimiter(db::Db& db, std::string scope, int max_failures, std::int64_t window_ms)
      : db_(db), scope_(std::move(scope)), max_failures_(max_failures), window_ms_(window_ms) {}

  std::int64_t wait_ms(const std::string& key, std::int64_t now_ms) override;
  void record_failure(const std::string& key, std::int64_t now_ms) override;
  void forget(const std::string& key) override;

 private:
  db::Db& db_;
  std::string scope_;
  int max_failures_;
  std::int64_t window_ms_;
};

}  // namespace tovrel::auth

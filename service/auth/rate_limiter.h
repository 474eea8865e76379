#pragma once
// Counts failed sign-in attempts per key (a user, an address) in a sliding window. Successful
// attempts are not counted, so a busy office behind one address is not slowed by its own work.
// The counts live in this process: several instances over one PostgreSQL each keep their own.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tovrel::auth {

class FailureLimiter {
 public:
  FailureLimiter(int max_failures, std::int64_t window_ms, std::size_t max_keys = 100000)
      : max_failures_(max_failures), window_ms_(window_ms), max_keys_(max_keys) {}

  // Milliseconds until key may try again; 0 when it may try now.
  std::int64_t wait_ms(const std::string& key, std::int64_t now_ms);
  void record_failure(const std::string& key, std::int64_t now_ms);
  void forget(const std::string& key);

 private:
  void prune(std::int64_t now_ms);

  int max_failures_;
  std::int64_t window_ms_;
  std::size_t max_keys_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::deque<std::int64_t>> failures_;
};

}  // namespace tovrel::auth

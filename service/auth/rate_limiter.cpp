#include "auth/rate_limiter.h"

#include "auth/crypto.h"
#include "log.h"

namespace tovrel::auth {

std::int64_t FailureLimiter::wait_ms(const std::string& key, std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  auto it = failures_.find(key);
  if (it == failures_.end()) return 0;
  auto& times = it->second;
  while (!times.empty() && times.front() <= now_ms - window_ms_) times.pop_front();
  if (static_cast<int>(times.size()) < max_failures_) return 0;
  // Allowed again once the oldest failure that still counts leaves the window.
  return times[times.size() - max_failures_] + window_ms_ - now_ms;
}

void FailureLimiter::record_failure(const std::string& key, std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  if (failures_.size() >= max_keys_ && !failures_.contains(key)) {
    prune(now_ms);
    // Still full: someone is spraying names. Each address is limited as well, so dropping this
    // key costs less than letting the table grow without bound.
    if (failures_.size() >= max_keys_) return;
  }
  auto& times = failures_[key];
  times.push_back(now_ms);
  while (static_cast<int>(times.size()) > max_failures_) times.pop_front();
}

void FailureLimiter::forget(const std::string& key) {
  std::lock_guard lock(mutex_);
  failures_.erase(key);
}

void FailureLimiter::prune(std::int64_t now_ms) {
  std::erase_if(failures_, [&](const auto& entry) {
    return entry.second.empty() || entry.second.back() <= now_ms - window_ms_;
  });
}

// A failing store neither locks anyone out nor lets the failure pass silently: the sign-in itself
// reads the same database and fails on its own.
std::int64_t SharedFailureLimiter::wait_ms(const std::string& key, std::int64_t now_ms) {
  auto newest = db_.query(
      "SELECT failed_at FROM sign_in_failures WHERE scope = ? AND key_hash = ? AND failed_at > ?"
      " ORDER BY failed_at DESC LIMIT ?",
      scope_, sha256_hex(key), now_ms - window_ms_, max_failures_);
  if (!newest) {
    service::log_line("sign-in limits: " + newest.error().message);
    return 0;
  }
  if (static_cast<int>(newest->size()) < max_failures_) return 0;
  // Allowed again once the oldest failure that still counts leaves the window.
  return newest->back().integer(0) + window_ms_ - now_ms;
}

void SharedFailureLimiter::record_failure(const std::string& key, std::int64_t now_ms) {
  // Expired rows go as new ones come, so the table holds one window of failures at most.
  auto pruned = db_.execute("DELETE FROM sign_in_failures WHERE failed_at <= ?", now_ms - window_ms_);
  auto added = db_.execute("INSERT INTO sign_in_failures (scope, key_hash, failed_at) VALUES (?, ?, ?)", scope_,
                           sha256_hex(key), now_ms);
  if (!pruned || !added) service::log_line("sign-in limits: " + (!added ? added : pruned).error().message);
}

void SharedFailureLimiter::forget(const std::string& key) {
  auto gone = db_.execute("DELETE FROM sign_in_failures WHERE scope = ? AND key_hash = ?", scope_, sha256_hex(key));
  if (!gone) service::log_line("sign-in limits: " + gone.error().message);
}

}  // namespace tovrel::auth

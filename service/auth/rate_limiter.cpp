#include "auth/rate_limiter.h"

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

}  // namespace tovrel::auth

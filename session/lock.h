#pragma once
// Cross-process writer lock: an exclusive flock(2) on runtime_dir()/tovrel-session.lock. The lock
// belongs to the open file, so two commands in one process exclude each other as two processes
// do, and the kernel drops it when a holder dies; there is no stale-lock recovery to get wrong.
#include <chrono>
#include <optional>

#include "common/result.h"

namespace tovrel::session {

inline constexpr std::chrono::milliseconds kLockTimeout{5000};
inline constexpr std::chrono::milliseconds kLockRetryPause{50};

class SessionLock {
 public:
  // A held lock; or Error{"busy", "session lock busy"} when someone else holds it; or an "io" error
  // when the folder or lock file cannot be made.
  static Result<SessionLock> try_acquire() noexcept;

  SessionLock(SessionLock&& other) noexcept;
  SessionLock& operator=(SessionLock&& other) noexcept;
  SessionLock(const SessionLock&) = delete;
  SessionLock& operator=(const SessionLock&) = delete;
  ~SessionLock();

  // Unlock and close now rather than at scope end; idempotent.
  void release() noexcept;
  bool held() const noexcept { return fd_ >= 0; }

 private:
  explicit SessionLock(int fd) noexcept : fd_(fd) {}
  int fd_ = -1;
};

// Retries every 50 ms until the deadline; I/O failures count as failed attempts, so a runtime folder
// that cannot be created ends the same way as a lock held too long: nothing.
std::optional<SessionLock> acquire_with_timeout(std::chrono::milliseconds timeout) noexcept;

}  // namespace tovrel::session

#include "session/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "session/internal.h"
#include "session/store.h"

namespace tovrel::session {
namespace fs = std::filesystem;

Result<SessionLock> SessionLock::try_acquire() noexcept {
  try {
    const fs::path path = runtime_dir() / kLockFileName;
    if (const fs::path parent = path.parent_path(); !parent.empty()) {
      std::error_code ec;
      fs::create_directories(parent, ec);
      if (ec) return detail::io_error("create folder " + parent.string() + ": " + ec.message());
    }
    // O_CLOEXEC: a child we spawn must not inherit the open file and with it our lock.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return detail::errno_error("open", path.string());
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return make_error("busy", "session lock busy");
    }
    return SessionLock(fd);
  } catch (const std::exception& e) {
    return detail::io_error(e.what());
  }
}

SessionLock::SessionLock(SessionLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

SessionLock& SessionLock::operator=(SessionLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

SessionLock::~SessionLock() { release(); }

void SessionLock::release() noexcept {
  if (fd_ < 0) return;
  (void)::flock(fd_, LOCK_UN);
  (void)::close(fd_);
  fd_ = -1;
}

std::optional<SessionLock> acquire_with_timeout(std::chrono::milliseconds timeout) noexcept {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (auto lock = SessionLock::try_acquire()) return std::move(lock).value();
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kLockRetryPause);
  }
}

}  // namespace tovrel::session

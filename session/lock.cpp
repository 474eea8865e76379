/*
 * Takes the writer lock by opening the lock file inside the trusted runtime folder and placing a
 * non-blocking exclusive flock on it. The open descriptor is the lock: SessionLock owns it, a move
 * hands it over, and release or destruction unlocks and closes it once.
 */
#include "session/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "session/internal.h"
#include "session/private_folder.h"
#include "session/store.h"

namespace tovrel::session {

Result<SessionLock> SessionLock::try_acquire() noexcept {
  try {
    auto folder = detail::PrivateFolder::open(runtime_dir(), true);
    if (!folder) return folder.error();
    // O_CLOEXEC (added by open_file): a child we spawn must not inherit the open file and with it our lock.
    auto opened = folder->open_file(kLockFileName, O_RDWR | O_CREAT, 0600, "open");
    if (!opened) return opened.error();
    const int fd = *opened;
    struct stat st {};
    // The lock file must be a regular file owned by this user; anything else is closed and refused
    // as an io error.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
      ::close(fd);
      return detail::io_error("open " + folder->shown(kLockFileName) + ": not a regular file of this user");
    }
    // Loose permissions are tightened, and a failed fchmod does not prevent locking.
    if ((st.st_mode & 0077) != 0) (void)::fchmod(fd, 0600);
    // LOCK_NB turns contention into an immediate "busy"; waiting is left to acquire_with_timeout.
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
    // Drops any lock this object held before taking over the other's descriptor.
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
    // At least one attempt is made even with a zero timeout; 5000 ms with 50 ms pauses gives
    // roughly a hundred tries.
    if (auto lock = SessionLock::try_acquire()) return std::move(lock).value();
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kLockRetryPause);
  }
}

}  // namespace tovrel::session

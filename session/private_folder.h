#pragma once
// The runtime folder as an open descriptor that every session file is opened relative to. The folder
// may be named by an environment variable, so it is trusted only if this user owns it and nobody else
// may write in it: otherwise another user could plant the session (and with it whose tokens every
// program follows), a link where the next write goes, or a lock that blocks every writer. Files are
// opened with O_NOFOLLOW against the descriptor, never by path, so a folder renamed or replaced after
// the check changes nothing.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "common/result.h"

namespace tovrel::session::detail {

// The session file is a few hundred bytes; anything near this is not one, and a bigger "file" (a
// link to /dev/zero, a planted giant) must not cost the reader memory or time.
inline constexpr std::size_t kMaxSessionFileBytes = 64 * 1024;

class PrivateFolder {
 public:
  // Opens (and with `create`, first makes, mode 0700, missing ancestors included) the folder, and
  // refuses it unless it is a folder owned by this user and not writable by group or others. A
  // named folder left 0755 by an older version is tightened to 0700; an empty name is the working
  // folder, checked but never tightened.
  static Result<PrivateFolder> open(const std::filesystem::path& dir, bool create) noexcept;

  PrivateFolder(PrivateFolder&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }
  PrivateFolder& operator=(PrivateFolder&&) = delete;
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  ~PrivateFolder();

  int fd() const noexcept { return fd_; }
  const std::filesystem::path& path() const noexcept { return path_; }
  std::string shown(const char* name) const;  // the full path of a file, for error texts

  // O_NOFOLLOW|O_CLOEXEC are always added; a descriptor, or an "io" error naming `what`.
  Result<int> open_file(const char* name, int flags, mode_t mode, const char* what) const noexcept;
  // A regular file of at most kMaxSessionFileBytes, read without blocking on a FIFO or a device.
  Result<std::string> read_small_file(const char* name) const noexcept;
  bool exists(const char* name) const noexcept;  // a link counts: it is not followed

 private:
  PrivateFolder(int fd, std::filesystem::path path) noexcept : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::filesystem::path path_;
};

// `bytes` random bytes from the kernel as lower-case hex (never predictable by another process).
std::string random_hex(std::size_t bytes);

// The folder part of a file path; empty (the working folder) for a bare file name.
std::filesystem::path folder_of(const std::filesystem::path& file);

}  // namespace tovrel::session::detail

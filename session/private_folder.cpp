#include "session/private_folder.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "session/internal.h"

namespace tovrel::session::detail {
namespace fs = std::filesystem;

namespace {

// Missing ancestors are made private too: a folder we create is never one another user can write in.
Result<void> make_folders(const fs::path& dir) {
  fs::path prefix;
  for (const auto& part : dir) {
    prefix /= part;
    if (part == prefix.root_path() || part.empty()) continue;
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
      return io_error("create folder " + dir.string() + ": " + std::strerror(errno));
  }
  return {};
}

}  // namespace

std::string random_hex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  std::size_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::getrandom(raw.data() + done, bytes - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    done += static_cast<std::size_t>(n);
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : raw) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

fs::path folder_of(const fs::path& file) { return file.parent_path(); }

Result<PrivateFolder> PrivateFolder::open(const fs::path& dir_in, bool create) noexcept {
  try {
    const fs::path dir = dir_in.empty() ? fs::path(".") : dir_in;
    if (create) {
      if (auto made = make_folders(dir); !made) return made.error();
    }
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      // A file where the folder should be cannot be made into one; say so as a creation failure.
      if (create && errno == ENOTDIR) return io_error("create folder " + dir.string() + ": " + std::strerror(errno));
      return errno_error("open folder", dir.string());
    }
    PrivateFolder folder(fd, dir);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno_error("open folder", dir.string());
    if (st.st_uid != ::geteuid())
      return io_error("runtime folder " + dir.string() + " is not owned by this user (owner uid " + std::to_string(st.st_uid) + ")");
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
      return io_error("runtime folder " + dir.string() + " may be written by other users (mode " +
                      std::to_string((st.st_mode >> 6) & 7) + std::to_string((st.st_mode >> 3) & 7) +
                      std::to_string(st.st_mode & 7) + ")");
    // Tokens live here: other users have no business listing it either. The working folder (an empty
    // name) is the user's own business, as it always was.
    if (!dir_in.empty() && (st.st_mode & 0077) != 0) (void)::fchmod(fd, 0700);
    return folder;
  } catch (const std::exception& e) {
    return io_error(e.what());
  }
}

PrivateFolder::~PrivateFolder() {
  if (fd_ >= 0) ::close(fd_);
}

std::string PrivateFolder::shown(const char* name) const { return (path_ / name).string(); }

Result<int> PrivateFolder::open_file(const char* name, int flags, mode_t mode, const char* what) const noexcept {
  try {
    const int fd = ::openat(fd_, name, flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return errno_error(what, shown(name));
    return fd;
  } catch (const std::exception& e) {
    return io_error(e.what());
  }
}

Result<std::string> PrivateFolder::read_small_file(const char* name) const noexcept {
  try {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer that never comes.
    auto opened = open_file(name, O_RDONLY | O_NONBLOCK, 0, "open");
    if (!opened) return opened.error();
    const int fd = *opened;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      const int err = errno;
      ::close(fd);
      return errno_error("read", shown(name), err);
    }
    if (!S_ISREG(st.st_mode)) {
      ::close(fd);
      return io_error("read " + shown(name) + ": not a regular file");
    }
    const std::string too_large = "read " + shown(name) + ": larger than " + std::to_string(kMaxSessionFileBytes / 1024) + " KiB";
    if (st.st_size > static_cast<off_t>(kMaxSessionFileBytes)) {
      ::close(fd);
      return io_error(too_large);
    }
    // The size may change between fstat and read (a writer appending in place): read one byte past
    // the cap so a file that grew is refused rather than cut.
    std::string text(kMaxSessionFileBytes + 1, '\0');
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        const int err = errno;
        ::close(fd);
        return errno_error("read", shown(name), err);
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (done > kMaxSessionFileBytes) return io_error(too_large);
    text.resize(done);
    return text;
  } catch (const std::exception& e) {
    return io_error(e.what());
  }
}

bool PrivateFolder::exists(const char* name) const noexcept {
  struct stat st {};
  return ::fstatat(fd_, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace tovrel::session::detail

/*
 * Loads the token signing secret from a file, creating it on first start. When the file is
 * missing, create_secret writes a fresh random hex secret and that value is returned directly. If
 * another process created the file in the meantime, the "retry" error sends control back to read
 * that process's file. Existing or raced files pass a permission check, a read, trimming of
 * trailing line ends and a minimum length check, and any exception becomes an "io" error to honour
 * noexcept.
 */
#include "auth/token_secret.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "auth/crypto.h"

namespace tovrel::auth {

namespace {

// Only trailing newline, carriage return and space are removed, so a file saved with "\r\n" yields
// the same secret; leading whitespace is kept.
std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

Result<std::string> create_secret(const std::filesystem::path& file) {
  // random_hex(n) yields 2n hex digits, so this is 96 characters, well above kMinSecretLength.
  const std::string secret = random_hex(48);
  // O_EXCL: two services starting on one data folder must not both write a secret.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Reported as "retry" rather than failure so the caller can read the secret the other process
    // wrote.
    if (errno == EEXIST) return make_error("retry", "secret appeared meanwhile");
    return make_error("io", "cannot create token secret " + file.string() + ": " + std::strerror(errno));
  }
  const std::string line = secret + "\n";
  bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  // fsync runs even after a short write, and ok stays false if either step failed.
  ok = ::fsync(fd) == 0 && ok;
  ::close(fd);
  if (!ok) {
    // Removing the partial file lets a later start generate a new secret instead of reading a
    // truncated one; this remove throws on error, which the caller's catch turns into "io".
    std::filesystem::remove(file);
    return make_error("io", "cannot write token secret " + file.string());
  }
  return secret;
}

}  // namespace

Result<std::string> load_or_create_token_secret(const std::filesystem::path& file) noexcept {
  try {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
      if (errno != ENOENT) return make_error("io", "cannot read token secret " + file.string() + ": " + std::strerror(errno));
      auto made = create_secret(file);
      if (made || made.error().code != "retry") return made;
      if (::stat(file.c_str(), &info) != 0) return make_error("io", "cannot read token secret " + file.string());
    }
    // Any group or other permission bit refuses the file: 0640 has 040 set and fails, 0600 passes.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
      return make_error("io", "token secret " + file.string() + " is readable by others; run chmod 600 on it");
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) return make_error("io", "cannot read token secret " + file.string());
    std::string secret = trimmed(text.str());
    // The length is measured after trimming, so a newline does not count toward it.
    if (secret.size() < kMinSecretLength)
      return make_error("invalid", "token secret in " + file.string() + " is shorter than " +
                                       std::to_string(kMinSecretLength) + " characters");
    return secret;
  } catch (const std::exception& e) {
    return make_error("io", e.what());
  }
}

}  // namespace tovrel::auth

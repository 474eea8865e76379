/*
 * Reads, writes and removes the shared session file and converts it between a Session and its JSON
 * text. Every file operation first opens the file's folder as a detail::PrivateFolder and then
 * works on names relative to that descriptor. write_to reads the stored session and applies
 * is_fresh before it writes anything. It then fills a newly named temporary file and renames it
 * over the target. Failures come back as Result errors, and exceptions from JSON or path code are
 * caught and turned into "io" errors so that the noexcept functions never terminate.
 */
#include "session/store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

#include "session/internal.h"
#include "session/private_folder.h"

namespace tovrel::session {
namespace fs = std::filesystem;
using detail::errno_error;
using detail::io_error;
using ordered_json = nlohmann::ordered_json;

namespace {

// Uses $HOME when it is set and non-empty, then the password entry of the real user id, and "." as
// a last resort, so the result is never empty.
fs::path home_dir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  // sysconf returns -1 when the system sets no limit, and a 16384-byte buffer is used in that
  // case.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r can return 0 with `found` left null when the user has no entry, so both are
  // checked, and an empty home field counts as missing.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir)
    return found->pw_dir;
  return ".";
}

Error missing_field(const char* key) { return io_error(std::string("missing field `") + key + "`"); }
Error invalid_type(const char* key, const char* expected) {
  return io_error(std::string("invalid type for `") + key + "`: expected " + expected);
}

// An absent key is "missing field"; a key that is present but is not a string, including null, is
// "invalid type".
Result<std::string> required_string(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return missing_field(key);
  if (!it->is_string()) return invalid_type(key, "a string");
  return it->get<std::string>();
}

// Which values count as an i64 is decided by detail::as_i64, and any value it rejects is reported
// here as an invalid type.
Result<std::int64_t> required_i64(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return missing_field(key);
  auto value = detail::as_i64(*it);
  if (!value) return invalid_type(key, "i64");
  return *value;
}

// Optional strings may also be written as null by other programs; both mean "none".
Result<std::optional<std::string>> optional_string(const nlohmann::json& object, const char* key) {
  // A number or an object under the key is still an error; only absence or null mean "none".
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return invalid_type(key, "a string");
  return std::optional<std::string>{it->get<std::string>()};
}

// write may accept only part of the buffer, so the loop resumes at `done`. EINTR retries the call.
// A zero return is an error, because retrying it could loop forever.
Result<void> write_all(int fd, const std::string& text, const fs::path& path) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_error("write", path.string());
    }
    if (n == 0) return io_error("write " + path.string() + ": failed to write whole buffer");
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// A different user key always counts as fresh, so switching accounts is never blocked by an older
// expiry. With the stored expiry at 1000: the same tokens at 1000 are fresh (a re-save), new
// tokens at 1000 are not, and new tokens at 1001 are.
bool is_fresh(const Session& stored, const Session& incoming) {
  if (user_key_of(stored) != user_key_of(incoming)) return true;
  const bool same_tokens =
      stored.access_token == incoming.access_token && stored.refresh_token == incoming.refresh_token;
  // Same tokens with the same expiry is a plain re-save and may go through; new tokens must prove
  // they are newer, or a slow renewal could replace a faster one that already superseded it.
  return same_tokens ? incoming.expires_at >= stored.expires_at : incoming.expires_at > stored.expires_at;
}

}  // namespace

// If the variable is set but empty, the result is an empty path, which PrivateFolder treats as the
// working folder. The catch covers allocation failures while the path is built.
fs::path runtime_dir() noexcept {
  try {
    if (const char* dir = std::getenv(kRuntimeDirEnv)) return fs::path(dir);
    return home_dir() / ".tovrel" / "runtime";
  } catch (...) {
    return fs::path(".tovrel/runtime");
  }
}

// Each call asks runtime_dir again, so a change to the environment variable between calls takes
// effect.
fs::path session_file_path() noexcept { return runtime_dir() / kSessionFileName; }
fs::path logout_marker_path() noexcept { return runtime_dir() / kLogoutMarkerName; }
fs::path audit_log_path() noexcept { return runtime_dir() / kAuditLogName; }

// For example, userKey "u1:org9" gives "u1:org9"; no userKey with orgId "org9" gives ":org9"; an
// empty string counts as absent.
std::string user_key_of(const Session& session) noexcept {
  if (session.user_key && !session.user_key->empty()) return *session.user_key;
  if (session.org_id && !session.org_id->empty()) return ":" + *session.org_id;
  return "__legacy__";
}

std::int64_t now_ms() noexcept {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

// ordered_json keeps keys in insertion order, so the statements below fix the key order of the
// file. dump throws on strings that are not valid UTF-8, and the catch turns that into an error.
Result<std::string> serialize(const Session& s) noexcept {
  try {
    ordered_json j;
    j["version"] = s.version;
    j["accessToken"] = s.access_token;
    j["refreshToken"] = s.refresh_token;
    if (s.id_token) j["idToken"] = *s.id_token;
    j["expiresAt"] = s.expires_at;
    if (s.org_id) j["orgId"] = *s.org_id;
    if (s.user_key) j["userKey"] = *s.user_key;
    j["scopes"] = s.scopes;
    j["updatedAt"] = s.updated_at;
    j["updatedBy"] = s.updated_by;
    return j.dump(2);
  } catch (const std::exception& e) {
    return io_error(e.what());
  }
}

// Fields are checked in file order and the first problem is returned. Keys this code does not know
// are ignored. Syntax errors throw and become "io" errors.
Result<Session> parse(const std::string& text) noexcept {
  try {
    const auto j = nlohmann::json::parse(text);
    if (!j.is_object()) return io_error("invalid type: expected a session object");
    Session s;

    auto version = j.find("version");
    if (version == j.end()) return missing_field("version");
    // Negative numbers, fractions and values above 4294967295 are all rejected as "u32".
    if (!version->is_number_unsigned() || version->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
      return invalid_type("version", "u32");
    s.version = static_cast<std::uint32_t>(version->get<std::uint64_t>());

    auto access = required_string(j, "accessToken");
    if (!access) return access.error();
    s.access_token = std::move(*access);
    auto refresh = required_string(j, "refreshToken");
    if (!refresh) return refresh.error();
    s.refresh_token = std::move(*refresh);
    auto id_token = optional_string(j, "idToken");
    if (!id_token) return id_token.error();
    s.id_token = std::move(*id_token);
    auto expires = required_i64(j, "expiresAt");
    if (!expires) return expires.error();
    s.expires_at = *expires;
    auto org = optional_string(j, "orgId");
    if (!org) return org.error();
    s.org_id = std::move(*org);
    auto user = optional_string(j, "userKey");
    if (!user) return user.error();
    s.user_key = std::move(*user);

    // scopes may be missing, and then the vector stays empty; a null value is rejected because it
    // is not an array.
    if (auto scopes = j.find("scopes"); scopes != j.end()) {
      if (!scopes->is_array()) return invalid_type("scopes", "an array of strings");
      for (const auto& scope : *scopes) {
        if (!scope.is_string()) return invalid_type("scopes", "an array of strings");
        s.scopes.push_back(scope.get<std::string>());
      }
    }

    auto updated_at = required_i64(j, "updatedAt");
    if (!updated_at) return updated_at.error();
    s.updated_at = *updated_at;
    auto updated_by = required_string(j, "updatedBy");
    if (!updated_by) return updated_by.error();
    s.updated_by = std::move(*updated_by);
    return s;
  } catch (const std::exception& e) {
    return io_error(e.what());
  }
}

Result<Session> read_from(const fs::path& path) noexcept {
  try {
    // The folder is not created for a read, so a missing folder is an error. The file itself is
    // read with the bounded, non-following read of PrivateFolder.
    auto folder = detail::PrivateFolder::open(detail::folder_of(path), false);
    if (!folder) return folder.error();
    auto text = folder->read_small_file(path.filename().c_str());
    if (!text) return text.error();
    return parse(*text);
  } catch (const std::exception& e) {
    return io_error(e.what());
  }
}

Result<void> write_to(const fs::path& path, const Session& session) noexcept {
  try {
    // With create set, a missing folder and its ancestors are made with mode 0700 before the
    // ownership check.
    auto folder = detail::PrivateFolder::open(detail::folder_of(path), true);
    if (!folder) return folder.error();
    const std::string name = path.filename().string();

    // An unreadable or malformed stored file disables the comparison and the write goes ahead. A
    // skipped write returns success.
    if (auto stored = read_from(path); stored && !is_fresh(*stored, session)) return {};

    auto text = serialize(session);
    if (!text) return text.error();
    // Readers refuse a bigger file; writing one would sign every program out.
    if (text->size() > detail::kMaxSessionFileBytes)
      return io_error("write " + path.string() + ": the session is larger than " +
                      std::to_string(detail::kMaxSessionFileBytes / 1024) + " KiB");

    // A fresh name each time, created exclusively: a leftover or planted file of the same name is
    // never written through, and O_NOFOLLOW keeps a link from taking the tokens elsewhere.
    std::string temp;
    int fd = -1;
    // EEXIST retries with a new random name, nine tries in all (attempt 0 through 8). Any other
    // error stops at once. For "tovrel-session.json" a name looks like
    // "tovrel-session.tmp.<pid>.<16 hex digits>".
    for (int attempt = 0; fd < 0; ++attempt) {
      temp = fs::path(name).replace_extension("tmp." + std::to_string(::getpid()) + "." + detail::random_hex(8)).string();
      fd = ::openat(folder->fd(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0 && (errno != EEXIST || attempt >= 8)) return errno_error("open", folder->shown(temp.c_str()));
    }
    // Removing the temporary file on every failure path keeps partial files from piling up; its
    // own result is ignored so that the first error is the one reported.
    auto discard = [&] { (void)::unlinkat(folder->fd(), temp.c_str(), 0); };
    if (auto written = write_all(fd, *text, folder->path() / temp); !written) {
      ::close(fd);
      discard();
      return written.error();
    }
    if (::close(fd) != 0) {
      // errno is saved before discard because unlinkat may overwrite it.
      const int err = errno;
      discard();
      return errno_error("close", folder->shown(temp.c_str()), err);
    }
    // The rename is the commit point: a reader opens either the old inode or the new one.
    if (::renameat(folder->fd(), temp.c_str(), folder->fd(), name.c_str()) != 0) {
      // Saved for the same reason; the target is left as it was and only the temporary file goes.
      const int err = errno;
      discard();
      return io_error("rename " + folder->shown(temp.c_str()) + " to " + path.string() + ": " + std::strerror(err));
    }
    return {};
  } catch (const std::exception& e) {
    return io_error(e.what());
  }
}

Result<void> clear_at(const fs::path& path) noexcept {
  auto folder = detail::PrivateFolder::open(detail::folder_of(path), false);
  if (!folder) {
    // Nothing to remove where there is no folder; a folder we refuse is never touched.
    struct stat st {};
    const fs::path dir = detail::folder_of(path);
    // A failure to open is forgiven only when the folder does not exist. An empty folder path is
    // checked as ".".
    if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0 && errno == ENOENT) return {};
    return folder.error();
  }
  // ENOENT counts as success, so clearing twice, or clearing with no session, is not an error.
  if (::unlinkat(folder->fd(), path.filename().c_str(), 0) != 0 && errno != ENOENT)
    return errno_error("remove", path.string());
  return {};
}

Result<void> write_unlocked(const Session& session) noexcept { return write_to(session_file_path(), session); }

// Every error, from a refused folder to a parse failure, becomes nullopt.
std::optional<Session> read() noexcept {
  auto session = read_from(session_file_path());
  if (!session) return std::nullopt;
  return std::move(session).value();
}

Result<void> clear() noexcept { return clear_at(session_file_path()); }

}  // namespace tovrel::session

/*
 * Implements the session commands on top of the store, lock and private-folder helpers.
 * parse_write_args turns the interface's JSON into WriteSessionArgs. write_session_credential and
 * clear_session_credential refuse an untrusted runtime folder, take the cross-process lock, and
 * then change the session file and the logout marker beside it. read_session_credential takes no
 * lock and reports the stored session, or the signed-out view when only the marker exists, or
 * null. The marker is state shared across commands: clearing writes it, a successful write removes
 * it, and a guard expecting no session is refused while it exists.
 */
#include "session/ipc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "session/internal.h"
#include "session/private_folder.h"
#include "session/lock.h"

namespace tovrel::session {
namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

namespace detail {

std::string executable_name() noexcept {
  try {
    std::array<char, 4096> buffer{};
    // readlink neither NUL-terminates nor reports truncation, so a result that fills the whole
    // buffer may be cut and is treated as unknown, as are a failed or empty read.
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return "unknown";
    const std::string name = fs::path(std::string(buffer.data(), static_cast<std::size_t>(n))).filename().string();
    return name.empty() ? "unknown" : name;
  } catch (...) {
    // Allocation failures while building the path end here, which keeps the noexcept promise.
    return "unknown";
  }
}

}  // namespace detail

namespace {

constexpr const char* kWriteCommand = "write_session_credential";

// Every argument error names the key and the command; nested keys arrive already prefixed, e.g.
// "expectedSession.userKey".
Error invalid_arg(const std::string& key, const std::string& reason) {
  return make_error("invalid", "invalid args `" + key + "` for command `" + kWriteCommand + "`: " + reason);
}

// A null value counts as the wrong type ("expected string"), not as a missing key.
Result<std::string> required_string(const json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end()) return invalid_arg(key, "missing required key");
  if (!it->is_string()) return invalid_arg(key, "expected string");
  return it->get<std::string>();
}

// Absent and null both give an empty optional; shown_as is the key as the error prints it, which
// differs from key only for fields inside expectedSession.
Result<std::optional<std::string>> nullable_string(const json& object, const std::string& key,
                                                   const std::string& shown_as) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return invalid_arg(shown_as, "expected string or null");
  return std::optional<std::string>{it->get<std::string>()};
}

// A missing or null expectedSession means the write is unguarded; an object gives a guard whose
// absent fields stay empty, so {} parses to a guard that expects no session.
Result<std::optional<SessionWriteGuard>> parse_guard(const json& args) {
  auto it = args.find("expectedSession");
  if (it == args.end() || it->is_null()) return std::optional<SessionWriteGuard>{};
  if (!it->is_object()) return invalid_arg("expectedSession", "expected object or null");
  SessionWriteGuard guard;
  // Each pair binds a JSON key to the guard member it fills, so the three string fields share one
  // null-or-string check.
  for (auto [key, field] : {std::pair{"accessToken", &guard.access_token}, std::pair{"refreshToken", &guard.refresh_token},
                            std::pair{"userKey", &guard.user_key}}) {
    auto value = nullable_string(*it, key, std::string("expectedSession.") + key);
    if (!value) return value.error();
    *field = std::move(*value);
  }
  // updatedAt goes through as_i64, so 1.5, or an unsigned value above the i64 range such as 2^63,
  // is refused rather than rounded or wrapped.
  if (auto at = it->find("updatedAt"); at != it->end() && !at->is_null()) {
    auto value = detail::as_i64(*at);
    if (!value) return invalid_arg("expectedSession.updatedAt", "expected i64 or null");
    guard.updated_at = *value;
  }
  return std::optional<SessionWriteGuard>{guard};
}

// A folder we refuse stays refused: waiting five seconds for its lock would only end in "session
// lock busy" and hide the reason, so the commands say it at once.
Result<void> check_runtime_folder() {
  // Opened with create=true, so a missing runtime folder is made here. Ownership and permission
  // refusals come back as "io" errors with the interface's prefix before any wait for the lock.
  if (auto folder = detail::PrivateFolder::open(runtime_dir(), true); !folder)
    return make_error("io", kIoPrefix + folder.error().message);
  return {};
}

// The marker counts only inside a folder we trust, like the session file itself.
bool logout_marker_exists() {
  // Opened with create=false, so a missing or refused folder reads as no marker rather than as an
  // error.
  auto folder = detail::PrivateFolder::open(runtime_dir(), false);
  return folder && folder->exists(kLogoutMarkerName);
}

// Decided under the lock, against the file as it is now.
bool guard_allows(const SessionWriteGuard& guard, const std::optional<Session>& current) {
  // With no stored session, only a guard with all four fields empty passes, and only while no
  // sign-out marker exists. A renewal that expects no session is therefore refused after an
  // explicit sign-out. With a stored session, every one of the four fields must match.
  if (!current) return guard.expects_no_session() && !logout_marker_exists();
  return guard.access_token == current->access_token && guard.refresh_token == current->refresh_token &&
         guard.user_key == user_key_of(*current) && guard.updated_at == current->updated_at;
}

Result<void> write_logout_marker(std::int64_t at) {
  const fs::path path = logout_marker_path();
  auto folder = detail::PrivateFolder::open(runtime_dir(), true);
  if (!folder) return folder.error();
  // O_TRUNC replaces any earlier marker, so the file holds only the latest sign-out time as
  // decimal milliseconds.
  auto opened = folder->open_file(kLogoutMarkerName, O_WRONLY | O_CREAT | O_TRUNC, 0600, "write");
  if (!opened) return opened.error();
  const int fd = *opened;
  const std::string text = std::to_string(at);
  std::size_t done = 0;
  // write may accept fewer bytes than asked. The loop resumes from done and retries EINTR, and it
  // treats a zero-byte write as EIO so it cannot spin.
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      return detail::errno_error("write", path.string(), err);
    }
    done += static_cast<std::size_t>(n);
  }
  // close can report a deferred write error, so its failure also fails the marker.
  if (::close(fd) != 0) return detail::errno_error("write", path.string());
  return {};
}

// Returns nothing: a missing folder, an unopenable log or a failed write leaves no line and does
// not undo the sign-out that already happened.
void append_audit_line() {
  ordered_json line;
  line["at"] = now_ms();
  line["event"] = "explicit_logout";
  line["pid"] = static_cast<std::int64_t>(::getpid());
  line["process"] = detail::executable_name();
  // One write(2) with O_APPEND, so lines from programs signing out at once never interleave.
  const std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  // Opened with create=false: clear_session_credential has already made the folder before calling
  // this.
  auto folder = detail::PrivateFolder::open(runtime_dir(), false);
  if (!folder) return;
  auto opened = folder->open_file(kAuditLogName, O_WRONLY | O_APPEND | O_CREAT, 0600, "open");
  if (!opened) return;
  const int fd = *opened;
  ssize_t n;
  do n = ::write(fd, text.data(), text.size());
  while (n < 0 && errno == EINTR);
  ::close(fd);
}

// An empty optional becomes JSON null, not an empty string.
ordered_json nullable(const std::optional<std::string>& value) { return value ? ordered_json(*value) : ordered_json(); }

}  // namespace

Result<WriteSessionArgs> parse_write_args(const json& args) noexcept {
  try {
    // Anything other than an object or null is refused outright. Null is read as an empty object,
    // so a call with no arguments reports the first missing key, accessToken.
    if (!args.is_object() && !args.is_null())
      return make_error("invalid", std::string("invalid args for command `") + kWriteCommand + "`: expected an object");
    static const json kNoArgs = json::object();
    const json& object = args.is_null() ? kNoArgs : args;
    WriteSessionArgs out;

    auto access = required_string(object, "accessToken");
    if (!access) return access.error();
    out.access_token = std::move(*access);
    auto refresh = required_string(object, "refreshToken");
    if (!refresh) return refresh.error();
    out.refresh_token = std::move(*refresh);
    auto id_token = nullable_string(object, "idToken", "idToken");
    if (!id_token) return id_token.error();
    out.id_token = std::move(*id_token);

    // expiresAt is required and may not be null: as_i64 of null yields nothing, so null reports
    // "expected i64".
    auto expires = object.find("expiresAt");
    if (expires == object.end()) return invalid_arg("expiresAt", "missing required key");
    auto expires_value = detail::as_i64(*expires);
    if (!expires_value) return invalid_arg("expiresAt", "expected i64");
    out.expires_at = *expires_value;

    auto org = nullable_string(object, "orgId", "orgId");
    if (!org) return org.error();
    out.org_id = std::move(*org);
    auto user = nullable_string(object, "userKey", "userKey");
    if (!user) return user.error();
    out.user_key = std::move(*user);

    // A single non-string element refuses the whole array; an empty array is accepted.
    auto scopes = object.find("scopes");
    if (scopes == object.end()) return invalid_arg("scopes", "missing required key");
    if (!scopes->is_array()) return invalid_arg("scopes", "expected array of strings");
    for (const auto& scope : *scopes) {
      if (!scope.is_string()) return invalid_arg("scopes", "expected array of strings");
      out.scopes.push_back(scope.get<std::string>());
    }

    auto updated_by = required_string(object, "updatedBy");
    if (!updated_by) return updated_by.error();
    out.updated_by = std::move(*updated_by);

    auto guard = parse_guard(object);
    if (!guard) return guard.error();
    out.expected_session = std::move(*guard);
    return out;
  } catch (const std::exception& e) {
    // Exceptions from the JSON library or from allocation are reported as "invalid" instead of
    // escaping the noexcept function.
    return make_error("invalid", std::string("invalid args for command `") + kWriteCommand + "`: " + e.what());
  }
}

// Keys are set in contract order, which ordered_json keeps when dumped; userKey comes from
// user_key_of rather than straight from the stored optional field.
ordered_json session_read_view(const Session& s) {
  ordered_json view;
  view["loggedOut"] = false;
  view["accessToken"] = s.access_token;
  view["refreshToken"] = s.refresh_token;
  view["idToken"] = nullable(s.id_token);
  view["expiresAt"] = s.expires_at;
  view["orgId"] = nullable(s.org_id);
  view["userKey"] = user_key_of(s);
  view["scopes"] = s.scopes;
  view["updatedBy"] = s.updated_by;
  view["updatedAt"] = s.updated_at;
  return view;
}

// Same keys in the same order as session_read_view, with loggedOut true and empty or zero
// placeholders, so the interface reads one shape for both.
ordered_json signed_out_view() {
  ordered_json view;
  view["loggedOut"] = true;
  view["accessToken"] = "";
  view["refreshToken"] = "";
  view["idToken"] = nullptr;
  view["expiresAt"] = 0;
  view["orgId"] = nullptr;
  view["userKey"] = "";
  view["scopes"] = ordered_json::array();
  view["updatedBy"] = "logout";
  view["updatedAt"] = 0;
  return view;
}

ordered_json read_session_credential() noexcept {
  try {
    // A stored session wins over the marker, even when both exist; any exception from reading or
    // from building the view becomes null.
    if (auto session = read()) return session_read_view(*session);
    if (logout_marker_exists()) return signed_out_view();
    return nullptr;
  } catch (...) {
    return nullptr;
  }
}

Result<void> write_session_credential(const WriteSessionArgs& args) noexcept {
  try {
    Session session;
    session.version = 1;
    session.access_token = args.access_token;
    session.refresh_token = args.refresh_token;
    session.id_token = args.id_token;
    session.expires_at = args.expires_at;
    session.org_id = args.org_id;
    session.user_key = args.user_key;
    session.scopes = args.scopes;
    // updatedAt comes from this process's clock, never from the caller.
    session.updated_at = now_ms();
    session.updated_by = args.updated_by;

    // The order matters. The folder check fails fast with its real reason, then the lock is
    // awaited, and then the guard is checked against a fresh read made while holding the lock. Two
    // writers guarding on the same session therefore cannot both pass.
    if (auto refused = check_runtime_folder(); !refused) return refused.error();
    auto lock = acquire_with_timeout(kLockTimeout);
    if (!lock) return make_error("busy", kLockBusyText);

    // Each early return from here on still unlocks through SessionLock's destructor.
    if (args.expected_session && !guard_allows(*args.expected_session, read()))
      return make_error("changed", kSessionChangedText);

    if (auto written = write_unlocked(session); !written)
      return make_error("io", kIoPrefix + written.error().message);
    // Any successful write ends the signed-out state, even one the freshness rule skipped.
    if (auto folder = detail::PrivateFolder::open(runtime_dir(), false)) (void)::unlinkat(folder->fd(), kLogoutMarkerName, 0);
    lock->release();
    return {};
  } catch (const std::exception& e) {
    return make_error("io", kIoPrefix + std::string(e.what()));
  }
}

Result<void> clear_session_credential() noexcept {
  try {
    if (auto refused = check_runtime_folder(); !refused) return refused.error();
    auto lock = acquire_with_timeout(kLockTimeout);
    if (!lock) return make_error("busy", kLockBusyText);
    // The marker goes first: if removing the file then fails, readers still learn of the sign-out.
    if (auto marked = write_logout_marker(now_ms()); !marked) return marked.error();
    // If removing the file fails, the marker stays written and the error is returned without an
    // audit line.
    if (auto cleared = clear(); !cleared) return make_error("io", kIoPrefix + cleared.error().message);
    append_audit_line();
    lock->release();
    return {};
  } catch (const std::exception& e) {
    return make_error("io", kIoPrefix + std::string(e.what()));
  }
}

// For example, previous for user A and next for user B, or either side absent, gives {next's key
// or none, identity_changed true}. The same user with a new access token gives {key, false}. The
// same user with equal tokens, expiry, org and scopes gives nullopt.
std::optional<SessionChange> session_change(const std::optional<Session>& previous,
                                            const std::optional<Session>& next) noexcept {
  try {
    if (!previous && !next) return std::nullopt;
    const std::optional<std::string> next_key = next ? std::optional<std::string>{user_key_of(*next)} : std::nullopt;
    if (!previous || !next || user_key_of(*previous) != *next_key) return SessionChange{next_key, true};
    const Session& a = *previous;
    const Session& b = *next;
    const bool differs = a.access_token != b.access_token || a.refresh_token != b.refresh_token ||
                         a.id_token != b.id_token || a.expires_at != b.expires_at || a.org_id != b.org_id ||
                         a.scopes != b.scopes;
    if (!differs) return std::nullopt;
    return SessionChange{next_key, false};
  } catch (...) {
    // Any exception, for instance from comparing or copying strings, reads as no change.
    return std::nullopt;
  }
}

}  // namespace tovrel::session

#pragma once
// The shared session file: the one record that every desktop program of this user reads, and that
// writers replace atomically under the session lock (lock.h). Nothing here locks.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace tovrel::session {

inline constexpr const char* kRuntimeDirEnv = "TOVREL_SESSION_RUNTIME_DIR";
inline constexpr const char* kSessionFileName = "tovrel-session.json";
inline constexpr const char* kLockFileName = "tovrel-session.lock";
inline constexpr const char* kLogoutMarkerName = "tovrel-session.logout";
inline constexpr const char* kAuditLogName = "tovrel-session.audit.jsonl";

// Field order is the order of the keys in the file; other programs diff and parse this text.
struct Session {
  std::uint32_t version = 1;
  std::string access_token;
  std::string refresh_token;
  std::optional<std::string> id_token;
  std::int64_t expires_at = 0;  // ms since the Unix epoch, as the interface computed it
  std::optional<std::string> org_id;
  std::optional<std::string> user_key;
  std::vector<std::string> scopes;
  std::int64_t updated_at = 0;  // ms since the Unix epoch, stamped by the writer
  std::string updated_by;

  bool operator==(const Session&) const = default;
};

// The folder all programs meet in: $TOVREL_SESSION_RUNTIME_DIR when set (even to ""), else
// ~/.tovrel/runtime. Only computes the path.
std::filesystem::path runtime_dir() noexcept;
std::filesystem::path session_file_path() noexcept;
std::filesystem::path logout_marker_path() noexcept;
std::filesystem::path audit_log_path() noexcept;

// userKey, else ":" + orgId, else "__legacy__".
std::string user_key_of(const Session& session) noexcept;

// The exact file text: two-space indentation, keys in field order, absent optionals left out.
Result<std::string> serialize(const Session& session) noexcept;
Result<Session> parse(const std::string& text) noexcept;

// Atomic replace (temp file + rename) that applies the freshness rule first: for the same user a
// renewal never moves the expiry backwards, so two programs renewing at once keep the later one.
// A write the rule skips is a success. Errors carry the cause only; callers add "session io: ".
Result<void> write_to(const std::filesystem::path& path, const Session& session) noexcept;
Result<Session> read_from(const std::filesystem::path& path) noexcept;
Result<void> clear_at(const std::filesystem::path& path) noexcept;  // a missing file is fine

// The same operations on runtime_dir()/tovrel-session.json. Callers of write_unlocked and clear
// hold the session lock; read never fails: anything unreadable is "no session".
Result<void> write_unlocked(const Session& session) noexcept;
std::optional<Session> read() noexcept;
Result<void> clear() noexcept;

std::int64_t now_ms() noexcept;  // 0 if the clock reads before the epoch

}  // namespace tovrel::session

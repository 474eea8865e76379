#pragma once
// The three session commands the interface calls, shared by the host's command bridge and the
// tovrel-session tool so both behave byte for byte alike. Error messages are the exact texts the
// interface matches on: "session lock busy", "session changed", "session io: <cause>".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "session/store.h"

namespace tovrel::session {

inline constexpr const char* kLockBusyText = "session lock busy";
inline constexpr const char* kSessionChangedText = "session changed";
inline constexpr const char* kIoPrefix = "session io: ";

// `expectedSession`: the session the caller last saw. A key left out (or null) never matches a
// stored value; all four left out means "I expect no session at all".
struct SessionWriteGuard {
  std::optional<std::string> access_token;
  std::optional<std::string> refresh_token;
  std::optional<std::string> user_key;
  std::optional<std::int64_t> updated_at;

  bool expects_no_session() const noexcept { return !access_token && !refresh_token && !user_key && !updated_at; }
};

struct WriteSessionArgs {
  std::string access_token;
  std::string refresh_token;
  std::optional<std::string> id_token;
  std::int64_t expires_at = 0;
  std::optional<std::string> org_id;
  std::optional<std::string> user_key;
  std::vector<std::string> scopes;
  std::string updated_by;
  std::optional<SessionWriteGuard> expected_session;
};

// The bridge's argument check, run before the command: the error names the argument, e.g.
// "invalid args `expiresAt` for command `write_session_credential`: expected i64". Error code "invalid".
Result<WriteSessionArgs> parse_write_args(const nlohmann::json& args) noexcept;

// SessionReadView as JSON (keys in contract order), the signed-out view after an explicit sign-out,
// or null. Never blocks on the lock, never fails. ordered_json converts to nlohmann::json if needed,
// but dump it directly to keep the key order.
nlohmann::ordered_json read_session_credential() noexcept;
nlohmann::ordered_json session_read_view(const Session& session);
nlohmann::ordered_json signed_out_view();

// Takes the lock (up to 5 s), checks the guard, writes under the freshness rule, drops the logout
// marker. Blocks the calling thread while it waits: never call it on a UI thread.
Result<void> write_session_credential(const WriteSessionArgs& args) noexcept;

// Explicit sign-out: logout marker first (so an in-flight guarded renewal is refused), then the
// file, then one audit line. Blocks like write_session_credential.
Result<void> clear_session_credential() noexcept;

// What the watcher reports between two reads.
struct SessionChange {
  std::optional<std::string> user_key;  // the new side's key; none when there is no session now
  bool identity_changed = false;

  bool operator==(const SessionChange&) const = default;
};

// Only what a reader acts on counts: version, updatedAt and updatedBy are not compared, so a
// re-save of the same tokens is no change.
std::optional<SessionChange> session_change(const std::optional<Session>& previous,
                                            const std::optional<Session>& next) noexcept;

}  // namespace tovrel::session

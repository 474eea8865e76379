#pragma once
// Polls the session file and tells the interface when it changed in substance, whoever wrote it
// (this program included). Never takes the lock.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace tovrel::session {

inline constexpr const char* kSessionChangedEvent = "tovrel-session-changed";
inline constexpr const char* kIdentityChangedEvent = "tovrel-identity-changed";
inline constexpr const char* kWatchThreadName = "tovrel-session-watch";
inline constexpr std::chrono::milliseconds kWatchInterval{2000};

// Called on the watcher thread. Per change: "tovrel-session-changed" with null, then, when the
// identity changed, "tovrel-identity-changed" with the new user key or null.
using SessionEmit = std::function<void(const std::string& event, const nlohmann::json& payload)>;

// The host's watcher: a detached thread that lives until the process exits. The baseline is read
// before this returns, so any change completed after the call is reported within one interval.
// false when the thread could not be started (the program then runs without events).
bool spawn_session_watcher(std::chrono::milliseconds interval, SessionEmit emit) noexcept;

// The same loop with an owner that can stop it (tests, the tovrel-session tool).
class SessionWatcher {
 public:
  SessionWatcher(std::chrono::milliseconds interval, SessionEmit emit);  // throws std::system_error
  SessionWatcher(const SessionWatcher&) = delete;
  SessionWatcher& operator=(const SessionWatcher&) = delete;
  ~SessionWatcher();

  void stop() noexcept;  // wakes the thread and joins it; idempotent

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace tovrel::session

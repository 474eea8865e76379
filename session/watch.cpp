#include "session/watch.h"

#include <pthread.h>

#include <optional>

#include "session/ipc.h"
#include "session/store.h"

namespace tovrel::session {

struct SessionWatcher::State {
  std::chrono::milliseconds interval;
  SessionEmit emit;
  std::optional<Session> previous;
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  bool has_baseline = false;
};

namespace {

// Named by the creator, so the name is in place by the time the thread is visible to anyone.
// Linux keeps at most 15 bytes of a thread name, so tools like top show "tovrel-session-".
void name_watch_thread(std::thread& thread) {
  const std::string name = std::string(kWatchThreadName).substr(0, 15);
  (void)::pthread_setname_np(thread.native_handle(), name.c_str());
}

void emit_quietly(const SessionEmit& emit, const char* event, const nlohmann::json& payload) {
  try {
    emit(event, payload);
  } catch (...) {
    // A listener's failure must not end the watcher; the next change is reported as usual.
  }
}

void poll_once(SessionWatcher::State& state) {
  std::optional<Session> next = read();
  if (auto change = session_change(state.previous, next)) {
    emit_quietly(state.emit, kSessionChangedEvent, nullptr);
    if (change->identity_changed)
      emit_quietly(state.emit, kIdentityChangedEvent,
                   change->user_key ? nlohmann::json(*change->user_key) : nlohmann::json());
  }
  state.previous = std::move(next);
}

// Returns when stopped; never when the state cannot be stopped (the detached watcher).
void run_loop(const std::shared_ptr<SessionWatcher::State>& state) {
  for (;;) {
    {
      std::unique_lock guard(state->mutex);
      if (state->wake.wait_for(guard, state->interval, [&] { return state->stopping; })) return;
    }
    try {
      poll_once(*state);
    } catch (...) {
      // read() and session_change() do not throw; an allocation failure skips one poll.
    }
  }
}

std::shared_ptr<SessionWatcher::State> make_state(std::chrono::milliseconds interval, SessionEmit emit) {
  auto state = std::make_shared<SessionWatcher::State>();
  state->interval = interval;
  state->emit = std::move(emit);
  state->previous = read();
  return state;
}

}  // namespace

// How long start-up waits for the watcher's first read. The read is bounded (a regular file of at
// most 64 KiB) but sits on a file system that may hang; the window must come up regardless, and
// then only a change made in this short window could go unreported.
constexpr std::chrono::milliseconds kBaselinePatience{500};

bool spawn_session_watcher(std::chrono::milliseconds interval, SessionEmit emit) noexcept {
  try {
    auto state = std::make_shared<SessionWatcher::State>();
    state->interval = interval;
    state->emit = std::move(emit);
    // The first read happens on the watcher's thread, never on the caller's (the window's main thread).
    std::thread thread([state] {
      std::optional<Session> baseline = read();
      {
        std::lock_guard guard(state->mutex);
        state->previous = std::move(baseline);
        state->has_baseline = true;
      }
      state->wake.notify_all();
      run_loop(state);
    });
    {
      std::unique_lock guard(state->mutex);
      state->wake.wait_for(guard, kBaselinePatience, [&] { return state->has_baseline; });
    }
    name_watch_thread(thread);
    thread.detach();
    return true;
  } catch (...) {
    return false;
  }
}

SessionWatcher::SessionWatcher(std::chrono::milliseconds interval, SessionEmit emit)
    : state_(make_state(interval, std::move(emit))), thread_(run_loop, state_) {
  name_watch_thread(thread_);
}

SessionWatcher::~SessionWatcher() { stop(); }

void SessionWatcher::stop() noexcept {
  {
    std::lock_guard guard(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_all();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace tovrel::session

/*
 * Tests the rule that decides which session differences get reported, and the polling watchers
 * built on it. A table runs session_change over pairs of previous and next sessions. Recorder
 * gathers events that arrive on a watcher thread under a mutex, so tests block on its condition
 * variable until an expected count arrives or a timeout passes. The fixture's write helper stores
 * a credential through write_session_credential, and each watcher test steps the file through
 * edits and checks the exact event sequence after each step. The last two tests start the
 * tovrel-session tool as separate processes to exercise watch, read, write, clear and its error
 * exits.
 */
#include <dirent.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

#include "session/ipc.h"
#include "session/tests/test_support.h"
#include "session/watch.h"

namespace tovrel::session::testing {
namespace {
using namespace std::chrono_literals;
using nlohmann::json;
using Event = std::pair<std::string, json>;

// The table fixes which differences count: a new user_key sets identity_changed, token, expiry,
// organisation and scope edits give a change with identity unchanged, and version, updated_at and
// updated_by alone give nothing.
TEST(SessionChange, ReportsOnlyWhatAReaderActsOn) {
  const Session base = make_session("u1:org9", "acc", "ref", 1000, 1);
  // Copies base, applies one edit and wraps the result, so it fits either optional slot of a Case.
  const auto with = [&](auto edit) {
    Session s = base;
    edit(s);
    return std::optional<Session>{s};
  };
  struct Case {
    const char* name;
    std::optional<Session> previous, next;
    std::optional<SessionChange> expected;
  };
  // Scope order counts: {"a","b"} becoming {"b","a"} is reported. An org_id edit keeps the
  // session's user_key, so the expected key stays "u1:org9".
  const std::vector<Case> cases{
      {"nothing before or after", std::nullopt, std::nullopt, std::nullopt},
      {"sign-in", std::nullopt, base, SessionChange{"u1:org9", true}},
      {"sign-out", base, std::nullopt, SessionChange{std::nullopt, true}},
      {"other user", base, with([](Session& s) { s.user_key = "u2:org9"; }), SessionChange{"u2:org9", true}},
      {"re-save: only version, updatedAt, updatedBy differ", base,
       with([](Session& s) { s.version = 2, s.updated_at = 99, s.updated_by = "other"; }), std::nullopt},
      {"new access token", base, with([](Session& s) { s.access_token = "acc2"; }), SessionChange{"u1:org9", false}},
      {"new refresh token", base, with([](Session& s) { s.refresh_token = "ref2"; }), SessionChange{"u1:org9", false}},
      {"id token appears", base, with([](Session& s) { s.id_token = "idt"; }), SessionChange{"u1:org9", false}},
      {"new expiry", base, with([](Session& s) { s.expires_at = 1001; }), SessionChange{"u1:org9", false}},
      {"other organisation, same user key", base, with([](Session& s) { s.org_id = "org7"; }),
       SessionChange{"u1:org9", false}},
      {"scopes reordered", with([](Session& s) { s.scopes = {"a", "b"}; }),
       with([](Session& s) { s.scopes = {"b", "a"}; }), SessionChange{"u1:org9", false}},
  };
  // The streamed name identifies the failing row in the test output.
  for (const auto& c : cases) EXPECT_EQ(session_change(c.previous, c.next), c.expected) << c.name;
}

// Collects what a watcher emits; tests wait on it instead of sleeping blindly.
struct Recorder {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<Event> events;

  // The callable captures this, so the Recorder must outlive every watcher it is given; notify_all
  // after each push lets take re-check its count.
  SessionEmit emit() {
    return [this](const std::string& event, const json& payload) {
      std::lock_guard guard(mutex);
      events.emplace_back(event, payload);
      arrived.notify_all();
    };
  }
  // Waits until `count` events arrived (or the timeout), then takes them all.
  std::vector<Event> take(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock guard(mutex);
    // With a predicate, wait_for returns as soon as count is reached; on timeout it returns
    // whatever arrived, so take(1, kQuiet) expecting an empty vector proves that nothing was
    // emitted.
    arrived.wait_for(guard, timeout, [&] { return events.size() >= count; });
    // Emptying the buffer means the next take sees only later events.
    return std::exchange(events, {});
  }
};

// The session-changed event always carries null; identity builds the second event with the new
// user key or null.
const Event kChanged{"tovrel-session-changed", nullptr};
Event identity(json key) { return {"tovrel-identity-changed", std::move(key)}; }

class SessionWatcherTest : public RuntimeDirTest {
 protected:
  // Polls every 20 ms keep the tests fast; kQuiet is then 120 ms, six polls.
  static constexpr auto kInterval = 20ms;
  // Enough polls that a missed or extra event would have shown up.
  static constexpr auto kQuiet = 6 * kInterval;
  // Upper bound for events that are expected; take returns as soon as they arrive, so this only
  // costs time on failure.
  static constexpr auto kPatience = 2s;

  void write(const std::string& user_key, const std::string& access, std::int64_t expires_at) {
    WriteSessionArgs args;
    args.access_token = access;
    args.refresh_token = "ref";
    args.expires_at = expires_at;
    args.user_key = user_key;
    args.updated_by = "test";
    // A failed ASSERT here returns from write only, not from the calling test.
    auto written = write_session_credential(args);
    ASSERT_TRUE(written) << written.error().message;
  }
};

TEST_F(SessionWatcherTest, ReportsTokenUserAndDeletionChangesInOrder) {
  // Written before the watcher exists, so the constructor reads it as the baseline and no event
  // follows.
  write("u1:org9", "acc", 1000);
  Recorder recorder;
  SessionWatcher watcher(kInterval, recorder.emit());

  write("u1:org9", "acc", 1000);  // same tokens and expiry: rewritten with a new updatedAt only
  EXPECT_EQ(recorder.take(1, kQuiet), std::vector<Event>{});

  write("u1:org9", "acc2", 2000);
  EXPECT_EQ(recorder.take(1, kPatience), std::vector<Event>{kChanged});

  // A different user key gives both events, session-changed first.
  write("u2:org9", "acc3", 1);
  EXPECT_EQ(recorder.take(2, kPatience), (std::vector<Event>{kChanged, identity("u2:org9")}));

  // A truncated file is read as no session, so it is reported like a sign-out with a null
  // identity.
  put("tovrel-session.json", "{\"version\":1,");  // another program's broken write
  EXPECT_EQ(recorder.take(2, kPatience), (std::vector<Event>{kChanged, identity(nullptr)}));

  // Rewriting the same session after the broken file is a change from nothing, so the identity
  // comes back.
  write("u2:org9", "acc3", 1);
  EXPECT_EQ(recorder.take(2, kPatience), (std::vector<Event>{kChanged, identity("u2:org9")}));

  ASSERT_TRUE(clear_session_credential());
  EXPECT_EQ(recorder.take(2, kPatience), (std::vector<Event>{kChanged, identity(nullptr)}));
  // Checks that clearing produced no trailing extra events.
  EXPECT_EQ(recorder.take(1, kQuiet), std::vector<Event>{});
}

TEST_F(SessionWatcherTest, HostWatcherRunsOnItsOwnNamedThread) {
  auto recorder = std::make_shared<Recorder>();  // the detached thread outlives this test body
  ASSERT_TRUE(spawn_session_watcher(kInterval, [recorder](const std::string& event, const json& payload) {
    recorder->emit()(event, payload);
  }));
  bool named = false;
  DIR* tasks = ::opendir("/proc/self/task");
  ASSERT_NE(tasks, nullptr);
  // Each entry of /proc/self/task is one thread of this process, and its comm file holds that
  // thread's name, which is kept to 15 bytes, hence the substr.
  for (dirent* entry; (entry = ::readdir(tasks));) {
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string name;
    if (std::getline(comm, name) && name == std::string(kWatchThreadName).substr(0, 15)) named = true;
  }
  ::closedir(tasks);
  EXPECT_TRUE(named);

  // No session file existed at the baseline, so this first write is a sign-in and yields both
  // events.
  write("u1:org9", "acc", 1000);
  EXPECT_EQ(recorder->take(2, kPatience), (std::vector<Event>{kChanged, identity("u1:org9")}));
}

// The cross-program path end to end: one tovrel-session writes, another one's watch reports it.
TEST_F(SessionWatcherTest, ToolWatchReportsAnotherProcessWriteWithinTheInterval) {
  constexpr auto kToolInterval = 200ms;
  ToolProcess watch({"watch", "--interval-ms", std::to_string(kToolInterval.count())});
  const auto ready = watch.stderr_line(5s);
  // Waits for the line printed after the baseline read; a write made before it could become part
  // of the baseline and go unreported.
  ASSERT_TRUE(ready && ready->rfind("[session] watching ", 0) == 0) << ready.value_or("<nothing>");

  const auto written = run_tool({"write"}, R"({"accessToken":"acc","refreshToken":"ref","expiresAt":1700000000000,
      "orgId":"org9","userKey":"u1:org9","scopes":["finance"],"updatedBy":"script"})");
  const auto written_at = std::chrono::steady_clock::now();
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "");

  EXPECT_EQ(watch.stdout_line(5s), R"({"event":"tovrel-session-changed","payload":null})");
  // Measured from when the write process returned to when the first event line arrived.
  const auto latency = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - written_at);
  EXPECT_EQ(watch.stdout_line(1s), R"({"event":"tovrel-identity-changed","payload":"u1:org9"})");
  // One interval at most, plus scheduling slack on a busy machine.
  EXPECT_LE(latency, kToolInterval + 150ms);
  std::printf("[figures] tool watch saw another process's write after %lld ms (interval %lld ms)\n",
              static_cast<long long>(latency.count()), static_cast<long long>(kToolInterval.count()));

  // The read command prints the session view, and userKey must show the other process's write.
  const auto view = run_tool({"read"});
  ASSERT_EQ(view.status, 0);
  EXPECT_EQ(json::parse(view.out)["userKey"], "u1:org9");

  ASSERT_EQ(run_tool({"clear"}).status, 0);
  EXPECT_EQ(watch.stdout_line(5s), R"({"event":"tovrel-session-changed","payload":null})");
  EXPECT_EQ(watch.stdout_line(1s), R"({"event":"tovrel-identity-changed","payload":null})");
  // After clear, read reports loggedOut as true, so the logout marker is visible.
  EXPECT_EQ(json::parse(run_tool({"read"}).out)["loggedOut"], true);

  // run_watch receives SIGTERM through sigwait and stops the watcher, so the exit status is 0.
  watch.signal(SIGTERM);
  EXPECT_EQ(watch.wait(), 0);
}

TEST_F(SessionWatcherTest, ToolRefusesBadInputWithAMessageAndAStatus) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    const char* err;  // first line of stderr
  };
  // Command errors exit 1, usage errors exit 2, and stdout must stay empty in every case.
  const std::vector<Case> cases{
      {{"write"}, R"({"accessToken":"a","refreshToken":"r","expiresAt":1.5,"scopes":[],"updatedBy":"x"})", 1,
       "invalid args `expiresAt` for command `write_session_credential`: expected i64"},
      {{"write"}, "not json", 1, "standard input is not a JSON value"},
      {{"frobnicate"}, "", 2, "tovrel-session: unknown command or arguments: frobnicate"},
      {{"watch", "--interval-ms", "soon"}, "", 2, "tovrel-session: --interval-ms needs a positive number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.input);
    const auto run = run_tool(c.args, c.input);
    EXPECT_EQ(run.status, c.status);
    // Only the first line is compared, because usage errors append the whole usage text.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.err);
    EXPECT_EQ(run.out, "");
  }
  // No refused input may have created the session file.
  EXPECT_FALSE(std::filesystem::exists(file("tovrel-session.json")));
}

}  // namespace
}  // namespace tovrel::session::testing

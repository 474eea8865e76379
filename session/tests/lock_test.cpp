/*
 * Tests the session lock with real processes. The tool's "hold-lock" command, run through
 * ToolProcess, prints "locked" once it holds the lock and "released <steady-clock microseconds>"
 * when it lets go. The tests check four things: that two acquisitions in one process conflict, how
 * quickly a waiting process takes over, that a blocked tool command gives up with "session lock
 * busy" after about five seconds without writing, and that killing the holder frees the lock at
 * once.
 */
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <numeric>

#include <gtest/gtest.h>

#include "session/ipc.h"
#include "session/lock.h"
#include "session/tests/test_support.h"

namespace tovrel::session::testing {
namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using SessionLockTest = RuntimeDirTest;

// The second try_acquire fails with code "busy" even though the first holder lives in this same
// process, so the lock belongs to each acquisition and not to the process. After release, a fresh
// attempt succeeds.
TEST_F(SessionLockTest, EachOpenIsItsOwnHolderEvenInOneProcess) {
  auto first = SessionLock::try_acquire();
  ASSERT_TRUE(first) << first.error().message;
  auto second = SessionLock::try_acquire();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().code, "busy");
  EXPECT_EQ(second.error().message, "session lock busy");
  first->release();
  EXPECT_TRUE(SessionLock::try_acquire());
}

// Holder and waiter are separate processes; the waiter polls every 50 ms, so it must get the lock
// no later than one pause (plus scheduling) after the holder lets go.
TEST_F(SessionLockTest, WaitingProcessTakesOverSoonAfterRelease) {
  std::vector<double> handover_ms;
  for (int round = 0; round < 5; ++round) {
    // The hold argument changes each round (150, 167, 184, 201, 218) so the release does not
    // always fall at the same point in the waiter's polling cycle.
    ToolProcess holder({"hold-lock", std::to_string(150 + 17 * round)});
    ASSERT_EQ(holder.stdout_line(5s), "locked");
    auto lock = acquire_with_timeout(kLockTimeout);
    // The time is taken before the assertion so that only the blocking acquire sits between the
    // release and this reading.
    const auto acquired = steady_now_us();
    ASSERT_TRUE(lock);
    const auto released = holder.stdout_line(5s);
    ASSERT_TRUE(released && released->rfind("released ", 0) == 0) << released.value_or("<nothing>");
    ASSERT_EQ(holder.wait(), 0);
    // substr(9) skips "released ". Both values are steady-clock microseconds, for example
    // 2,000,400 acquired minus 2,000,000 released gives 0.4 ms.
    const double ms = static_cast<double>(acquired.count() - std::stoll(released->substr(9))) / 1000.0;
    EXPECT_GE(ms, 0.0);
    EXPECT_LT(ms, 150.0) << "round " << round;
    handover_ms.push_back(ms);
  }
  const double mean = std::accumulate(handover_ms.begin(), handover_ms.end(), 0.0) / handover_ms.size();
  const double worst = *std::max_element(handover_ms.begin(), handover_ms.end());
  std::printf("[figures] lock hand-over over %zu rounds: mean %.1f ms, max %.1f ms\n", handover_ms.size(), mean, worst);
  RecordProperty("handover_mean_ms", std::to_string(mean));
  RecordProperty("handover_max_ms", std::to_string(worst));
}

TEST_F(SessionLockTest, CommandGivesUpBusyAfterFiveSecondsAndChangesNothing) {
  // The holder keeps the lock longer than the command's five-second limit.
  ToolProcess holder({"hold-lock", "6000"});
  ASSERT_EQ(holder.stdout_line(5s), "locked");

  const auto started = Clock::now();
  const auto run = run_tool({"write"}, R"({"accessToken":"a","refreshToken":"r","expiresAt":1,"scopes":[],
                                          "updatedBy":"tool"})");
  const auto waited = Clock::now() - started;
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "session lock busy\n");
  EXPECT_GE(waited, 4900ms);
  EXPECT_LT(waited, 5800ms);
  EXPECT_FALSE(std::filesystem::exists(file("tovrel-session.json")));
}

TEST_F(SessionLockTest, KilledHolderFreesTheLockAtOnce) {
  ToolProcess holder({"hold-lock", "60000"});
  ASSERT_EQ(holder.stdout_line(5s), "locked");
  ASSERT_FALSE(SessionLock::try_acquire());
  holder.signal(SIGKILL);
  // wait() reports a signal death as 128 + signal number.
  ASSERT_EQ(holder.wait(), 128 + SIGKILL);
  // Success on the first, non-waiting attempt shows that the dead process's lock was released by
  // the system, not by any timeout.
  auto lock = SessionLock::try_acquire();  // first attempt, no waiting
  EXPECT_TRUE(lock) << lock.error().message;
}

}  // namespace
}  // namespace tovrel::session::testing

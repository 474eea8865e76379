#include "auth/rate_limiter.h"

#include <gtest/gtest.h>

namespace tovrel::auth {
namespace {

constexpr std::int64_t kWindow = 60'000;

TEST(FailureLimiter, AllowsUntilTheLimitThenWaitsForTheOldestFailureToLeaveTheWindow) {
  FailureLimiter limiter(3, kWindow);
  for (std::int64_t t : {0, 1000, 2000}) {
    EXPECT_EQ(limiter.wait_ms("u", t), 0) << t;
    limiter.record_failure("u", t);
  }
  EXPECT_EQ(limiter.wait_ms("u", 2500), kWindow - 2500);
  EXPECT_EQ(limiter.wait_ms("u", kWindow - 1), 1);
  EXPECT_EQ(limiter.wait_ms("u", kWindow), 0);  // the failure at 0 no longer counts
  limiter.record_failure("u", kWindow);
  EXPECT_EQ(limiter.wait_ms("u", kWindow), 1000);  // now the one at 1000 is the oldest of three
  EXPECT_EQ(limiter.wait_ms("other", kWindow), 0);
}

TEST(FailureLimiter, ForgetClearsAKey) {
  FailureLimiter limiter(1, kWindow);
  limiter.record_failure("u", 0);
  EXPECT_GT(limiter.wait_ms("u", 1), 0);
  limiter.forget("u");
  EXPECT_EQ(limiter.wait_ms("u", 1), 0);
}

TEST(FailureLimiter, FullTableDropsExpiredKeysBeforeRefusingNewOnes) {
  FailureLimiter limiter(1, kWindow, 2);
  limiter.record_failure("a", 0);
  limiter.record_failure("b", 0);
  limiter.record_failure("c", 10);  // full, nothing expired: c is not tracked
  EXPECT_EQ(limiter.wait_ms("c", 11), 0);
  limiter.record_failure("d", kWindow + 5);  // a and b expired and make room
  EXPECT_GT(limiter.wait_ms("d", kWindow + 6), 0);
}

}  // namespace
}  // namespace tovrel::auth

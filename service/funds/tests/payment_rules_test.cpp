// The payment request's state machine, every action against every status, and the remark's limit.
#include <gtest/gtest.h>

#include <optional>

#include "funds/payments/payment_rules.h"

namespace tovrel::funds {
namespace {

constexpr std::optional<int> no = std::nullopt;

struct Transition {
  PayAction action;
  // What the action leaves a request of status 0, 1, 2, 3 and an unknown 9 in; nullopt: refused.
  std::optional<int> from[5];
};

TEST(PaymentRules, EveryActionAgainstEveryStatus) {
  const Transition table[] = {
      {PayAction::approve, {1, no, no, no, no}},
      {PayAction::reject, {3, no, no, no, no}},
      {PayAction::pay, {no, 2, no, no, no}},
      {PayAction::void_request, {no, 3, no, no, no}},
      {PayAction::change_method, {0, 1, no, no, no}},
      {PayAction::edit_remark, {0, 1, no, no, no}},
  };
  const std::int64_t statuses[] = {0, 1, 2, 3, 9};
  for (const auto& t : table) {
    for (std::size_t i = 0; i < std::size(statuses); ++i) {
      auto next = next_status(t.action, statuses[i]);
      SCOPED_TRACE(action_label(t.action) + " from " + std::to_string(statuses[i]));
      if (t.from[i]) {
        ASSERT_TRUE(next) << next.error().message;
        EXPECT_EQ(static_cast<int>(*next), *t.from[i]);
      } else {
        ASSERT_FALSE(next);
        EXPECT_EQ(next.error().code, "conflict");
      }
    }
  }
}

TEST(PaymentRules, SendingBackRejectsAPendingRequestAndVoidsAReviewedOne) {
  EXPECT_EQ(send_back_action(0), PayAction::reject);
  EXPECT_EQ(send_back_action(1), PayAction::void_request);
  // A paid or closed request is sent back by neither, so the state check refuses it.
  EXPECT_FALSE(next_status(send_back_action(2), 2));
  EXPECT_FALSE(next_status(send_back_action(3), 3));
}

TEST(PaymentRules, RemarkCountsCharactersNotBytes) {
  const std::string fifty_chinese = [] {
    std::string s;
    for (int i = 0; i < 50; ++i) s += "款";
    return s;
  }();
  EXPECT_TRUE(check_remark(""));
  EXPECT_TRUE(check_remark(fifty_chinese)) << "150 bytes, 50 characters";
  EXPECT_FALSE(check_remark(fifty_chinese + "a"));
  EXPECT_TRUE(check_remark(std::string(50, 'x')));
  EXPECT_FALSE(check_remark(std::string(51, 'x')));
  EXPECT_FALSE(check_remark("\xe6\xac")) << "cut in the middle of a character";
  EXPECT_FALSE(check_remark("\xff"));
}

TEST(PaymentRules, DayStartsFollowTheCalendarAcrossMonthEnds) {
  const Date last{2026, 1, 31};
  EXPECT_EQ(local_day_start_ms(last, 1), local_day_start_ms(Date{2026, 2, 1}));
  EXPECT_LT(local_day_start_ms(last), local_day_start_ms(last, 1));
}

}  // namespace
}  // namespace tovrel::funds

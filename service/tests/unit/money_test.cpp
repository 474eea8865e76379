#include "money.h"
#include "money_text.h"

#include <cstdint>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tovrel {
namespace {

TEST(Money, ParsesDecimalTextIntoCents) {
  for (auto [text, cents] : std::vector<std::pair<std::string, std::int64_t>>{
           {"12.30", 1230}, {"12.3", 1230}, {"7", 700}, {"0.01", 1}, {"-0.5", -50}, {"+3.07", 307},
           {".5", 50}, {"-0", 0}, {"9999999999999.99", Money::kMaxCents}, {"-9999999999999.99", -Money::kMaxCents},
           {"00000000000000012.30", 1230}}) {
    auto m = Money::parse(text);
    ASSERT_TRUE(m) << text;
    EXPECT_EQ(m->cents, cents) << text;
  }
}

TEST(Money, RefusesWhatIsNotAnExactAmount) {
  for (const std::string text : {"50.005", "1,000.00", "1e3", "12.", "", "-", "abc", "1.2.3", " 1.00", "10000000000000.00", "999999999999999.99",
                                 "0x10", "١٢"}) {
    auto m = Money::parse(text);
    EXPECT_FALSE(m) << text;
    if (!m) {
      EXPECT_EQ(m.error().code, "invalid") << text;
    }
  }
}

TEST(Money, ReadsJsonNumbersAsTheDecimalTheSenderWrote) {
  // 0.1 + 0.2 style values: as doubles they are inexact, yet they must arrive as exact cents.
  for (auto [json_text, cents] : std::vector<std::pair<std::string, std::int64_t>>{
           {"0.1", 10}, {"0.29", 29}, {"1.15", 115}, {"123456789.99", 12345678999}, {"42", 4200}, {"-8.1", -810},
           {"\"19.99\"", 1999}}) {
    auto m = Money::from_json(nlohmann::json::parse(json_text));
    ASSERT_TRUE(m) << json_text;
    EXPECT_EQ(m->cents, cents) << json_text;
  }
  for (const std::string json_text : {"0.001", "1e300", "true", "null", "[1]", "10000000000000", "-10000000000000",
                                     "9223372036854775808", "18446744073709551615"})
    EXPECT_FALSE(Money::from_json(nlohmann::json::parse(json_text))) << json_text;
}

// An amount over the cap is told it is over the cap, however it was spelt: a JSON number such as
// 10000000000000.00 reaches the service as a double whose shortest spelling is "1e+13".
TEST(Money, AmountsOverTheCapAreRefusedForTheirSize) {
  for (const std::string json_text : {"10000000000000.00", "-10000000000000.00", "\"10000000000000.00\"", "12345678901234.5",
                                     "1e300", "10000000000000"}) {
    auto m = Money::from_json(nlohmann::json::parse(json_text));
    ASSERT_FALSE(m) << json_text;
    EXPECT_NE(m.error().message.find("金额超出上限"), std::string::npos) << json_text << ": " << m.error().message;
  }
  auto largest = Money::from_json(nlohmann::json::parse("9999999999999.99"));
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->cents, Money::kMaxCents);
}

TEST(Money, SumsThatDoNotFitAreRefusedNotWrapped) {
  // 200 lines at the largest amount still fit; a sum that leaves 64 bits must never come back as
  // a small (wrapped) number that would balance against something else.
  std::vector<Money> big(200, Money{Money::kMaxCents});
  auto fits = checked_sum(big);
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->cents, 200 * Money::kMaxCents);

  const Money near_top{INT64_MAX - 5};
  EXPECT_FALSE(checked_add(near_top, Money{6}));
  EXPECT_FALSE(checked_add(Money{INT64_MIN}, Money{-1}));
  EXPECT_TRUE(checked_add(near_top, Money{5}));
  EXPECT_THROW(near_top + Money{6}, MoneyOverflow);
  EXPECT_THROW(-Money{INT64_MIN}, MoneyOverflow);
}

TEST(Money, PrintsTwoDecimals) {
  for (auto [cents, text] : std::vector<std::pair<std::int64_t, std::string>>{
           {1230, "12.30"}, {5, "0.05"}, {-5, "-0.05"}, {-123456, "-1234.56"}, {0, "0.00"}})
    EXPECT_EQ(Money{cents}.to_string(), text);
}

TEST(Money, GroupsThousandsForSentences) {
  for (auto [cents, text] : std::vector<std::pair<std::int64_t, std::string>>{
           {4828445, "48,284.45"}, {-4828445, "-48,284.45"}, {99999, "999.99"}, {100000, "1,000.00"},
           {-5, "-0.05"}, {123456789012, "1,234,567,890.12"}, {0, "0.00"}})
    EXPECT_EQ(grouped(Money{cents}), text);
  for (auto [count, text] : std::vector<std::pair<std::uint64_t, std::string>>{
           {0, "0"}, {999, "999"}, {1000, "1,000"}, {6010, "6,010"}, {200000, "200,000"}, {1234567, "1,234,567"}})
    EXPECT_EQ(grouped_count(count), text);
}

}  // namespace
}  // namespace tovrel

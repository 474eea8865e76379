// The payment-platform rules as tables: amounts, currencies, posting times, USD rates and totals,
// and which settlement payout a record is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include <nlohmann/json.hpp>

#include "funds/platforms/platform_rules.h"

namespace tovrel::funds {
namespace {

using nlohmann::json;

TEST(PlatformAmount, TwoDecimalsAtMostAsTextOrNumberAndRecordsNeverBelowZero) {
  struct Case {
    json value;
    bool allow_negative;
    std::optional<std::int64_t> cents;  // nullopt: refused
  };
  const Case cases[] = {
      {"1250.40", false, 125040}, {1250.4, false, 125040}, {0, false, 0}, {" 3 ", false, 300},
      {"12.345", false, std::nullopt}, {12.345, false, std::nullopt}, {"12.345", true, std::nullopt},
      {"-5", false, std::nullopt}, {"-5", true, -500}, {-0.5, true, -50},
      {"", false, std::nullopt}, {nullptr, true, std::nullopt}, {"1,000", false, std::nullopt}, {true, false, std::nullopt},
  };
  for (const auto& c : cases) {
    auto amount = platform_amount(c.value, c.allow_negative);
    if (c.cents) {
      ASSERT_TRUE(amount) << c.value.dump() << ": " << amount.error().message;
      EXPECT_EQ(amount->cents, *c.cents) << c.value.dump();
    } else {
      EXPECT_FALSE(amount) << c.value.dump() << " was taken";
    }
  }
}

TEST(CurrencyCode, ThreeLettersUpperCasedBlankTakesTheFallback) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"USD", "USD"}, {" eur ", "EUR"}, {"", "USD"}, {"US", std::nullopt}, {"USDT", std::nullopt}, {"U$D", std::nullopt}, {"美元", std::nullopt},
  };
  for (const auto& [text, want] : cases) {
    auto code = currency_code(text);
    if (want) {
      ASSERT_TRUE(code) << text;
      EXPECT_EQ(*code, *want);
    } else {
      EXPECT_FALSE(code) << text << " was taken";
    }
  }
  EXPECT_EQ(*currency_code("", "GBP"), "GBP");
}

class PostedAt : public ::testing::Test {
 protected:
  // Eight hours east of UTC, no daylight saving: local and UTC readings differ by a fixed 8 h.
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    setenv("TZ", "XST-8", 1);
    tzset();
  }
  void TearDown() override {
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  std::optional<std::string> saved_;
};

TEST_F(PostedAt, DatesAndTimesWithoutAZoneAreLocalWithAZoneThatInstantAndNothingIsNow) {
  const std::int64_t utc_midnight = 1'781'136'000'000;  // 2026-06-11 00:00:00 UTC
  const std::int64_t hour = 3'600'000;
  struct Case {
    std::string text;
    std::optional<std::int64_t> ms;
  };
  const Case cases[] = {
      {"2026-06-11", utc_midnight - 8 * hour},
      {"2026-06-11 09:30", utc_midnight - 8 * hour + 9 * hour + 30 * 60'000},
      {"2026-06-11T09:30:15", utc_midnight + hour + 30 * 60'000 + 15'000},
      {"2026-06-11T09:30:15.250", utc_midnight + hour + 30 * 60'000 + 15'000},
      {"2026-06-11T00:00:00Z", utc_midnight},
      {"2026-06-11T08:00:00+08:00", utc_midnight},
      {"2026-06-10T19:00:00-0500", utc_midnight},
      {"2026-02-30", std::nullopt}, {"2026-06-11 24:00", std::nullopt}, {"2026-06-11 9:30", std::nullopt},
      {"2026-06-11T09:30:00+8", std::nullopt}, {"11/06/2026", std::nullopt}, {"2026-06-11x", std::nullopt},
  };
  for (const auto& c : cases) {
    auto ms = posted_at_ms(c.text, 42);
    if (c.ms) {
      ASSERT_TRUE(ms) << c.text << ": " << ms.error().message;
      EXPECT_EQ(*ms, *c.ms) << c.text;
    } else {
      EXPECT_FALSE(ms) << c.text << " was taken";
    }
  }
  EXPECT_EQ(*posted_at_ms(std::nullopt, 42), 42);
  EXPECT_EQ(*posted_at_ms("  ", 42), 42);
}

TEST(UsdRate, EightDecimalsAboveZeroAndBackToTheShortestText) {
  const std::pair<json, std::optional<std::int64_t>> cases[] = {
      {"1.0842", 108'420'000}, {1.0842, 108'420'000}, {"0.00003940", 3'940}, {7, 700'000'000}, {"1", 100'000'000},
      {"0", std::nullopt}, {"0.000000001", std::nullopt}, {"-1.1", std::nullopt}, {"", std::nullopt},
      {"1e3", std::nullopt}, {"1000000", std::nullopt}, {"999999.99999999", 99'999'999'999'999}, {nullptr, std::nullopt},
  };
  for (const auto& [value, want] : cases) {
    auto rate = usd_rate_e8(value);
    if (want) {
      ASSERT_TRUE(rate) << value.dump() << ": " << rate.error().message;
      EXPECT_EQ(*rate, *want) << value.dump();
    } else {
      EXPECT_FALSE(rate) << value.dump() << " was taken";
    }
  }
  EXPECT_EQ(usd_rate_text(108'420'000), "1.0842");
  EXPECT_EQ(usd_rate_text(700'000'000), "7.0");
  EXPECT_EQ(usd_rate_text(3'940), "0.0000394");
}

TEST(UsdTotal, ConvertsAtTheRateRoundsHalvesAwayFromZeroAndNamesCurrenciesWithoutOne) {
  const std::map<std::string, std::int64_t> rates = {{"EUR", 108'420'000}, {"GBP", 126'500'000}};
  // 1 000.00 EUR × 1.0842 = 1 084.20; 0.50 GBP × 1.265 = 0.6325 → 0.63 and −0.50 GBP → −0.63;
  // 0.02 GBP × 1.265 = 0.0253 → 0.03; JPY has no rate.
  const std::vector<CurrencyAmount> amounts = {
      {"USD", Money{250'00}}, {"EUR", Money{1'000'00}}, {"GBP", Money{50}}, {"GBP", Money{-50}}, {"GBP", Money{2}}, {"JPY", Money{9'999'00}},
  };
  auto total = usd_total(amounts, rates);
  ASSERT_TRUE(total) << total.error().message;
  EXPECT_EQ(total->total.cents, 250'00 + 1'084'20 + 63 - 63 + 3);
  EXPECT_EQ(total->unconverted, std::set<std::string>{"JPY"});

  // 0.04 GBP × 1.25 = 0.05 exactly; 0.02 × 1.25 = 0.025, a half: away from zero gives 0.03 and −0.03.
  auto halves = usd_total(std::vector<CurrencyAmount>{{"GBP", Money{2}}, {"GBP", Money{-2}}, {"GBP", Money{2}}},
                          {{"GBP", 125'000'000}});
  ASSERT_TRUE(halves);
  EXPECT_EQ(halves->total.cents, 3);

  auto beyond = usd_total(std::vector<CurrencyAmount>{{"USD", Money{INT64_MAX - 5}}, {"USD", Money{10}}}, {});
  EXPECT_FALSE(beyond) << "a total that does not fit is refused, not wrapped";
  EXPECT_TRUE(usd_total(std::vector<CurrencyAmount>{}, {})->total == Money{});
}

TEST(PickPayout, SameCurrencyAndAmountWithinTheWindowNearestDayFirst) {
  const RecordToMatch record{"USD", Money{1'000'00}, Date{2026, 3, 1}};
  struct Case {
    std::string name;
    std::vector<Payout> payouts;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"none", {}, std::nullopt},
      {"exact", {{"S1", "USD", Money{1'000'00}, Date{2026, 3, 1}}}, "S1"},
      {"three days before, across a month end", {{"S1", "USD", Money{1'000'00}, Date{2026, 2, 26}}}, "S1"},
      {"four days after", {{"S1", "USD", Money{1'000'00}, Date{2026, 3, 5}}}, std::nullopt},
      {"another currency", {{"S1", "EUR", Money{1'000'00}, Date{2026, 3, 1}}}, std::nullopt},
      {"a cent apart", {{"S1", "USD", Money{999'99}, Date{2026, 3, 1}}}, std::nullopt},
      {"nearest wins", {{"S1", "USD", Money{1'000'00}, Date{2026, 3, 3}}, {"S2", "USD", Money{1'000'00}, Date{2026, 2, 28}}}, "S2"},
      {"equally near: earlier id", {{"S9", "USD", Money{1'000'00}, Date{2026, 3, 2}}, {"S3", "USD", Money{1'000'00}, Date{2026, 2, 28}}}, "S3"},
  };
  for (const auto& c : cases) EXPECT_EQ(pick_payout(record, c.payouts), c.want) << c.name;
  EXPECT_EQ(days_between(Date{2024, 2, 28}, Date{2024, 3, 1}), 2) << "a leap year";
  EXPECT_EQ(days_between(Date{2026, 1, 1}, Date{2025, 12, 31}), -1);
}

}  // namespace
}  // namespace tovrel::funds

// Rates as exact decimals, conversion rounding, and the conversion every area uses against a real
// (SQLite) database with the rates it looks up.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "auth/identity_repository.h"
#include "db/migrate.h"
#include "rates/rate_repository.h"
#include "rates/rate_rules.h"
#include "tests/unit/temp_db.h"

namespace tovrel::rates {
namespace {

// Each case either gives an exact count of millionths or must be refused. The accepted texts show
// the accepted form: plain digits with at most six decimals, above zero and at most one million.
// "7.1" is 7'100'000 micros, so "1000000" is 10^12 micros, which is Rate::kMaxMicros. Signs,
// commas, exponents, a bare or leading point, blanks and empty text are all refused.
TEST(RateText, ParsesExactDecimalsAndRefusesTheRest) {
  struct Case {
    std::string text;
    // An empty value means parse_rate must refuse the text.
    std::optional<std::int64_t> micros;
  };
  for (const auto& c : std::vector<Case>{{"7.1", 7'100'000},
                                         {"7.123456", 7'123'456},
                                         {"0.048123", 48'123},
                                         {"150", 150'000'000},
                                         {"0.000001", 1},
                                         {"1000000", Rate::kMaxMicros},
                                         {"0", std::nullopt},
                                         {"0.000000", std::nullopt},
                                         {"0.0000001", std::nullopt},
                                         {"7.1234567", std::nullopt},
                                         {"1000000.000001", std::nullopt},
                                         {"-7.1", std::nullopt},
                                         {"+7.1", std::nullopt},
                                         {"7,1", std::nullopt},
                                         {"7.", std::nullopt},
                                         {".5", std::nullopt},
                                         {"7e0", std::nullopt},
                                         {" 7.1", std::nullopt},
                                         {"", std::nullopt}}) {
    auto r = parse_rate(c.text);
    if (c.micros) {
      // ASSERT rather than EXPECT, so the dereference on the next line never runs on a refused
      // rate.
      ASSERT_TRUE(r) << c.text << ": " << r.error().message;
      EXPECT_EQ(r->micros, *c.micros) << c.text;
    } else {
      // GoogleTest builds the streamed message only when the check fails, so r->micros is read
      // only when r unexpectedly holds a rate.
      EXPECT_FALSE(r) << c.text << " gave " << r->micros;
    }
  }
}

// A JSON number must convert from the digits as written, not through a binary double. 0.07 must
// give 70'000, not 69'999. 1e-7 is below one micro and is refused. A negative number or a
// non-number is refused too. Printing back gives the shortest decimal, with no trailing zeros.
TEST(RateText, JsonNumbersKeepTheDigitsWrittenAndPrintBack) {
  EXPECT_EQ(rate_from_json(nlohmann::json::parse("7.1"))->micros, 7'100'000);
  EXPECT_EQ(rate_from_json(nlohmann::json::parse("0.07"))->micros, 70'000) << "0.07 is not 0.0699999…";
  EXPECT_EQ(rate_from_json(nlohmann::json::parse("150"))->micros, 150'000'000);
  EXPECT_FALSE(rate_from_json(nlohmann::json::parse("1e-7")));
  EXPECT_FALSE(rate_from_json(nlohmann::json::parse("-2")));
  EXPECT_FALSE(rate_from_json(nlohmann::json::parse("true")));
  for (const auto& [micros, text] : std::vector<std::pair<std::int64_t, std::string>>{
           {7'100'000, "7.1"}, {48'123, "0.048123"}, {150'000'000, "150"}, {1, "0.000001"}})
    EXPECT_EQ(Rate{micros}.to_string(), text);
}

// A code is three ASCII letters, upper-cased on the way in. A wrong length, digits, symbols or
// non-ASCII are refused.
TEST(RateText, CurrencyCodes) {
  EXPECT_EQ(*currency_code("usd"), "USD");
  EXPECT_EQ(*currency_code("EUR"), "EUR");
  for (const char* bad : {"", "US", "USDT", "U$D", "12A", "€"}) EXPECT_FALSE(currency_code(bad)) << bad;
}

// Rounded once to the cent, halves away from zero.
TEST(ConvertAmount, RoundsHalvesAwayFromZero) {
  // The converted amount is cents × from ÷ to, with both rates in micros and Rate::kScale standing
  // for a rate of exactly 1. For example, 100'00 × 7'100'000 ÷ 1'000'000 = 710'00.
  struct Case {
    std::int64_t cents;
    std::int64_t from, to;  // micros
    std::int64_t expected;
  };
  for (const auto& c : std::vector<Case>{
           {100'00, 7'100'000, Rate::kScale, 710'00},        // $100 at 7.1 → ¥710.00
           {1, 500'000, Rate::kScale, 1},                     // 0.5 cent → 1 cent
           {-1, 500'000, Rate::kScale, -1},                   // −0.5 cent → −1 cent, not 0
           {1, 499'999, Rate::kScale, 0},                     // just under half → 0
           {333, 1'234'567, Rate::kScale, 411},               // 4.1111 → 4.11
           {125'00, 7'123'456, Rate::kScale, 890'43},         // 890.432 → 890.43
           {100'00, Rate::kScale, 7'100'000, 14'08},          // ¥100 → $14.0845… → 14.08
           {100'00, 7'800'000, 7'100'000, 109'86},            // €100 via CNY → $109.859… → 109.86, one rounding
           {12345'67, 48'123, Rate::kScale, 594'11},          // ¥12 345.67 JPY at 0.048123 → 594.1107 → 594.11
       }) {
    // The EUR→USD case is 10'000 × 7.8 ÷ 7.1 = 10'985.9, rounded only at the end to 10'986.
    auto r = convert_amount(Money{c.cents}, Rate{c.from}, Rate{c.to});
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->cents, c.expected) << c.cents << " × " << c.from << " ÷ " << c.to;
  }
  // Money::kMaxCents doubled cannot be held in Money, so the result is refused rather than
  // wrapped.
  EXPECT_FALSE(convert_amount(Money{Money::kMaxCents}, Rate{2 * Rate::kScale}, Rate::one())) << "beyond Money is refused";
  // A zero rate cannot be divided by and is refused.
  EXPECT_FALSE(convert_amount(Money{100}, Rate{0}, Rate::one()));
}

// add_days walks across month and year ends and knows that 2024 has a 29 February and 2023 does
// not.
TEST(ConvertAmount, DaysCrossMonthsYearsAndLeapDays) {
  EXPECT_EQ(add_days({2024, 3, 1}, -1), (Date{2024, 2, 29}));
  EXPECT_EQ(add_days({2023, 3, 1}, -1), (Date{2023, 2, 28}));
  EXPECT_EQ(add_days({2026, 1, 3}, -10), (Date{2025, 12, 24}));
  EXPECT_EQ(add_days({2025, 12, 31}, 1), (Date{2026, 1, 1}));
}

// Each test gets a fresh migrated SQLite database with two organizations and one user. The first
// organization has official USD rates on 03-02 (7.1) and 03-05 (7.2), and EUR, JPY on 03-05. It
// also has its own EUR rate of 7.75 on 03-05. The second organization has only GBP.
class Conversion : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(t.open());
    ASSERT_TRUE(db::migrate(t.db(), db::all_migrations(), 1));
    org = *auth::create_organization(t.db(), "汇率测试", 1);
    other = *auth::create_organization(t.db(), "别家", 1);
    user = *auth::create_user(t.db(), org, {.username = "rates", .password_hash = "x"}, 1);
    // The rate texts are dereferenced unchecked, so each must be one parse_rate accepts.
    auto official = [&](std::int64_t o, const char* c, const char* day, const char* rate) {
      ASSERT_TRUE(upsert_official_rate(t.db(), o, c, day, *parse_rate(rate)));
    };
    official(org, "USD", "2026-03-02", "7.1");
    official(org, "USD", "2026-03-05", "7.2");
    official(org, "EUR", "2026-03-05", "7.8");
    official(org, "JPY", "2026-03-05", "0.048123");
    official(other, "GBP", "2026-03-05", "9.1");
    ASSERT_TRUE(RateRepository(t.db()).set_own(org, "EUR", {2026, 3, 5}, Rate{7'750'000}, user, 2));
  }
  testing::TempDb t;
  std::int64_t org = 0, other = 0, user = 0;
};

// Rates come from the org's table for the day, or from the latest earlier day within a reach.
// 03-04 falls back to 03-02's 7.1, giving 710'00. 03-12 still reaches 03-05, seven days back,
// while 03-16 is refused. The reach is therefore at least 7 days and under 11. EUR→USD uses the
// own EUR rate: 10'000 × 7.75 ÷ 7.2 = 10'763.9, which gives 107'64. Equal codes, case aside,
// convert unchanged even with no rates at all.
TEST_F(Conversion, TakesTheDaysRateElseTheLatestEarlierOneAndNeverGuesses) {
  struct Case {
    const char* name;
    std::int64_t cents;
    const char* from;
    const char* to;
    Date day;
    std::optional<std::int64_t> expected;
  };
  for (const auto& c : std::vector<Case>{
           {"same day", 100'00, "USD", "CNY", {2026, 3, 5}, 720'00},
           {"earlier day", 100'00, "USD", "CNY", {2026, 3, 4}, 710'00},
           {"earliest day still in reach", 100'00, "USD", "CNY", {2026, 3, 12}, 720'00},
           {"own rate beats the official one", 100'00, "EUR", "CNY", {2026, 3, 5}, 775'00},
           {"own rate carries to later days", 100'00, "EUR", "CNY", {2026, 3, 6}, 775'00},
           {"CNY to CNY needs no rate", 123'45, "CNY", "CNY", {1999, 1, 1}, 123'45},
           {"USD to USD needs no rate", 123'45, "USD", "usd", {1999, 1, 1}, 123'45},
           {"between two foreign currencies", 100'00, "EUR", "USD", {2026, 3, 5}, 107'64},
           {"into a foreign currency", 720'00, "CNY", "USD", {2026, 3, 5}, 100'00},
           {"JPY rounds on the cent", 12345'67, "JPY", "CNY", {2026, 3, 5}, 594'11},
           {"missing before the first rate", 100'00, "USD", "CNY", {2026, 3, 1}, std::nullopt},
           {"missing past the age limit", 100'00, "USD", "CNY", {2026, 3, 16}, std::nullopt},
           {"currency without any rate", 100'00, "CAD", "CNY", {2026, 3, 5}, std::nullopt},
           {"another company's rate is not ours", 100'00, "GBP", "CNY", {2026, 3, 5}, std::nullopt},
           {"malformed currency", 100'00, "US", "CNY", {2026, 3, 5}, std::nullopt},
       }) {
    // Each case converts within org, so rows stored for other never take part.
    auto r = convert(t.db(), org, Money{c.cents}, c.from, c.to, c.day);
    if (c.expected) {
      ASSERT_TRUE(r) << c.name << ": " << r.error().message;
      EXPECT_EQ(r->cents, *c.expected) << c.name;
    } else {
      // The message, and so r->cents, is built only if r unexpectedly succeeded.
      EXPECT_FALSE(r) << c.name << " gave " << r->cents;
    }
  }
}

// A missing rate is a "conflict" error whose message names the currency and the ISO day, so the
// user can tell which rate to enter.
TEST_F(Conversion, RefusalNamesTheCurrencyAndTheDay) {
  auto r = convert(t.db(), org, Money{100}, "CAD", "CNY", {2026, 3, 5});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "conflict");
  EXPECT_NE(r.error().message.find("CAD"), std::string::npos) << r.error().message;
  EXPECT_NE(r.error().message.find("2026-03-05"), std::string::npos) << r.error().message;
}

// Re-posting an official rate for the same org, currency and day updates that row in place. The
// own rate set beside it is left alone.
TEST_F(Conversion, OfficialUpdatesKeepTheOwnRateAndClearingLeavesTheOfficial) {
  RateRepository repo(t.db());
  auto id = upsert_official_rate(t.db(), org, "EUR", "2026-03-05", *parse_rate("7.9"));
  ASSERT_TRUE(id);
  auto day = *repo.of_day(org, {2026, 3, 5});
  // The org has three currencies on 03-05 (EUR, JPY, USD), and the test expects EUR first.
  ASSERT_EQ(day.size(), 3u);
  EXPECT_EQ(day[0].currency, "EUR");
  EXPECT_EQ(day[0].id, *id) << "the same row is updated";
  EXPECT_EQ(day[0].official, Rate{7'900'000});
  EXPECT_EQ(day[0].own, Rate{7'750'000});

  // Clearing the own rate falls back to the official 7.9: 10'000 × 7.9 = 790'00.
  ASSERT_TRUE(repo.set_own(org, "EUR", {2026, 3, 5}, std::nullopt, user, 3));
  EXPECT_EQ(convert(t.db(), org, Money{100'00}, "EUR", "CNY", {2026, 3, 5})->cents, 790'00);
  // A day with only an own rate disappears with it.
  ASSERT_TRUE(repo.set_own(org, "CAD", {2026, 3, 5}, Rate{5'200'000}, user, 4));
  // An own rate alone creates a row for the day, so CAD makes a fourth.
  EXPECT_EQ(repo.of_day(org, {2026, 3, 5})->size(), 4u);
  ASSERT_TRUE(repo.set_own(org, "CAD", {2026, 3, 5}, std::nullopt, user, 5));
  EXPECT_EQ(repo.of_day(org, {2026, 3, 5})->size(), 3u);
  // USD has rows on 03-02 and 03-05 in March, so the history holds two.
  EXPECT_EQ(repo.history(org, "USD", {2026, 3, 1}, {2026, 3, 31})->size(), 2u);
}

// CNY is refused as a rate currency. So are a two-letter code, an impossible 30 February, a
// non-ISO day, and a zero rate in the check below.
TEST_F(Conversion, OfficialRatesRefuseWhatIsNoRate) {
  for (auto [currency, day] : std::vector<std::pair<const char*, const char*>>{
           {"CNY", "2026-03-05"}, {"US", "2026-03-05"}, {"USD", "2026-02-30"}, {"USD", "05/03/2026"}})
    EXPECT_FALSE(upsert_official_rate(t.db(), org, currency, day, Rate{7'000'000})) << currency << " " << day;
  EXPECT_FALSE(upsert_official_rate(t.db(), org, "USD", "2026-03-05", Rate{0}));
}

}  // namespace
}  // namespace tovrel::rates

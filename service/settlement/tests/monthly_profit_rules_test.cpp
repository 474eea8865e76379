/*
 * Checks the monthly profit helpers: growth and share come back as two-decimal percentage strings,
 * or as no value when the base is zero, and month keys keep only the year's last two digits.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "settlement/monthly_profit_rules.h"

namespace tovrel::settlement {
namespace {

TEST(MonthlyProfitRules, GrowthIsRoundedHalfAwayFromZeroAndAbsentFromNothing) {
  // Growth divides by the signed base: from −100 to 100 gives 200 / −100, so −200.00, and 110 000
  // against 32 500 gives 238.4615…, rounded to 238.46.
  for (auto [now, before, expected] : std::vector<std::tuple<std::int64_t, std::int64_t, std::optional<std::string>>>{
           {112'50, 100'00, "12.50"},
           {97'00, 100'00, "-3.00"},
           {110'000, 32'500, "238.46"},  // 238.4615…
           {2, 3, "-33.33"},
           {1'000'001, 1'000'000, "0.00"},  // 0.0001 % rounds to nothing, without a minus sign
           {0, 100, "-100.00"},
           {100, -100, "-200.00"},          // from a negative month (refunds beat sales) to a positive one
           {500, 0, std::nullopt},
           {999'999'999'999'999, 1, "99999999999999800.00"}})
    EXPECT_EQ(growth_percent(now, before), expected) << now << " against " << before;
}

TEST(MonthlyProfitRules, ShareOfSales) {
  // Share is part over whole: 14 400 of 110 000 is 13.0909…, so 13.09.
  for (auto [part, whole, expected] : std::vector<std::tuple<std::int64_t, std::int64_t, std::optional<std::string>>>{
           {144'00, 1100'00, "13.09"}, {1, 8, "12.50"}, {-3, 100, "-3.00"}, {-1, 200, "-0.50"}, {5, 0, std::nullopt}})
    EXPECT_EQ(share_percent(part, whole), expected) << part << " of " << whole;
}

TEST(MonthlyProfitRules, MonthKeysDropTheCentury) {
  EXPECT_EQ(short_month("2024-03"), "24-03");
  EXPECT_EQ(short_month("1999-12"), "99-12");
}

}  // namespace
}  // namespace tovrel::settlement

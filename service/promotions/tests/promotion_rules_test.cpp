/*
 * Table-driven checks of the three report-reading rules: percent parsing, the derived spent share,
 * and discount type codes. Each case prints its input when it fails.
 */
#include <gtest/gtest.h>

#include "promotions/promotion_rules.h"

namespace tovrel::promotions {
namespace {

TEST(PromotionRules, BudgetShareReadsAsAmazonWritesItAndRefusesWhatIsNoShare) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> bp;
  };
  // Covers both decimal separators, the percent sign, the 0 and 100 ends, and refusals for values
  // above 100, three decimals, a sign, two separators, a bare percent sign and a trailing
  // separator.
  for (auto [text, bp] : std::vector<Case>{{"45.5", 4550},
                                           {"45,5 %", 4550},
                                           {"100%", 10'000},
                                           {"0", 0},
                                           {"62.03", 6203},
                                           {"100.01", std::nullopt},
                                           {"101", std::nullopt},
                                           {"12.345", std::nullopt},
                                           {"-3", std::nullopt},
                                           {"1.2.3", std::nullopt},
                                           {"%", std::nullopt},
                                           {"5.", std::nullopt}})
    EXPECT_EQ(percent_basis_points(text), bp) << text;
}

TEST(PromotionRules, SpentShareIsRoundedOnceAndNeverAboveTheWhole) {
  struct Case {
    std::optional<std::int64_t> budget, spend, bp;
  };
  // A spend of 124050 out of 200000 is 6202.5 basis points, which rounds up to 6203. In the last
  // case the product passes 64 bits, and rounding carries 19999 half-points up to 10000.
  for (auto [budget, spend, bp] : std::vector<Case>{{200000, 124050, 6203},
                                                    {3, 1, 3333},
                                                    {3, 2, 6667},
                                                    {100, 150, 10'000},
                                                    {0, 10, std::nullopt},
                                                    {std::nullopt, 10, std::nullopt},
                                                    {999'999'999'999'999, 999'999'999'999'998, 10'000}})
    EXPECT_EQ(spent_share(budget, spend), bp) << budget.value_or(-1) << " / " << spend.value_or(-1);
}

TEST(PromotionRules, DiscountTypesInAmazonsWordsBecomeItsCodes) {
  // Underscored codes match regardless of case, and text that names no known type comes back
  // unchanged.
  for (auto [text, code] : std::vector<std::pair<const char*, std::string>>{{"PERCENT_OFF_LIST_PRICE", std::string(kPercentOff)},
                                                                          {"Percentage off", std::string(kPercentOff)},
                                                                          {"Money Off", std::string(kAmountOff)},
                                                                          {"amount_off_list_price", std::string(kAmountOff)},
                                                                          {"Buy one get one", "Buy one get one"}})
    EXPECT_EQ(discount_type_code(text), code) << text;
}

}  // namespace
}  // namespace tovrel::promotions

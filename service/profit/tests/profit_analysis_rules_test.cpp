/*
 * Tests the profit analysis rules: dimension names, the figures a row derives from its bucket
 * sums, the money limit on summing, and row order.
 */
#include "profit/profit_analysis_rules.h"

#include <gtest/gtest.h>

namespace tovrel::profit {
namespace {

TEST(ProfitAnalysisRules, DimensionsByName) {
  // Names match exactly, so upper-case SKU and the empty string give no dimension.
  for (auto [text, dimension] : std::vector<std::pair<std::string, std::optional<AnalysisDimension>>>{
           {"overall", AnalysisDimension::overall},
           {"order", AnalysisDimension::order},
           {"settlement", AnalysisDimension::settlement},
           {"sku", AnalysisDimension::sku},
           {"SKU", std::nullopt},
           {"", std::nullopt}})
    EXPECT_EQ(analysis_dimension_from(text), dimension) << text;
}

// The transfer bucket offsets principal and commission, so the buckets net to zero and would
// expose any transfer counted into income, expense or profit.
AnalysisFigures figures(std::int64_t income_cents, std::int64_t commission_cents, std::int64_t cost_cents) {
  AnalysisFigures f;
  f.sums[settlement::Bucket::principal] = income_cents;
  f.sums[settlement::Bucket::commission] = commission_cents;
  f.sums[settlement::Bucket::transfer] = -(income_cents + commission_cents);
  f.sales = Money{income_cents};
  f.product_cost = Money{cost_cents};
  f.units = 1;
  return f;
}

TEST(ProfitAnalysisRules, FiguresLeaveTheTransferOutOfIncomeExpenseAndNet) {
  AnalysisFigures sum = figures(10'000, -1'500, 2'000);
  ASSERT_TRUE(sum.add(figures(5'000, 0, 0)).ok());
  EXPECT_EQ(sum.income(), Money{15'000});
  EXPECT_EQ(sum.expense(), Money{1'500});
  EXPECT_EQ(sum.profit(), Money{13'500});
  // 11'500 is the 13'500 profit less the 2'000 product cost of the first figures.
  EXPECT_EQ(sum.after_product_cost(), Money{11'500});
  EXPECT_EQ(sum.units, 2);
}

TEST(ProfitAnalysisRules, SumsBeyondTheAmountLimitAreRefused) {
  AnalysisFigures sum = figures(0, 0, Money::kMaxCents);
  // One cent past kMaxCents is refused, for product cost and for sales alike.
  EXPECT_FALSE(sum.add(figures(0, 0, 1)).ok());
  AnalysisFigures sales = figures(Money::kMaxCents, 0, 0);
  EXPECT_FALSE(sales.add(figures(1, 0, 0)).ok());
}

TEST(ProfitAnalysisRules, RowsWithoutAKeyComeFirstThenByIncome) {
  std::vector<AnalysisRow> rows = {{"b", "", figures(100, 0, 0)}, {"a", "", figures(100, 0, 0)}, {"c", "", figures(900, 0, 0)},
                                   {"", "", figures(0, -50, 0)}};
  // The keyless row comes first, then income descending, 900 before 100, with equal income ordered
  // by key.
  sort_rows(rows);
  std::vector<std::string> keys;
  for (const auto& r : rows) keys.push_back(r.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"", "c", "a", "b"}));
}

}  // namespace
}  // namespace tovrel::profit

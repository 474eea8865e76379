/*
 * Checks the pure rules behind the fee source report and the brand analysis: naming a fee source
 * from a settlement kind, ordering sources and choosing the costliest, and folding per-SKU
 * settlement figures into one row per brand. Amounts are written in hundredths, so Money{-12'30}
 * is -12.30.
 */
#include <gtest/gtest.h>

#include "profit/brand_analysis_rules.h"
#include "profit/fee_source_rules.h"

namespace tovrel::profit {
namespace {

using settlement::Bucket;

// A fee source is named once, when its kind is classified at import.
TEST(FeeSourceName, JoinsTheKindsPartsThatAreNotBlank) {
  // Each part is trimmed, blank parts are dropped and the rest are joined by " / "; when all three
  // are blank the name is empty.
  for (auto [type, amount, description, name] : std::vector<std::tuple<const char*, const char*, const char*, const char*>>{
           {"Order", "ItemFees", "Commission", "Order / ItemFees / Commission"},
           {"other-transaction", "", "Storage Fee", "other-transaction / Storage Fee"},
           {"  ServiceFee ", "Cost of Advertising", "\t", "ServiceFee / Cost of Advertising"},
           {"", " ", "", ""}})
    EXPECT_EQ(settlement::classify_kind({type, amount, description}).fee_source, name) << type << "|" << amount << "|" << description;
}

TEST(FeeSources, CostliestFirstAndTheTopNamesOnlySourcesThatCost) {
  std::vector<FeeSource> sources = {{"Refund / ItemFees / Commission", 2, Money{3'00}},
                                    {"Order / ItemFees / Commission", 10, Money{-150'00}},
                                    {"B", 1, Money{-12'30}},
                                    {"A", 1, Money{-12'30}},
                                    {"Order / ItemFees / FBAPerUnitFulfillmentFee", 8, Money{-200'00}}};
  // Totals run from most negative to positive: -200.00, -150.00, the two -12.30 sources with the
  // tie broken by name so A precedes B, then +3.00.
  sort_fee_sources(sources);
  std::vector<std::string> names;
  for (const auto& s : sources) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Order / ItemFees / FBAPerUnitFulfillmentFee", "Order / ItemFees / Commission", "A", "B",
                                             "Refund / ItemFees / Commission"}));

  EXPECT_EQ(top_fee_sources(sources, 2).size(), 2u);
  // Asking for more than exist returns only the four sources whose total is negative.
  const auto top = top_fee_sources(sources, 10);
  ASSERT_EQ(top.size(), 4u) << "the commission given back on a refund is no fee source";
  EXPECT_EQ(top.back().name, "B");
  EXPECT_TRUE(top_fee_sources({}, 5).empty());
}

TEST(BrandRows, CountDistinctSkusAndSortByIncome) {
  // Builds one SKU-day's figures: a principal, a fee, a transfer undoing the principal and a cost
  // of goods.
  auto figures = [](std::int64_t principal, std::int64_t fees, std::int64_t goods) {
    settlement::SettlementFigures f;
    f.sums[Bucket::principal] = principal;
    f.sums[Bucket::fba] = fees;
    f.sums[Bucket::transfer] = -principal;  // the payout is neither income nor cost
    f.cost_of_goods = Money{goods};
    return f;
  };
  std::map<std::string, BrandFigures> brands;
  // Worked through: the repeated MUG counts once among Nordic's 2 SKUs while its orders add up to
  // 2 + 1 + 1 = 4; income 100 + 50 + 30 = 180.00, expense fees 15 + 5 plus goods 20 + 10 = 50.00,
  // the transfers counting for neither.
  ASSERT_TRUE(brands["Nordic"].add("MUG", 2, figures(100'00, -15'00, 20'00)));
  ASSERT_TRUE(brands["Nordic"].add("MUG", 1, figures(50'00, -5'00, 10'00)));  // the same SKU on another day
  ASSERT_TRUE(brands["Nordic"].add("CUP", 1, figures(30'00, 0, 0)));
  ASSERT_TRUE(brands[""].add("LOOSE-SKU", 4, figures(500'00, -50'00, 0)));
  ASSERT_TRUE(brands["Zero"].add("Z1", 0, figures(0, -2'00, 0)));

  // Rows come by income, highest first: the blank brand's 500.00, Nordic's 180.00, then Zero,
  // whose only figure is a 2.00 fee and so a loss.
  const auto rows = brand_rows(brands);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].brand, "");
  const auto& nordic = rows[1];
  EXPECT_EQ(nordic.brand, "Nordic");
  EXPECT_EQ(nordic.sku_count, 2);
  EXPECT_EQ(nordic.order_count, 4);
  EXPECT_EQ(nordic.income, Money{180'00});
  EXPECT_EQ(nordic.expense, Money{50'00});
  EXPECT_EQ(nordic.profit, Money{130'00});
  EXPECT_EQ(rows[2].profit, Money{-2'00});

  BrandFigures big;
  ASSERT_TRUE(big.add("X", INT64_MAX, {}));
  EXPECT_FALSE(big.add("X", 1, {})) << "an order count beyond range is refused, never wrapped";
}

}  // namespace
}  // namespace tovrel::profit

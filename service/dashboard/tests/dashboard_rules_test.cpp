// The dashboard's plain rules: trend buckets over a range, which figures a business scope takes in,
// the receivable aging of the overview, and the rounding of its two ratios.
#include <gtest/gtest.h>

#include "dashboard/dashboard_rules.h"

namespace tovrel::dashboard {
namespace {

// Dereferences the parse result unchecked, so every literal in these tests must be a valid date.
Date d(std::string_view text) { return *Date::parse(text); }

TEST(TrendBuckets, EveryBucketOfTheRangeOldestFirstEmptyOnesIncluded) {
  using enum Granularity;
  struct Case {
    std::string from, to;
    Granularity granularity;
    std::vector<std::string> buckets;
  };
  // Week buckets are labelled by the Monday that starts them and month buckets as "YYYY-MM". A
  // range of one day still gives one bucket.
  for (const auto& c : std::vector<Case>{
           {"2024-02-28", "2024-03-01", day, {"2024-02-28", "2024-02-29", "2024-03-01"}},
           // 2024-01-01 was a Monday; a Sunday belongs to the week of the Monday before it.
           {"2024-01-07", "2024-01-15", week, {"2024-01-01", "2024-01-08", "2024-01-15"}},
           {"2024-01-01", "2024-01-01", week, {"2024-01-01"}},
           {"2023-12-31", "2023-12-31", week, {"2023-12-25"}},
           {"2023-11-15", "2024-02-01", month, {"2023-11", "2023-12", "2024-01", "2024-02"}},
           {"2024-05-31", "2024-05-31", month, {"2024-05"}},
       }) {
    EXPECT_EQ(buckets_between(d(c.from), d(c.to), c.granularity), c.buckets) << c.from << " .. " << c.to;
    // Every day of the range lands in one of them.
    for (Date day = d(c.from); day <= d(c.to); day = add_days(day, 1))
      EXPECT_NE(std::find(c.buckets.begin(), c.buckets.end(), bucket_of(day, c.granularity)), c.buckets.end()) << day.to_string();
  }
  // Before 1970 the week still starts on a Monday: 1969-12-29 was one.
  EXPECT_EQ(bucket_of(d("1969-12-31"), Granularity::week), "1969-12-29");
  // An unknown name gives no granularity; the API test expects 400 for the same "quarter".
  EXPECT_EQ(granularity_from("quarter"), std::nullopt);
  EXPECT_EQ(granularity_from("week"), Granularity::week);
}

TEST(RangeCheck, StartNotAfterEndAndAtMostThreeYears) {
  struct Case {
    std::string from, to;
    bool ok;
  };
  // The limit counts calendar years: 2021-03-01 to 2024-03-01 passes and one day more fails. From
  // 2020-02-29, three years reach 2023-02-28, so 2023-03-01 is over.
  for (const auto& c : std::vector<Case>{{"2024-03-01", "2024-03-01", true},
                                         {"2024-03-02", "2024-03-01", false},
                                         {"2021-03-01", "2024-03-01", true},
                                         {"2021-03-01", "2024-03-02", false},
                                         {"2020-02-29", "2023-02-28", true},
                                         {"2020-02-29", "2023-03-01", false}}) {
    EXPECT_EQ(static_cast<bool>(check_range(d(c.from), d(c.to))), c.ok) << c.from << " .. " << c.to;
  }
  // Both ends count: 02-01 to 02-29 in the leap year 2024 is 29 days.
  EXPECT_EQ(days_in_range(d("2024-02-01"), d("2024-02-29")), 29);
}

TEST(ReceivableAging, DaysSinceThePeriodEnd) {
  // Bounds on days since a period end: 0–14, 15–30, 31–60, then 61 and more, each upper bound
  // included in its key.
  for (auto [days, key] : std::vector<std::pair<std::int64_t, std::string_view>>{
           {0, "d014"}, {14, "d014"}, {15, "d1530"}, {30, "d1530"}, {31, "d3160"}, {60, "d3160"}, {61, "d60plus"}, {400, "d60plus"}})
    EXPECT_EQ(aging_key(days), key) << days;
}

TEST(ScopeMatching, EachDimensionNarrowsAndStoreLessFiguresOnlyPassWithoutAStoreChoice) {
  // Four kinds of figures: an item with an owner, store-level figures of the same store with no
  // owner, figures with no store at all, and a store on another platform with another owner.
  const Place us_lamp{7, "amazon", "ATVPDKIKX0DER", "张伟"};
  const Place us_store_level{7, "amazon", "ATVPDKIKX0DER", ""};
  const Place no_store{0, "", "", ""};
  const Place walmart{9, "walmart", "WALMART-US", "王磊"};
  using Ids = std::set<std::string>;
  struct Case {
    std::string name;
    ScopeFilter scope;
    bool lamp, store_level, none, wal;
  };
  // Chosen dimensions combine with "and". Store 7 with the other store's owner therefore matches
  // nothing, an owner choice drops store-level figures, and any choice at all drops figures with
  // no store. An empty owner set matches nothing.
  for (const auto& c : std::vector<Case>{
           {"nothing chosen", {}, true, true, true, true},
           {"platform", {.platform_types = Ids{"amazon"}}, true, true, false, false},
           {"store", {.shop_ids = Ids{"9"}}, false, false, false, true},
           {"marketplace", {.marketplace_codes = Ids{"ATVPDKIKX0DER"}}, true, true, false, false},
           {"owner", {.owner_names = Ids{"张伟", "王磊"}}, true, false, false, true},
           {"owner ids that named nobody", {.owner_names = Ids{}}, false, false, false, false},
           {"store and owner", {.shop_ids = Ids{"7"}, .owner_names = Ids{"王磊"}}, false, false, false, false},
       }) {
    EXPECT_EQ(in_scope(c.scope, us_lamp), c.lamp) << c.name;
    EXPECT_EQ(in_scope(c.scope, us_store_level), c.store_level) << c.name;
    EXPECT_EQ(in_scope(c.scope, no_store), c.none) << c.name;
    EXPECT_EQ(in_scope(c.scope, walmart), c.wal) << c.name;
  }
  // Unset and empty differ: an unset dimension narrows nothing, while an empty owner set narrows
  // to nothing.
  EXPECT_FALSE(ScopeFilter{}.narrows());
  EXPECT_TRUE(ScopeFilter{.owner_names = std::set<std::string>{}}.narrows());
}

TEST(Ratios, MarginInTenThousandthsAndDsoInTenthsHalvesAwayFromZero) {
  // Both ratios round half away from zero: 1 of 3 gives 3333, 2 of 3 gives 6667, and −1 of 20000,
  // which is −0.5 ten-thousandths, gives −1.
  EXPECT_EQ(margin_ten_thousandths(Money{1234}, Money{10000}), 1234);
  EXPECT_EQ(margin_ten_thousandths(Money{1}, Money{3}), 3333);
  EXPECT_EQ(margin_ten_thousandths(Money{2}, Money{3}), 6667);
  EXPECT_EQ(margin_ten_thousandths(Money{-1}, Money{20000}), -1);  // -0.00005 away from zero
  // Two negatives give a positive margin: −500 of −1000 is 5000.
  EXPECT_EQ(margin_ten_thousandths(Money{-500}, Money{-1000}), 5000);
  // Zero revenue gives no margin at all, not zero.
  EXPECT_EQ(margin_ten_thousandths(Money{5}, Money{0}), std::nullopt);
  // 100.00 owed on 30 days of 600.00 revenue: 5 days of sales.
  EXPECT_EQ(dso_tenths(Money{10000}, Money{60000}, 30), 50);
  EXPECT_EQ(dso_tenths(Money{10000}, Money{70000}, 30), 43);  // 4.2857…
  // Zero or negative revenue gives a DSO of 0, not an empty value.
  EXPECT_EQ(dso_tenths(Money{10000}, Money{0}, 30), 0);
  EXPECT_EQ(dso_tenths(Money{10000}, Money{-500}, 30), 0);
  // Neither overflows at the largest amounts over three years.
  EXPECT_EQ(dso_tenths(Money{Money::kMaxCents}, Money{Money::kMaxCents}, 1096), 10960);
}

TEST(SettlementFigures, ProfitIsIncomeLessCostsLessCostOfGoodsAndSumsAreChecked) {
  SettlementFigures f;
  f.sums[settlement::Bucket::principal] = 100'00;
  f.sums[settlement::Bucket::commission] = -15'00;
  f.sums[settlement::Bucket::refund] = -10'00;
  f.sums[settlement::Bucket::transfer] = -50'00;  // the payout is neither income nor cost
  f.cost_of_goods = Money{20'00};
  // Expense is 15 commission + 10 refund + 20 cost of goods; the −50 transfer is left out.
  EXPECT_EQ(f.expense(), Money{45'00});
  // 100 principal less 45 expense.
  EXPECT_EQ(f.net_profit(), Money{55'00});
  SettlementFigures big;
  big.cost_of_goods = Money{Money::kMaxCents};
  SettlementFigures sum;
  // add folds one set of figures into another and reports overflow: one maximal cost of goods
  // fits, a second would pass kMaxCents.
  ASSERT_TRUE(sum.add(big));
  EXPECT_FALSE(sum.add(big)) << "a cost of goods beyond Money's range is refused, never wrapped";
}

}  // namespace
}  // namespace tovrel::dashboard

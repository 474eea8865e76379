// The profit report's formula and rules without a database: what a formula may say and what it
// comes to, how a store's own lines are sorted and spread over its SKUs, and the ratios.
#include <gtest/gtest.h>

#include <numeric>

#include "profit/profit_report_rules.h"
#include "settlement/day_figures.h"
#include "settlement/listing_costs.h"

namespace tovrel::profit {
namespace {

using settlement::Bucket;

// Each formula is compiled with no custom items and evaluated against the four label amounts in
// cents. A bare number counts in whole units: in -采购成本 - -1 the 1 is 100 cents, giving -1000 + 100
// = -900. Likewise 20 / 3 is 2000 cents over 3, 666.67, which rounds to 667. Full-width brackets
// and plus signs and the × sign are read as their plain forms.
TEST(ProfitFormula, EvaluatesLabelsAndItemsExactly) {
  const LabelValues values = {{"采购成本", Money{1000}}, {"广告费用", Money{300}}, {"仓储费", Money{250}}, {"结算收入", Money{6090}}};
  struct Case {
    const char* text;
    std::int64_t cents;
  };
  for (const auto& c : std::vector<Case>{
           {"采购成本+仓储费", 1250},
           {"(采购成本 + 广告费用) × 1.1", 1430},
           {"（采购成本＋仓储费）*2", 2500},
           {"采购成本 / 3", 333},             // 3.333… rounds down
           {"20 / 3", 667},                    // 6.666… rounds up
           {"-采购成本 - -1", -900},
           {"SKU结算收入 * 0.1", 609},         // the name the dialog shows for 结算收入
       }) {
    auto f = compile_profit_formula(c.text, {});
    ASSERT_TRUE(f) << c.text << ": " << f.error().message;
    auto v = evaluate_profit_formula(*f, values);
    ASSERT_TRUE(v) << c.text << ": " << v.error().message;
    EXPECT_EQ(v->cents, c.cents) << c.text;
  }
}

// Every case must fail with code invalid and must quote the word it cannot read, or give the
// generic message. The message must never show profit, the engine's own item name.
TEST(ProfitFormula, RefusesWhatItCannotReadNamingTheProblem) {
  struct Case {
    const char* text;
    const char* says;
    std::vector<std::string> items;
  };
  for (const auto& c : std::vector<Case>{
           {"   ", "请填写公式"},
           {"采购成本 + 运费", "“运费”"},
           {"采购成本 + 仓储费用", "“仓储费用”"},  // no such item in this organisation
           {"NET(1001)", "“NET”"},                 // the engine's own syntax stays out
           {"[x] + 1", "“[x]”"},
           {"采购成本 +", "公式有误"},
           {"(采购成本", "公式有误"},
           {"采购成本 仓储费", "公式有误"},
       }) {
    // c.items is empty in every case here. That is why 仓储费用 is an unknown word in this test but a
    // custom item in the next.
    auto f = compile_profit_formula(c.text, c.items);
    ASSERT_FALSE(f) << c.text;
    EXPECT_EQ(f.error().code, "invalid") << c.text;
    EXPECT_NE(f.error().message.find(c.says), std::string::npos) << c.text << " → " << f.error().message;
    EXPECT_EQ(f.error().message.find("profit"), std::string::npos) << "the engine's item name leaks: " << f.error().message;
  }
}

// Words the books hold no amounts for are refused when saved: counted as 0 they would pass the
// default profit off as the formula's. Custom fee items stay words of their own.
TEST(ProfitFormula, NewFormulasNameOnlyWordsWithAmounts) {
  // 仓储费用 starts with the label 仓储费, and Sea freight holds a blank. These cases check that the
  // whole item name is read as one word.
  const std::vector<std::string> items = {"仓储费用", "Sea freight"};
  struct Case {
    const char* text;
    const char* refused;  // "" when the formula may be saved
  };
  for (const auto& c : std::vector<Case>{{"VAT税费 + 采购成本", "“VAT税费”在账上没有金额来源"},
                                         {"采购成本 + 预估运费", "“预估运费”在账上没有金额来源"},
                                         {"其他成本", "“其他成本”在账上没有金额来源"},
                                         {"仓储费 + 仓储费用", ""},  // the longer name is the item, not 仓储费 followed by 用
                                         {"Sea freight + 1", ""},   // a blank inside an item's name belongs to it
                                         {"采购成本 + 仓储费", ""}}) {
    auto f = compile_profit_formula(c.text, items);
    ASSERT_TRUE(f) << c.text << ": " << f.error().message;
    // Compiling accepts every case here, including words like VAT税费 that have no amount source.
    // Only this second check refuses them, so a formula that compiles can still be refused.
    auto ok = refuse_words_without_amounts(*f);
    if (!*c.refused) {
      EXPECT_TRUE(ok) << c.text << ": " << ok.error().message;
      continue;
    }
    ASSERT_FALSE(ok) << c.text;
    EXPECT_EQ(ok.error().code, "invalid") << c.text;
    EXPECT_NE(ok.error().message.find(c.refused), std::string::npos) << c.text << " → " << ok.error().message;
  }
}

// 仓储费 is missing from the values, so it counts as 0 and the division has no result. The expected
// outcome is the error code kUndefinedProfit, not a zero or rounded amount.
TEST(ProfitFormula, DivisionByAZeroLabelIsRefusedNotGuessed) {
  auto f = compile_profit_formula("采购成本 / 仓储费", {});
  ASSERT_TRUE(f);
  auto v = evaluate_profit_formula(*f, {{"采购成本", Money{1000}}});
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().code, kUndefinedProfit) << "the report leaves the row's profit out instead of failing";
  EXPECT_NE(v.error().message.find("除数为零"), std::string::npos) << v.error().message;
}

// Shop 1 appears under USD and CAD, so both of its groups get the currency appended in brackets.
// Shop 2 has one currency and keeps its bare name, and the groups keep their order.
TEST(ProfitRules, AStoreInSeveralCurrenciesNamesTheCurrencyOnEachOfItsRows) {
  auto group = [](std::int64_t shop, const char* name, const char* currency) {
    ReportGroup g;
    g.lead.shop_id = shop, g.lead.store_name = name, g.lead.currency = currency;
    return g;
  };
  std::vector<ReportGroup> groups = {group(1, "云帆美国店", "USD"), group(2, "云帆欧洲店", "EUR"), group(1, "云帆美国店", "CAD")};
  name_currencies_of_split_stores(groups);
  std::vector<std::string> names;
  for (const auto& g : groups) names.push_back(g.lead.store_name);
  EXPECT_EQ(names, (std::vector<std::string>{"云帆美国店 (USD)", "云帆欧洲店", "云帆美国店 (CAD)"}));
}

// The expected shares fit truncation toward zero, with the leftover put on the largest weight. For
// example, 1001 over 1:2 gives 333.67 and 667.33, truncated to 333 and 667, and the remaining cent
// goes to the weight-2 row, making 668. With equal weights the first row takes the leftover: -7
// over 1:1 is -3 and -3, plus -1 on the first.
TEST(ProfitRules, AllocationAddsUpWithTheRestOnTheLargestRow) {
  struct Case {
    std::int64_t amount;
    std::vector<std::int64_t> weights, shares;
  };
  for (const auto& c : std::vector<Case>{
           {-14000, {70000, 35000}, {-9334, -4666}},
           {-7007, {70000, 35000}, {-4672, -2335}},
           {100, {1, 1, 1}, {34, 33, 33}},             // equals: the first takes the cent
           {1001, {1, 2}, {333, 668}},
           {500, {0, 0}, {250, 250}},                  // nothing sold: spread evenly
           {7, {-500, 1000}, {0, 7}},                  // a row refunding more than it sold takes none
           {-7, {1, 1}, {-4, -3}},
           {999'999'999'999'999, {3, 7}, {299'999'999'999'999, 700'000'000'000'000}},
       }) {
    const auto shares = allocate(c.amount, c.weights);
    EXPECT_EQ(shares, c.shares) << c.amount;
    // Every case must sum back to the amount exactly. In the large case, 299999999999999.7 and
    // 699999999999999.3 truncate, and the lost cent lifts the second share to 700000000000000.
    EXPECT_EQ(std::accumulate(shares.begin(), shares.end(), std::int64_t{0}), c.amount);
  }
  EXPECT_TRUE(allocate(100, {}).empty());
}

// classify_kind turns the three strings into a store part, which store_line_column maps to a
// column. A kind with no column, such as Payable to Amazon, yields nullopt and goes into no
// column.
TEST(ProfitRules, StoreLinesAreSortedIntoTheirColumns) {
  struct Case {
    settlement::LineKind kind;
    std::optional<Column> column;
  };
  for (const auto& c : std::vector<Case>{
           {{"other-transaction", "other-transaction", "Storage Fee"}, Column::share_storage},
           {{"other-transaction", "FBA Inventory Reimbursement", "FBA Long-Term Storage Fee"}, Column::share_long_storage},
           {{"ServiceFee", "Cost of Advertising", "TransactionTotalAmount"}, Column::share_adv_spend},
           {{"CouponRedemptionFee", "Coupon Redemption Fee", "Coupon Redemption Fee"}, Column::share_coupon},
           {{"other-transaction", "other-transaction", "Current Reserve Amount"}, Column::share_reserve},
           {{"other-transaction", "FBA Inventory Reimbursement", "WAREHOUSE_DAMAGE"}, Column::share_reimbursement},
           {{"other-transaction", "other-transaction", "FBA Disposal Fee"}, Column::share_disposal},
           {{"other-transaction", "other-transaction", "Subscription Fee"}, Column::share_shop_other},
           {{"other-transaction", "other-transaction", "Payable to Amazon"}, std::nullopt},
       }) {
    EXPECT_EQ(store_line_column(settlement::classify_kind(c.kind).store_part), c.column) << c.kind.amount_description;
  }
}

// On SKU lines, shipping and promotion amounts go to their own columns, while principal stays in
// its bucket and yields nullopt. Refunded shipping stays a refund, and only the refunded principal
// counts as a refunded unit.
TEST(ProfitRules, SkuLinesMoveShippingAndPromotionsOutOfTheirBuckets) {
  const settlement::LineKind shipping{"Order", "ItemPrice", "Shipping"}, promotion{"Order", "Promotion", "Principal"},
      principal{"Order", "ItemPrice", "Principal"}, refund{"Refund", "ItemPrice", "Principal"},
      refunded_shipping{"Refund", "ItemPrice", "Shipping"};
  auto column_of = [](const settlement::LineKind& kind) { return sku_line_column(settlement::classify_kind(kind).sku_part); };
  EXPECT_EQ(column_of(shipping), Column::shipping);
  EXPECT_EQ(column_of(promotion), Column::promotion);
  EXPECT_EQ(column_of(principal), std::nullopt);
  EXPECT_EQ(column_of(refunded_shipping), std::nullopt) << "stays a refund";
  EXPECT_TRUE(settlement::classify_kind(refund).refunded_unit);
  EXPECT_FALSE(settlement::classify_kind(refunded_shipping).refunded_unit);
}

// settlement() sums principal and commission, 70000 - 10500 = 59500. store_settlement() also takes
// off the advertising share, 59500 - 9334 = 50166, and cost of goods enters neither. Without a
// formula, gross profit is settlement plus cost of goods, 57500. With a formula, the labels it
// names are taken from the settlement.
TEST(ProfitRules, GrossProfitWithAndWithoutAFormula) {
  Figures f;
  ASSERT_TRUE(f.add(Column::principal, 70000));
  ASSERT_TRUE(f.add(Column::commission, -10500));
  ASSERT_TRUE(f.add(Column::share_adv_spend, -9334));
  ASSERT_TRUE(f.add(Column::cost_of_goods, -2000));
  EXPECT_EQ(f.settlement(), 59500);
  EXPECT_EQ(f.store_settlement(), 50166);
  EXPECT_EQ(gross_profit(f, nullptr)->cents, 57500);
  auto formula = compile_profit_formula("采购成本 + 广告费用", {});
  ASSERT_TRUE(formula);
  EXPECT_EQ(gross_profit(f, &*formula)->cents, 59500 - 2000 - 9334);
}

TEST(ProfitRules, RatiosAsTheReportWritesThem) {
  struct Case {
    std::int64_t part, whole;
    std::optional<std::string> text;
  };
  // Ratios have one decimal, and a negative ratio is wrapped in brackets. Yet -1/30000 rounds to
  // zero and shows as 0.0% without brackets, and a zero whole gives no ratio at all.
  for (const auto& c : std::vector<Case>{{1, 8, "12.5%"}, {2, 3, "66.7%"}, {-1, 3, "(33.3)%"}, {-1, 30000, "0.0%"}, {58900, 70000, "84.1%"}, {5, 0, std::nullopt}})
    EXPECT_EQ(percent_text(c.part, c.whole), c.text) << c.part << "/" << c.whole;
  // 1001 cents over 2 units is 500.5, which rounds up to 501. Zero units give an error instead of
  // a price.
  EXPECT_EQ(average_price(1001, 2)->cents, 501);
  EXPECT_FALSE(average_price(1000, 0));
}

// The report marks and the dashboard counts the listings this names, so both must see the stock
// cost book a cost of goods reads, and neither may count a day whose money was left out.
TEST(SoldWithoutCost, FollowsTheCostOfGoodsDayByDay) {
  // Every listing shares this cost book. STOCKED has a cost from 2023-03-01, and LATE has one only
  // from 2023-03-10.
  auto book = std::make_shared<stock::CostBook>();
  book->steps["STOCKED"] = {{"2023-03-01", 800}};
  book->steps["LATE"] = {{"2023-03-10", 800}};
  settlement::Listings listings;
  auto list = [&](const std::string& msku, const std::string& local, std::optional<std::int64_t> own_cost) {
    settlement::Listed l;
    l.local_sku = local, l.unit_cost = own_cost, l.costs = book;
    listings[settlement::listing_key(1, "US", msku)] = l;
  };
  list("OWN-US", "OWN", 500);
  list("STOCKED-US", "STOCKED", std::nullopt);
  list("LATE-US", "LATE", std::nullopt);
  list("NONE-US", "NONE", std::nullopt);

  struct Sale {
    const char* msku;
    const char* day;
    std::int64_t units;
    const char* currency = "USD";
    const char* missing = "";
  };
  struct Case {
    const char* what;
    std::vector<Sale> sales;
    bool marked;
  };
  // One LATE sale on 03-05, before its cost begins, marks the listing even though a later sale is
  // costed. A sale and its refund net to zero units and mark nothing. A day whose sale or shown
  // currency had no rate is left out, while a missing EUR rate alone still counts.
  for (const auto& c : std::vector<Case>{
           {"its product's own cost", {{"OWN-US", "2023-03-02", 2}}, false},
           {"stock costs it though the product names none", {{"STOCKED-US", "2023-03-02", 2}}, false},
           {"sold before its first stock cost", {{"LATE-US", "2023-03-05", 1}, {"LATE-US", "2023-03-12", 3}}, true},
           {"sold only once its stock cost stands", {{"LATE-US", "2023-03-12", 3}}, false},
           {"no cost anywhere", {{"NONE-US", "2023-03-02", 1}}, true},
           {"no listing", {{"LOST-US", "2023-03-02", 1}}, true},
           {"sold and refunded", {{"NONE-US", "2023-03-02", 1}, {"NONE-US", "2023-03-06", -1}}, false},
           {"its currency had no rate that day", {{"NONE-US", "2023-03-02", 1, "USD", "USD"}}, false},
           {"the shown currency had no rate that day", {{"NONE-US", "2023-03-02", 1, "USD", "CNY"}}, false},
           {"only its cost's currency had no rate", {{"NONE-US", "2023-03-02", 1, "USD", "EUR"}}, true},
       }) {
    settlement::SoldWithoutCost uncosted(listings);
    std::string msku;
    for (const auto& sale : c.sales) {
      settlement::DayFigure f;
      // msku ends as the last sale's SKU, which is the one the mark is checked for. The sales in
      // each case share one SKU.
      f.day = sale.day, f.currency = sale.currency, f.shop_id = 1, f.marketplace = "US", f.msku = msku = sale.msku;
      f.missing_currency = sale.missing;
      f.figures.units = sale.units;
      uncosted.add(f, "CNY");
    }
    EXPECT_EQ(uncosted.marks(1, "US", msku), c.marked) << c.what;
    EXPECT_EQ(uncosted.count(), c.marked ? 1u : 0u) << c.what;
  }

  // A store's own lines carry no units of a product and are never a listing sold without cost.
  settlement::SoldWithoutCost store_lines(listings);
  // This figure has no msku, which makes it a store line. Its single unit is still not counted.
  settlement::DayFigure store;
  store.day = "2023-03-02", store.currency = "USD", store.shop_id = 1, store.marketplace = "US", store.figures.units = 1;
  store_lines.add(store, "CNY");
  EXPECT_EQ(store_lines.count(), 0u);
}

}  // namespace
}  // namespace tovrel::profit

/*
 * Checks the month-end rules as plain functions, with no service behind them: revaluing
 * foreign-currency balances, the cost-of-goods transfer for each store, and the checklist state of
 * a month-end voucher. Revaluation runs in two steps. revalue turns balances and a
 * currency-to-rate map into a difference for each account, and revaluation_lines turns those
 * differences into voucher lines, with one gain-or-loss subject taking the net. check_balanced and
 * check_foreign_lines then test the lines that were built.
 */
#include <gtest/gtest.h>

#include "accounting/closing/closing_checklist.h"
#include "accounting/closing/cost_of_goods_voucher.h"
#include "accounting/closing/revaluation_rules.h"

namespace tovrel::accounting {
namespace {

// Dereferences the parse result without looking at it, so every text passed here must be one that
// parse_rate accepts.
rates::Rate rate(std::string_view text) { return *rates::parse_rate(text); }

TEST(Revaluation, EachBalanceIsRoundedOnceAndTheNetGoesToGainOrLoss) {
  // USD 1234.56 at 7.1234 = 8794.264704 → 8794.26 against 8765.43 booked: +28.83.
  // EUR −200.00 (an overdrawn account) at 7.9 = −1580.00 against −1550.00 booked: −30.00.
  const std::vector<ForeignBalance> balances = {
      {1, "100203", "中国银行美元户", "USD", Money{123456}, Money{876543}},
      {2, "100204", "欧元户", "EUR", Money{-20000}, Money{-155000}},
      {3, "100205", "空账户", "GBP", Money{}, Money{}},
  };
  auto revalued = revalue(balances, {{"USD", rate("7.1234")}, {"EUR", rate("7.9")}});
  ASSERT_TRUE(revalued) << revalued.error().message;
  ASSERT_EQ(revalued->size(), 2u) << "an empty account needs no rate and books nothing";
  // Only accounts with a balance come back, in input order, so index 0 is USD and index 1 is EUR.
  EXPECT_EQ((*revalued)[0].difference, Money{2883});
  EXPECT_EQ((*revalued)[1].difference, Money{-3000});

  auto lines = revaluation_lines(*revalued, 99, "期末调汇");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].debit, Money{2883});
  EXPECT_EQ(lines[1].credit, Money{3000});
  // The revaluation line keeps a foreign-currency record but carries no foreign amount; only the
  // local difference moves.
  EXPECT_EQ(lines[1].foreign->original, Money{});
  EXPECT_EQ(lines[2].subject_id, 99);
  // The net of the two differences is 28.83 − 30.00 = −1.17, a loss, so the third line debits
  // gain-or-loss subject 99 and the voucher balances.
  EXPECT_EQ(lines[2].debit, Money{117}) << "a net loss of 1.17 is debited";
  EXPECT_TRUE(check_balanced(lines));
  EXPECT_TRUE(check_foreign_lines(lines, {{1, "USD"}, {2, "EUR"}}, true));
}

TEST(Revaluation, AMissingRateIsRefusedNamingTheCurrency) {
  const std::vector<ForeignBalance> balances = {{1, "100203", "中国银行美元户", "USD", Money{100}, Money{710}}};
  auto revalued = revalue(balances, {{"EUR", rate("7.9")}});
  ASSERT_FALSE(revalued);
  EXPECT_NE(revalued.error().message.find("USD"), std::string::npos);
}

TEST(Revaluation, NothingChangedBooksNothing) {
  const std::vector<ForeignBalance> balances = {{1, "100203", "中国银行美元户", "USD", Money{10000}, Money{71000}}};
  // 100.00 USD at 7.1 is 710.00, exactly the booked 710.00, so the difference is zero and no line
  // is written.
  auto revalued = revalue(balances, {{"USD", rate("7.1")}});
  ASSERT_TRUE(revalued);
  EXPECT_TRUE(revaluation_lines(*revalued, 99, "期末调汇").empty());
}

TEST(CostOfGoods, EachStoreWithACostBooksCostOfSalesAgainstStock) {
  const std::vector<StoreCost> stores = {
      {1, "US 主店", 12, Money{360000}},
      {2, "EU 店", 0, Money{}},
      {3, "", -1, Money{-3000}},  // a month with only a return
  };
  // 64 is the cost-of-sales subject (debited) and 14 is stock (credited). Store 2 has no cost and
  // adds no lines, so two stores give four lines.
  auto lines = cost_of_goods_lines(stores, 64, 14, "结转销售成本");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].subject_id, 64);
  EXPECT_EQ(lines[0].debit, Money{360000});
  EXPECT_EQ(lines[1].subject_id, 14);
  EXPECT_EQ(lines[1].credit, Money{360000});
  EXPECT_NE(lines[0].summary.find("US 主店"), std::string::npos);
  // A month with only a return books a negative debit; the sides are not swapped.
  EXPECT_EQ(lines[2].debit, Money{-3000});
  EXPECT_TRUE(check_balanced(lines));
}

TEST(ClosingChecklist, AMonthEndVoucherPassesOnlyWhenPostedOrNotNeeded) {
  using S = MonthEndState;
  using V = VoucherStatus;
  // Each case is whether a voucher is needed, the status of any existing one, and the expected
  // state. A voided voucher counts as missing.
  const std::vector<std::tuple<bool, std::optional<V>, S>> cases = {
      {false, std::nullopt, S::not_needed}, {true, std::nullopt, S::missing},
      {false, V::posted, S::posted},        {true, V::posted, S::missing},  // the books moved after it was posted
      {true, V::pending, S::unposted},      {false, V::reviewed, S::unposted}, {true, V::draft, S::unposted},
      {true, V::voided, S::missing},
  };
  for (const auto& [needed, existing, state] : cases)
    EXPECT_EQ(month_end_state(needed, existing), state) << needed << " " << (existing ? static_cast<int>(*existing) : -1);
}

}  // namespace
}  // namespace tovrel::accounting

/*
 * Checks propose_subject against a small chart of cash, bank and payment-platform subjects in yuan
 * and dollars, and checks document_lines' order, sides, foreign flag and merging, as well as
 * document_word.
 */
#include "funds/books/fund_book_rules.h"

#include <gtest/gtest.h>

namespace tovrel::funds {
namespace {

// Fields are id, code, name, currency; subject 7's name carries "6612", the tail the
// account-number case matches.
const std::vector<MoneySubject> kChart = {
    {1, "1001", "库存现金", "CNY"},          {2, "100201", "工商银行基本户", "CNY"}, {3, "100202", "招商银行一般户", "CNY"},
    {4, "100203", "中国银行美元户", "USD"},  {5, "101201", "PingPong", "CNY"},       {6, "101203", "Payoneer", "USD"},
    {7, "100204", "建设银行 尾号 6612", "CNY"}, {8, "101202", "连连支付", "CNY"},
};

TEST(ProposeSubject, MatchesByNumberBankOrNameInTheSameCurrency) {
  // For "一般户" with bank name 中国工商银行, bank_of gives 工商银行; only subject 2 holds it, and the shared
  // "户" makes the run above zero, so 2. "Payoneer USD" folds to "payoneerusd" and shares eight
  // bytes, "payoneer", with subject 6, enough without any bank.
  struct Case {
    MoneyAccountName account;
    std::optional<std::int64_t> expected;
  } cases[] = {
      // The bank decides, not the longer shared "银行基本户" of another bank.
      {{"招商银行基本户", "", "", "CNY"}, 3},
      {{"工商银行一般户", "", "", "CNY"}, 2},
      {{"一般户", "", "中国工商银行", "CNY"}, 2},  // the bank's full name, as the account keeps it
      {{"基本户", "6222 0000 1234 6612", "", "CNY"}, 7},
      {{"中国银行美元户", "", "", "CNY"}, std::nullopt},  // the only 中国银行 subject keeps dollars
      {{"中行美元", "", "中国银行", "USD"}, 4},
      {{"Payoneer USD", "", "", "USD"}, 6},
      {{"pingpong 人民币", "", "", "CNY"}, 5},
      {{"备用金", "", "", "CNY"}, 1},
      {{"支付宝企业账户", "", "", "CNY"}, std::nullopt},  // shares only "支付" with 连连支付
      {{"农业银行基本户", "", "", "CNY"}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(propose_subject(c.account, kChart), c.expected) << c.account.name;
}

TEST(DocumentLines, MoneyInIsDebitedOnTheAccountAndOutCreditedWithTheForeignAmountOnTheMoneyLineOnly) {
  // The movement's yuan, 11194, is given as is; document_lines does not recompute it from the
  // foreign amount.
  const accounting::ForeignAmount usd{"USD", Money{1579}, rates::Rate{7'089'100}};
  const std::vector<DocumentMovement> movements = {
      {10, 20, Direction::in, Money{11194}, usd, "收款 SK1"},
      {11, 21, Direction::out, Money{500}, std::nullopt, "付款 QK1"},
  };
  const auto lines = document_lines(movements);
  ASSERT_EQ(lines.size(), 4u);
  struct Expected {
    std::int64_t subject, debit, credit;
    bool foreign;
  } expected[] = {{10, 11194, 0, true}, {20, 0, 11194, false}, {21, 500, 0, false}, {11, 0, 500, false}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].subject_id, expected[i].subject) << i;
    EXPECT_EQ(lines[i].debit.cents, expected[i].debit) << i;
    EXPECT_EQ(lines[i].credit.cents, expected[i].credit) << i;
    EXPECT_EQ(lines[i].foreign.has_value(), expected[i].foreign) << i;
  }
  EXPECT_TRUE(accounting::check_balanced(lines));

  // Two lines of one request paid from one account: one bank line, one line per other subject.
  const std::vector<DocumentMovement> request = {
      {11, 21, Direction::out, Money{500}, std::nullopt, "付款 QK2"},
      {11, 22, Direction::out, Money{250}, std::nullopt, "付款 QK2"},
  };
  // Lines are other 21 debit 500, bank 11 credit 500, other 22 debit 250; the second bank credit
  // merges into index 1, giving 750 and three lines.
  const auto paid = document_lines(request);
  ASSERT_EQ(paid.size(), 3u);
  EXPECT_EQ(paid[1].subject_id, 11);
  EXPECT_EQ(paid[1].credit.cents, 750);
  // A mix of money in and out takes "记".
  EXPECT_EQ(document_word(movements), "记");
  EXPECT_EQ(document_word(std::span(movements).first(1)), "收");
  EXPECT_EQ(document_word(std::span(movements).last(1)), "付");
}

}  // namespace
}  // namespace tovrel::funds

// The bill layout reader and the order check, as tables over small grids and figures.
#include <gtest/gtest.h>

#include "recon/bill_file.h"
#include "recon/recon_rules.h"
#include "tests/support/workbook_fixture.h"

namespace tovrel::recon {
namespace {

// Expected reasons are matched by prefix, so the amounts written inside them need not be spelled
// out.
struct ReasonCase {
  const char* name;
  BillOrder bill;
  OwnSide own;
  std::vector<std::string> expected;  // the start of each reason, in order
};

TEST(MismatchReasons, EachKindAndTheCentAllowed) {
  // OwnSide is written as orders, unpaid, paid cents, refund cents. Being unpaid here also gives a
  // paid-amount reason, because the own total is 0. The last case shows the unpaid check needs
  // something paid on 1688.
  const std::vector<ReasonCase> cases = {
      {"agrees", {10000, 0}, {1, 0, 10000, 0}, {}},
      {"a cent either way is rounding", {10000, 200}, {1, 0, 9999, 201}, {}},
      {"no purchase order", {10000, 0}, {0, 0, 0, 0}, {"没有对应的采购单"}},
      {"paid two cents short", {10000, 0}, {1, 0, 9998, 0}, {"付款金额不一致"}},
      {"paid over across two orders", {10000, 0}, {2, 0, 12000, 0}, {"付款金额不一致"}},
      {"refund not paid back", {10000, 3000}, {1, 0, 10000, 0}, {"退款金额与负数付款不一致"}},
      {"negative payment without refund", {10000, 0}, {1, 0, 10000, 500}, {"退款金额与负数付款不一致"}},
      {"paid on 1688, unpaid here", {10000, 0}, {1, 1, 0, 0}, {"付款金额不一致", "1688 已付款，采购单未付款"}},
      {"one of two orders unpaid", {10000, 0}, {2, 1, 10000, 0}, {"1688 已付款，采购单未付款"}},
      {"nothing paid on 1688, unpaid here", {0, 0}, {1, 1, 0, 0}, {}},
  };
  for (const auto& c : cases) {
    const auto got = mismatch_reasons(c.bill, c.own);
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    // rfind(prefix, 0) == 0 is a starts-with test, because it only tries a match at position 0.
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].rfind(c.expected[i], 0), 0u) << c.name << ": " << got[i];
  }
}

// Line numbers count from 1 in row order, so bad-row line numbers can be checked against the
// table's positions.
Grid grid_of(const std::vector<std::vector<std::string>>& rows) {
  Grid g;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    g.rows.push_back(rows[i]);
    g.line_numbers.push_back(i + 1);
  }
  return g;
}

// Only the amount name carries a unit suffix, which the reader must accept.
const std::vector<std::string> kHeadNames = {"账单日", "买家账号", "入账金额(元)", "订单笔数", "还款日", "导出时间"};
// The billing date uses slashes without zero padding, and the export time lacks seconds; both come
// back normalised.
const std::vector<std::string> kHeadValues = {"2026/9/30", "buyer", "1200.50", "2", "2026-10-15", "2026-10-01 09:30"};

// Columns are found by name, so reordered columns and a suffix on some names but not others both
// read. A negative refund cell stays negative, at -5000 cents.
TEST(ReadBill, HeaderAndSectionsByColumnName) {
  // Columns in another order than the export writes them, and a unit suffix without one.
  auto bill = read_bill(grid_of({kHeadNames, kHeadValues, {"订单明细"},
                                 {"支付金额", "订单号", "订单支付时间", "退款金额(元)"},
                                 {"1000.5", "A1", "2026-09-03 10:21:33", ""},
                                 {"200", "A2", "2026-09-04 00:00:00", "-50"},
                                 {"充退记录"},
                                 {"充退金额(元)", "充退时间", "充退支付宝流水号"},
                                 {"12.30", "2026-09-20 14:30:00", "88"}}));
  ASSERT_TRUE(bill) << bill.error().message;
  EXPECT_EQ(bill->header.post_date, "2026-09-30");
  EXPECT_EQ(bill->header.account, "buyer");
  EXPECT_EQ(bill->header.amount.cents, 120050);
  EXPECT_EQ(bill->header.quantity, 2);
  EXPECT_EQ(bill->header.pay_date, "2026-10-15");
  ASSERT_TRUE(bill->header.load_ms);
  EXPECT_EQ(china_text(*bill->header.load_ms), "2026-10-01 09:30:00");
  ASSERT_EQ(bill->lines.size(), 3u);
  EXPECT_TRUE(bill->bad_rows.empty());
  EXPECT_EQ(bill->lines[0].order_id, "A1");
  EXPECT_EQ(bill->lines[0].amount->cents, 100050);
  EXPECT_EQ(*bill->lines[0].time_ms, 1788402093000);  // 2026-09-03 02:21:33 UTC
  EXPECT_FALSE(bill->lines[0].return_amount);
  EXPECT_EQ(bill->lines[1].return_amount->cents, -5000);
  // The second section becomes a returnpay line that keeps its flow number.
  EXPECT_EQ(bill->lines[2].kind, LineKind::returnpay);
  EXPECT_EQ(bill->lines[2].number, "88");
  EXPECT_EQ(bill->lines[2].amount->cents, 1230);
}

// A bill saved as .xlsx by a spreadsheet program: no empty trailing cells, the header row padded
// with blank cells, the billing and repayment dates as date cells, the export time a date-time cell
// and amounts as numbers with binary noise. It reads as its .csv does.
TEST(ReadBill, WorkbookFromASpreadsheetProgramReadsLikeItsCsv) {
  using testing::text_cell;
  // Wraps cells in one sheet row; the styled numeric cells hold the date and time values that the
  // reader must turn back into the same text as the csv.
  auto row = [](int n, const std::string& cells) { return "<row r=\"" + std::to_string(n) + "\">" + cells + "</row>"; };
  const std::string rows =
      row(1, text_cell("A1", "账单日") + text_cell("B1", "买家账号") + text_cell("C1", "入账金额(元)") + text_cell("D1", "订单笔数") +
                 text_cell("E1", "还款日") + text_cell("F1", "导出时间") + text_cell("G1", " ") + text_cell("H1", " ")) +
      row(2, R"(<c r="A2" s="1"><v>46295</v></c>)" + text_cell("B2", "buyer") + R"(<c r="C2" s="4"><v>1200.5000000000002</v></c>)" +
                 R"(<c r="D2"><v>2</v></c><c r="E2" s="5"><v>46310</v></c><c r="F2" s="3"><v>46296.395833333336</v></c>)") +
      row(3, text_cell("A3", "订单明细")) +
      row(4, text_cell("A4", "订单号") + text_cell("B4", "订单支付时间") + text_cell("C4", "支付金额(元)") + text_cell("D4", "退款金额(元)")) +
      row(5, text_cell("A5", "A1") + R"(<c r="B5" s="2"><v>46268.431631944447</v></c><c r="C5"><v>1000.5</v></c>)") +
      row(6, text_cell("A6", "A2") + R"(<c r="B6" s="2"><v>46269</v></c><c r="C6"><v>200</v></c><c r="D6"><v>-50</v></c>)");
  auto grid = read_grid("bill.xlsx", testing::workbook_of({{"账单", rows}}));
  ASSERT_TRUE(grid) << grid.error().message;
  auto bill = read_bill(*grid);
  ASSERT_TRUE(bill) << bill.error().message;
  EXPECT_EQ(bill->header.post_date, "2026-09-30");
  // 1200.5000000000002 still reads as 120050 cents, because the binary noise of a number cell is
  // rounded away, while a third decimal written as text is refused in the next test.
  EXPECT_EQ(bill->header.amount.cents, 120050);
  EXPECT_EQ(bill->header.quantity, 2);
  EXPECT_EQ(bill->header.pay_date, "2026-10-15");
  ASSERT_TRUE(bill->header.load_ms);
  EXPECT_EQ(china_text(*bill->header.load_ms), "2026-10-01 09:30:00");
  EXPECT_TRUE(bill->bad_rows.empty());
  ASSERT_EQ(bill->lines.size(), 2u);
  EXPECT_EQ(*bill->lines[0].time_ms, 1788402093000);  // 2026-09-03 10:21:33 in China
  EXPECT_EQ(bill->lines[0].amount->cents, 100050);
  EXPECT_EQ(bill->lines[1].return_amount->cents, -5000);
  // The grid keeps sheet row numbers, so the last row read is 6 and the blank header cells add no
  // rows.
  EXPECT_EQ(grid->line_numbers.back(), 6u);
}

TEST(ReadBill, UnreadableRowsAreSetAsideWithTheirReason) {
  auto bill = read_bill(grid_of({kHeadNames, kHeadValues, {"还款记录"},
                                 {"还款时间", "还款金额"},
                                 {"2026-09-15 10:00:00", "100"},
                                 {"2026-09-15 10:00:00", "1,000.00"},  // a thousands separator is not an exact amount
                                 {"not a time", "5"},
                                 {"2026-09-16 10:00:00", "0.125"},      // a third decimal
                                 {"2026-09-17 10:00:00", "7"}}));
  ASSERT_TRUE(bill) << bill.error().message;
  ASSERT_EQ(bill->lines.size(), 2u);
  EXPECT_EQ(bill->lines[1].amount->cents, 700);
  ASSERT_EQ(bill->bad_rows.size(), 3u);
  EXPECT_EQ(bill->bad_rows[0].line, 6u);
  EXPECT_EQ(bill->bad_rows[0].section, "还款记录");
  EXPECT_NE(bill->bad_rows[0].reason.find("还款金额"), std::string::npos);
  EXPECT_EQ(bill->bad_rows[1].line, 7u);
  EXPECT_NE(bill->bad_rows[1].reason.find("还款时间"), std::string::npos);
  // The raw cells travel with each bad row, so the rejected-rows workbook can show what was read.
  EXPECT_EQ(bill->bad_rows[2].cells[1], "0.125");
}

// Each case fails the whole file with code invalid instead of setting rows aside: a header fault,
// an impossible day, an exponent amount, a fractional count, no known section or a missing
// required column.
TEST(ReadBill, WholeFileRefusals) {
  // Copies the header values with one column replaced, so each case breaks exactly one field.
  auto head_with = [](std::size_t column, std::string value) {
    auto v = kHeadValues;
    v[column] = std::move(value);
    return v;
  };
  const std::vector<std::pair<const char*, std::vector<std::vector<std::string>>>> cases = {
      {"opens with a section", {{"订单明细"}, {"订单号"}}},
      {"no billing date", {kHeadNames, head_with(0, ""), {"还款记录"}, {"还款时间", "还款金额"}}},
      {"billing date not a day", {kHeadNames, head_with(0, "2026-02-30"), {"还款记录"}, {"还款时间", "还款金额"}}},
      {"no account", {kHeadNames, head_with(1, ""), {"还款记录"}, {"还款时间", "还款金额"}}},
      {"amount not exact", {kHeadNames, head_with(2, "1e3"), {"还款记录"}, {"还款时间", "还款金额"}}},
      {"count not whole", {kHeadNames, head_with(3, "2.5"), {"还款记录"}, {"还款时间", "还款金额"}}},
      {"no section", {kHeadNames, kHeadValues, {"x", "y"}}},
      {"section lacks a required column", {kHeadNames, kHeadValues, {"订单明细"}, {"订单号", "订单支付时间"}}},
  };
  for (const auto& [name, rows] : cases) {
    auto bill = read_bill(grid_of(rows));
    EXPECT_FALSE(bill) << name;
    // Guarded so that a wrongly accepted file reports only the failed expectation and doesn't read
    // error() from a success.
    if (!bill) EXPECT_EQ(bill.error().code, "invalid") << name;
  }
}

// Times are read and written at UTC+8. Several layouts give the same instant, a bare day means
// midnight there, and out-of-range fields, trailing text or an empty string give no value.
TEST(ChinaTime, ReadAndWrittenInUtcPlusEight) {
  const std::vector<std::pair<const char*, std::optional<std::int64_t>>> cases = {
      {"2026-01-01 08:00:00", 1767225600000},
      {"2026/1/1 8:00", 1767225600000},
      {"2026-01-01", 1767196800000},
      {"2026-01-01T08:00:00", 1767225600000},
      {"2026-13-01 08:00:00", std::nullopt},
      {"2026-01-01 24:00:00", std::nullopt},
      {"2026-01-01x", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, ms] : cases) EXPECT_EQ(china_ms(text), ms) << text;
  EXPECT_EQ(china_text(1767225600000), "2026-01-01 08:00:00");
  // One second before the bare-day value above prints as the last second of the previous day.
  EXPECT_EQ(china_text(1767196799000), "2025-12-31 23:59:59");
}

}  // namespace
}  // namespace tovrel::recon

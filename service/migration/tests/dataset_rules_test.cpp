// How the preview classifies the rows of a file before the database is asked: each field's
// checks, repeats within the file, and the Amazon settlement report read as Amazon writes it.
#include <gtest/gtest.h>

#include <algorithm>

#include "migration/dataset_rules.h"

namespace tovrel::migration {
namespace {

// Reads with the default ReadLimits; a refusal is reported as a test failure that carries its
// message.
Table table_of(std::string_view text) {
  auto t = read_delimited(text, {});
  EXPECT_TRUE(t) << t.error().message;
  return *t;
}

// Follows a first upload from end to end: the mapping suggested from the headers is read back
// through read_mapping, and classify_rows runs in Asia/Shanghai, which is UTC+8, so local times
// move eight hours back.
std::vector<PreviewRow> classify(std::string_view dataset_id, std::string_view text) {
  const auto* dataset = find_dataset(dataset_id);
  EXPECT_NE(dataset, nullptr);
  auto table = table_of(text);
  auto mapping = read_mapping(*dataset, suggest_mapping(*dataset, table.headers), table.headers);
  EXPECT_TRUE(mapping) << mapping.error().message;
  return classify_rows(*dataset, table, *mapping, *SourceZone::load("Asia/Shanghai"));
}

// Repeats are judged by source record ID. The first p1 stays valid because its later copy is
// identical, the first p2 turns conflict because its copy differs, and p9 has its own ID but
// claims SKU A1.
TEST(ProductRows, EachRowIsClassifiedWithItsReason) {
  const auto rows = classify("products",
                             "源记录 ID,SKU,品名,单位成本,币种\n"
                             "p1,A1,耳机,12.30,usd\n"     // valid, currency upper-cased
                             "p2,A2,充电器,,\n"            // valid, blank cost stays blank
                             "p3,,线材,1,USD\n"            // SKU blank
                             "p4,A4,支架,1.234,USD\n"      // third decimal
                             "p5,A5,壳,3,\n"               // cost without currency
                             "p6,A6,膜,2,US\n"             // bad currency
                             "p1,A1,耳机,12.30,USD\n"      // same record again → duplicate
                             "p2,A2,充电器,9.99,USD\n"     // same key, other content → conflict (both)
                             "p9,A1,别名,,\n");            // another key for the same SKU → conflict
  struct Expect {
    const char* status;
    const char* reason;
  };
  const std::vector<Expect> expected{{"valid", ""},          {"conflict", "内容不同"}, {"invalid", "SKU不能为空"},
                                     {"invalid", "不是有效金额"}, {"invalid", "须填写币种"}, {"invalid", "ISO 4217 币种"},
                                     {"duplicate", "第 2 行"}, {"conflict", "第 3 行"},  {"conflict", "同一目标"}};
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].status, expected[i].status) << "row " << rows[i].row_number;
    std::string all;
    for (const auto& e : rows[i].errors) all += e + "|";
    EXPECT_NE(all.find(expected[i].reason), std::string::npos) << "row " << rows[i].row_number << ": " << all;
  }
  // The currency is stored upper-cased, not merely accepted in lower case.
  EXPECT_EQ(rows[0].data["currency"], "USD");
  EXPECT_FALSE(rows[1].data.contains("unitCost"));  // blank, not "0.00"
  // row_number is the file line, so the first data row under the header is 2.
  EXPECT_EQ(rows[0].row_number, 2u);
}

// suggest_mapping pairs these plain English headers with their fields; every broken mapping below
// must be refused with a reason found in its message.
TEST(Mapping, RequiredFieldsAndKnownColumnsOnly) {
  const auto* products = find_dataset("products");
  const std::vector<std::string> headers{"id", "SKU", "name"};
  EXPECT_EQ(suggest_mapping(*products, headers),
            (Mapping{{"sourceId", "id"}, {"sku", "SKU"}, {"productName", "name"}}));
  struct Case {
    nlohmann::json sent;
    const char* reason;
  };
  // In order: a required field left out, a required field mapped to an empty name, a column the
  // file lacks, a field the dataset does not have, and a JSON array where an object is needed.
  for (const auto& c : std::vector<Case>{
           {{{"sourceId", "id"}, {"sku", "SKU"}}, "必填字段未映射"},
           {{{"sourceId", "id"}, {"sku", "SKU"}, {"productName", ""}}, "必填字段未映射"},
           {{{"sourceId", "id"}, {"sku", "nope"}, {"productName", "name"}}, "没有列"},
           {{{"sourceId", "id"}, {"sku", "SKU"}, {"productName", "name"}, {"price", "name"}}, "未知的字段"},
           {nlohmann::json::array(), "对象"},
       }) {
    auto m = read_mapping(*products, c.sent, headers);
    ASSERT_FALSE(m) << c.sent.dump();
    EXPECT_NE(m.error().message.find(c.reason), std::string::npos) << m.error().message;
  }
  // One column may serve several fields.
  EXPECT_TRUE(read_mapping(*products, {{"sourceId", "SKU"}, {"sku", "SKU"}, {"productName", "name"}}, headers));
}

// Amounts come back with a point and exactly two decimals: -0,5 becomes -0.50 and 7 becomes 7.00.
// No group separator is accepted, so 1,234 is refused rather than read either way, and so are 12,
// and 1e3.
TEST(Amounts, DecimalPointOrCommaAndNothingElse) {
  struct Case {
    const char* in;
    std::optional<std::string> out;
  };
  for (const auto& c : std::vector<Case>{{"12.30", "12.30"}, {"-0,5", "-0.50"}, {"7", "7.00"}, {"1,234.50", std::nullopt},
                                         {"1.234,50", std::nullopt}, {"1,234", std::nullopt}, {"12,", std::nullopt},
                                         {"abc", std::nullopt}, {"1e3", std::nullopt}}) {
    EXPECT_EQ(normalise_amount(c.in), c.out) << c.in;
  }
}

// Fourteen tab-separated columns ending in a newline, so report rows can be appended as they are;
// the tabs in the header make read_delimited pick tab as the delimiter.
const char* kReportHeader =
    "settlement-id\tsettlement-start-date\tsettlement-end-date\tdeposit-date\ttotal-amount\tcurrency\ttransaction-type\t"
    "order-id\tamount-type\tamount-description\tamount\tposted-date\tsku\tquantity-purchased\n";

// Settlement 111 has day-first dates and decimal commas and balances, 20,00 - 3,00 + 0,50 = 17,50;
// settlement 222 uses ISO dates and points. The summary rows end in runs of empty cells, which the
// reader drops.
TEST(SettlementReport, ReadAsAmazonWritesItAndChecked) {
  const std::string report = std::string(kReportHeader) +
                             "111\t05.01.2026 00:00:00 UTC\t19.01.2026 00:00:00 UTC\t21.01.2026 00:00:00 UTC\t17,50\tEUR\t\t\t\t\t\t\t\t\n"
                             "111\t\t\t\t\t\tOrder\t302-1\tItemPrice\tPrincipal\t20,00\t06.01.2026\tA1\t1\n"
                             "111\t\t\t\t\t\tOrder\t302-1\tItemFees\tCommission\t-3,00\t06.01.2026\tA1\t\n"
                             "111\t\t\t\t\t\tOrder\t302-1\tItemFees\tFBAPerUnitFulfillmentFee\t0,50\t06.01.2026\tA1\t\n"
                             "222\t2026-01-05 00:00:00 UTC\t2026-01-19 00:00:00 UTC\t2026-01-21 00:00:00 UTC\t10.00\tUSD\t\t\t\t\t\t\t\t\n"
                             "222\t\t\t\t\t\tOrder\t111-9\tItemPrice\tPrincipal\t12.00\t2026-01-06T08:00:00+00:00\tB2\t2\n"
                             "222\t\t\t\t\t\tOrder\t111-9\tItemFees\tCommission\t-1.80\t2026-01-06T08:00:00+00:00\tB2\t\n";
  const auto rows = classify(kSettlementDataset, report);
  ASSERT_EQ(rows.size(), 7u);
  // The first four rows belong to settlement 111.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(rows[i].status, "valid") << i << rows[i].errors.size();
  // A summary row is keyed settlement/summary; rows[2], the second line of 111 after its summary,
  // is keyed 111/2.
  EXPECT_EQ(rows[0].source_key, "111/summary");
  EXPECT_EQ(rows[2].source_key, "111/2");
  // A day-first date with a UTC suffix becomes an ISO instant: 21.01.2026 00:00:00 UTC gives
  // 2026-01-21T00:00:00Z.
  EXPECT_EQ(rows[0].data["deposit-date"], "2026-01-21T00:00:00Z");
  EXPECT_EQ(rows[2].data["amount"], "-3.00");
  EXPECT_EQ(rows[2].data["currency"], "EUR");  // lines carry the settlement's currency
  // A blank quantity leaves the key out of data rather than storing an empty string.
  EXPECT_FALSE(rows[2].data.contains("quantity-purchased"));
  // An offset of +00:00 is written as Z.
  EXPECT_EQ(rows[5].data["posted-date"], "2026-01-06T08:00:00Z");
  // 12.00 - 1.80 = 10.20, not 10.00: every row of settlement 222 is flagged with the difference.
  for (std::size_t i = 4; i < 7; ++i) {
    EXPECT_EQ(rows[i].status, "invalid");
    ASSERT_FALSE(rows[i].errors.empty());
    EXPECT_NE(rows[i].errors[0].find("相差 -0.20"), std::string::npos) << rows[i].errors[0];
  }
}

// Settlement 333 has a line but no summary. Settlement 444 has a summary, but one line gives five
// as its amount and another gives none. Every row of either settlement is invalid, the summary of
// 444 included.
TEST(SettlementReport, MissingSummaryOrUnreadableRowStopsTheWholeSettlement) {
  const std::string report = std::string(kReportHeader) +
                             "333\t\t\t\t\t\tOrder\t1\tItemPrice\tPrincipal\t5.00\t2026-01-06\tC\t1\n"
                             "444\t\t\t\t5.00\tUSD\t\t\t\t\t\t\t\t\n"
                             "444\t\t\t\t\t\tOrder\t2\tItemPrice\tPrincipal\tfive\t2026-01-06\tC\t1\n"
                             "444\t\t\t\t\t\tOrder\t2\tItemPrice\tShipping\t\t2026-01-06\tC\t1\n";
  const auto rows = classify(kSettlementDataset, report);
  ASSERT_EQ(rows.size(), 4u);
  for (const auto& r : rows) EXPECT_EQ(r.status, "invalid") << r.row_number;
  // Only each row's first error is searched: 333's lone line reports the missing summary, 444's
  // summary reports that the settlement cannot be read, and its blank line reports the missing
  // amount.
  EXPECT_NE(rows[0].errors[0].find("缺少汇总行"), std::string::npos);
  EXPECT_NE(rows[1].errors[0].find("无法读取"), std::string::npos);
  EXPECT_NE(rows[3].errors[0].find("缺少金额"), std::string::npos);
}


// Declared ahead of its definition because the next test already prints it.
std::string problems(const PreviewRow& row);

TEST(SettlementReport, OlderFlatFileBecomesTheSameLinesAsV2) {
  // The same settlement twice: with a type column beside each amount, and with a column per kind.
  const std::string typed =
      "settlement-id\tsettlement-start-date\tsettlement-end-date\tdeposit-date\ttotal-amount\tcurrency\ttransaction-type\t"
      "order-id\tposted-date\tsku\tquantity-purchased\tprice-type\tprice-amount\titem-related-fee-type\t"
      "item-related-fee-amount\tmisc-fee-amount\tother-fee-amount\tother-fee-reason-description\n"
      "555\t2026-01-05 00:00:00 UTC\t2026-01-19 00:00:00 UTC\t2026-01-21 00:00:00 UTC\t14.70\tUSD\n"
      "555\t\t\t\t\t\tOrder\t111-1\t2026-01-06\tA1\t2\tPrincipal\t20.00\tCommission\t-3.00\t0.00\n"
      "555\t\t\t\t\t\tOrder\t111-1\t2026-01-06\tA1\t\tShipping\t1.50\tFBAPerUnitFulfillmentFee\t-3.80\t0.00\n"
      "555\t\t\t\t\t\tother-transaction\t\t2026-01-07\t\t\t\t\t\t\t0.00\t0.00\n"
      "555\t\t\t\t\t\tother-transaction\t\t2026-01-08\t\t\t\t\t\t\t\t0.00\tSubscription\n";
  const std::string named =
      "settlement-id\ttotal-amount\tcurrency\ttransaction-type\torder-id\tposted-date\tsku\tquantity-purchased\t"
      "principal\tshipping\tcommission\tfba-fees\n"
      "555\t14.70\tUSD\n"
      "555\t\t\tOrder\t111-1\t2026-01-06\tA1\t2\t20.00\t1.50\t-3.00\t-3.80\n";
  // The four amounts of order 111-1 sum to 14.70, the summary's total, so every converted line is
  // valid. The typed file's other-transaction rows hold only 0.00 or blanks and add no line.
  const std::vector<std::vector<std::string>> lines{{"ItemPrice", "Principal", "20.00"},
                                                    {"ItemFees", "Commission", "-3.00"},
                                                    {"ItemPrice", "Shipping", "1.50"},
                                                    {"ItemFees", "FBAPerUnitFulfillmentFee", "-3.80"}};
  // Each layout takes the same path: read as delimited text, converted to V2 rows, mapped by
  // suggestion and classified in UTC.
  for (const auto& file : {typed, named}) {
    auto flat = read_delimited(file, {});
    ASSERT_TRUE(flat) << flat.error().message;
    // The outer optional tells whether the table was taken as a flat settlement; the inner result
    // tells whether its conversion succeeded.
    auto v2 = v2_from_flat_settlement(*flat, {});
    ASSERT_TRUE(v2.has_value());
    ASSERT_TRUE(*v2) << (*v2).error().message;
    const auto* dataset = find_dataset(kSettlementDataset);
    auto mapping = read_mapping(*dataset, suggest_mapping(*dataset, (*v2)->headers), (*v2)->headers);
    ASSERT_TRUE(mapping) << mapping.error().message;
    const auto rows = classify_rows(*dataset, **v2, *mapping, *SourceZone::load("UTC"));
    // The summary row, then one line per amount; zero fillers are no lines, the units go with the
    // first amount of their transaction only.
    ASSERT_EQ(rows.size(), 5u) << file;
    for (const auto& r : rows) EXPECT_EQ(r.status, "valid") << r.row_number << ": " << problems(r);
    std::vector<std::vector<std::string>> got;
    for (std::size_t i = 1; i < rows.size(); ++i)
      got.push_back({rows[i].data["amount-type"], rows[i].data["amount-description"], rows[i].data["amount"]});
    // Lines are compared as sorted triples, so the order they come out in is not checked.
    std::sort(got.begin(), got.end());
    auto want = lines;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    // rows[1], the first line after the summary, carries the quantity 2, and no other row does.
    EXPECT_EQ(rows[1].data.value("quantity-purchased", ""), "2");
    int with_units = 0;
    for (const auto& r : rows) with_units += r.data.contains("quantity-purchased");
    EXPECT_EQ(with_units, 1);
  }

  // An unreadable amount names its place in the file, not in the converted lines.
  auto bad = read_delimited("settlement-id\ttotal-amount\tcurrency\tprincipal\n555\t1.00\tUSD\n555\t\t\tone\n", {});
  ASSERT_TRUE(bad);
  auto refused = v2_from_flat_settlement(*bad, {});
  ASSERT_TRUE(refused.has_value());
  ASSERT_FALSE(*refused);
  EXPECT_NE(refused->error().message.find("第 3 行第 D 列「principal」：不是有效金额：one"), std::string::npos)
      << refused->error().message;
  // A V2 report is left alone.
  EXPECT_FALSE(v2_from_flat_settlement(table_of(kReportHeader + std::string("1\t\t\t\t1.00\tUSD\n")), {}).has_value());
}

// 12.345 has a third decimal; the message names the column both by letter and by its header text.
TEST(RowProblems, NameTheColumnAndTheValue) {
  const auto rows = classify("products", "源记录 ID,SKU,品名,单位成本,币种\np1,A1,耳机,12.345,USD\n");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NE(problems(rows[0]).find("D 列「单位成本」：单位成本不是有效金额：12.345"), std::string::npos) << problems(rows[0]);

  // In a workbook of several sheets the refusal also names the sheet read.
  const auto* dataset = find_dataset("products");
  auto table = table_of("源记录 ID,SKU,品名,单位成本,币种\n\np1,A1,耳机,12.345,USD\n");
  // With sheets and sheet set by hand, the classifier reports the row as read from the sheet 成本 of
  // a two-sheet workbook.
  table.sheets = {"说明", "成本"};
  table.sheet = "成本";
  auto mapping = read_mapping(*dataset, suggest_mapping(*dataset, table.headers), table.headers);
  ASSERT_TRUE(mapping) << mapping.error().message;
  const auto in_sheet = classify_rows(*dataset, table, *mapping, *SourceZone::load("Asia/Shanghai"));
  ASSERT_EQ(in_sheet.size(), 1u);
  EXPECT_EQ(in_sheet[0].row_number, 3u) << "the row as the sheet numbers it";
  EXPECT_NE(problems(in_sheet[0]).find("工作表「成本」D 列「单位成本」："), std::string::npos) << problems(in_sheet[0]);
}

// The problems of each row, joined, for matching a reason.
std::string problems(const PreviewRow& row) {
  // Appends | after every error, so a row without errors gives "" and any reason can be searched
  // with find.
  std::string all;
  for (const auto& e : row.errors) all += e + "|";
  return all;
}

// Shared by the tests below; the ProductRows test declares its own local Expect.
struct Expect {
  const char* status;
  const char* reason;  // "" when the row has no problem
};

// An empty reason is found in any string, so {"valid", ""} checks the status alone.
void expect_rows(const std::vector<PreviewRow>& rows, const std::vector<Expect>& expected) {
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].status, expected[i].status) << "row " << rows[i].row_number << ": " << problems(rows[i]);
    EXPECT_NE(problems(rows[i]).find(expected[i].reason), std::string::npos) << "row " << rows[i].row_number << ": " << problems(rows[i]);
  }
}

// Lines sharing a voucher key must agree and balance. A fault in one line makes the others of that
// voucher invalid with 无法读取, as e6 shows for e5 and e8 for e9.
TEST(HistoricalVouchers, LinesFormVouchersThatMustBalance) {
  const auto rows = classify("vouchers",
                             "分录ID,凭证键,凭证日期,凭证字,凭证号,摘要,科目编码,借方金额,贷方金额\n"
                             "e1,V1,2026/3/5,记,7,收货款,1002,100.00,\n"     // V1 balances
                             "e2,V1,2026-03-05,记,7,收货款,1122,,100.00\n"
                             "e3,V2,2026-03-06,记,,付运费,6601,30.00,\n"     // V2: 30 against 29.99
                             "e4,V2,2026-03-06,记,,付运费,1002,,29.99\n"
                             "e5,V3,2026-03-07,记,,两边都有,1002,5.00,5.00\n" // both sides, and V3 then cannot be read
                             "e6,V3,2026-03-07,记,,对方,1122,,5.00\n"
                             "e7,V4,2026-03-08,记,,只有一行,1002,1.00,\n"    // a voucher of one line
                             "e8,V5,2026-03-09,记,,日期不一,1002,2.00,\n"    // lines disagree on the date
                             "e9,V5,2026-03-10,记,,日期不一,1122,,2.00\n"
                             "e10,V6,2026-03-11,账,,错字,1002,3.00,\n"       // not a voucher word
                             "e11,V6,2026-03-11,账,,错字,1122,,3.00\n");
  expect_rows(rows, {{"valid", ""},
                     {"valid", ""},
                     {"invalid", "借贷不平衡：借方 30.00，贷方 29.99"},
                     {"invalid", "借贷不平衡"},
                     {"invalid", "只能填写借方或贷方"},
                     {"invalid", "无法读取"},
                     {"invalid", "至少需要两行"},
                     {"invalid", "无法读取"},  // its partner disagrees, so the voucher cannot go in
                     {"invalid", "须一致"},
                     {"invalid", "凭证字"},
                     {"invalid", "凭证字"}});
  // 2026/3/5 and 2026-03-05 read as the same day, which is why the lines of V1 agree and V1
  // passes.
  EXPECT_EQ(rows[0].data["date"], "2026-03-05");  // 2026/3/5 read as a calendar day
}

// Both limits are tested from both sides. Voucher number 999999 and attachment count 0009999,
// leading zeros included, pass; 1000000, 10000 and -1 are refused on every line of their voucher.
TEST(HistoricalVouchers, NumbersAndAttachmentsStayWithinWhatTheEditorSaves) {
  const auto rows = classify("vouchers",
                             "分录ID,凭证键,凭证日期,凭证字,凭证号,摘要,科目编码,借方金额,贷方金额,附件数\n"
                             "e1,V1,2026-03-05,记,999999,大号,1002,1.00,,0009999\n"  // both at their limits
                             "e2,V1,2026-03-05,记,999999,大号,1122,,1.00,0009999\n"
                             "e3,V2,2026-03-06,记,1000000,过大,1002,1.00,,0\n"       // a number past the limit
                             "e4,V2,2026-03-06,记,1000000,过大,1122,,1.00,0\n"
                             "e5,V3,2026-03-07,记,8,附件多,1002,1.00,,10000\n"       // more attachments than the editor keeps
                             "e6,V3,2026-03-07,记,8,附件多,1122,,1.00,10000\n"
                             "e7,V4,2026-03-08,记,9,附件负,1002,1.00,,-1\n"
                             "e8,V4,2026-03-08,记,9,附件负,1122,,1.00,-1\n");
  expect_rows(rows, {{"valid", ""},
                     {"valid", ""},
                     {"invalid", "凭证号须是 1 到 999999 的整数"},
                     {"invalid", "凭证号须是"},
                     {"invalid", "附件数须是 0 到 9999 的整数"},
                     {"invalid", "附件数须是"},
                     {"invalid", "附件数须是"},
                     {"invalid", "附件数须是"}});
}

TEST(OpeningBalances, AFileMustBalanceAsItsTrialBalanceDid) {
  const std::string header = "源记录 ID,科目编码,期初借方,期初贷方\n";
  // A 1000.00 debit on one account against a 1000.00 credit on another balances.
  expect_rows(classify("opening_balances", header + "o1,1002,1000.00,\no2,4001,,1000.00\n"), {{"valid", ""}, {"valid", ""}});
  // Every row carries the imbalance: totals of 1000.00 and 999.00 give a difference of 1.00.
  expect_rows(classify("opening_balances", header + "o1,1002,1000.00,\no2,4001,,999.00\n"),
              {{"invalid", "借贷不平衡：借方合计 1000.00，贷方合计 999.00，相差 1.00"}, {"invalid", "相差 1.00"}});
  // A row's own problem comes first; the balance is judged only once every row reads.
  expect_rows(classify("opening_balances", header + "o1,1002,,\no2,4001,-5.00,\no3,2202,1.00,\n"),
              {{"invalid", "至少填写一项"}, {"invalid", "不能为负数"}, {"valid", ""}});
}

// Each case reads a one-row file and expects either a stored value for a field or, when value is
// nullptr, an invalid row without that field.
TEST(FieldKinds, DaysDirectionsAndCountriesReadStrictly) {
  struct Case {
    const char* dataset;
    const char* file;
    const char* field;
    const char* value;  // nullptr: refused
  };
  const std::string postings = "源记录 ID,资金账户,收支方向,金额,记账时间,收支项目\n";
  const std::string stores = "源记录 ID,店铺名称,站点编码,国家,币种\n";
  const std::string requests = "源记录 ID,申请单号,供应商,申请金额,期望付款日\n";
  for (const auto& c : std::vector<std::pair<std::string, Case>>{
           {postings + "f,招行,收入,1,2026-01-05 10:00,货款\n", {"fund_postings", "", "direction", "in"}},
           {postings + "f,招行,expense,1,2026-01-05 10:00,货款\n", {"fund_postings", "", "direction", "out"}},
           {postings + "f,招行,借,1,2026-01-05 10:00,货款\n", {"fund_postings", "", "direction", nullptr}},
           {postings + "f,招行,收入,1,2026-01-05 10:00,货款\n", {"fund_postings", "", "postedAt", "2026-01-05T02:00:00Z"}},
           {stores + "s,店,ATVPDKIKX0DER,us,usd\n", {"stores", "", "country", "US"}},
           {stores + "s,店,ATVPDKIKX0DER,USA,USD\n", {"stores", "", "country", nullptr}},
           {requests + "r,QK1,供,1,2026.2.28\n", {"payment_requests", "", "expectedPayDate", "2026-02-28"}},
           {requests + "r,QK1,供,1,2026-02-30\n", {"payment_requests", "", "expectedPayDate", nullptr}},
           {requests + "r,QK1,供,1,28/02/2026\n", {"payment_requests", "", "expectedPayDate", nullptr}},
       }) {
    const auto rows = classify(c.second.dataset, c.first);
    ASSERT_EQ(rows.size(), 1u) << c.first;
    if (c.second.value) {
      EXPECT_EQ(rows[0].data.value(c.second.field, ""), c.second.value) << c.first << problems(rows[0]);
    } else {
      EXPECT_EQ(rows[0].status, "invalid") << c.first;
      EXPECT_FALSE(rows[0].data.contains(c.second.field)) << c.first;
    }
  }
}

}  // namespace
}  // namespace tovrel::migration

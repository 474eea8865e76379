// The statement formats of the two accounting standards against the real service: a company chooses
// its standard when it writes its chart, and each format's statements are checked on a month of
// vouchers worked by hand (January 2033 in the second demo company, which has none of its own):
//
//   capital 10 000 in the bank; goods 3 000 bought with 390 input VAT on credit, the supplier paid;
//   goods sold for 5 000 with 650 output VAT on credit, their cost 2 000; 4 000 collected at PingPong,
//   250 commission taken from the receivable; rent 800 and salaries 1 200 (accrued, then paid);
//   equipment 2 400 bought and depreciated 100; a loan of 5 000 and its interest 50.
//
//   cash 11 160 = 10 000 - 3 390 + 4 000 - 800 - 1 200 - 2 400 + 5 000 - 50
//   assets 15 860 = cash 11 160 + receivable 1 400 + goods 1 000 + equipment 2 300
//   liabilities 5 260 = loan 5 000 + VAT 260; equity 10 600 = capital 10 000 + profit 600
//   profit 600 = 5 000 - 2 000 - 800 - 1 200 - 100 - 250 - 50
#include <map>

#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

struct Line {
  std::string code;
  json debit = nullptr, credit = nullptr;
};

class StatementFormatsApi : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    ServiceSuite::SetUp();
    books = second_admin();
    for (const auto& s : c.get("finance/accounting/subjects/list", books.auth()).json) ids[s["subjectCode"]] = s["subjectId"];
    static bool posted = false;
    if (!posted) {
      posted = true;
      post_fixture();
    }
  }

  void post_fixture() {
    ASSERT_EQ(c.get("finance/accounting/periods/initByYear?year=2033", books.auth()).status, 200);
    const std::vector<std::vector<Line>> vouchers = {
        {{"100201", "10000.00"}, {"4001", nullptr, "10000.00"}},
        {{"1405", "3000.00"}, {"22210101", "390.00"}, {"2202", nullptr, "3390.00"}},
        {{"2202", "3390.00"}, {"100201", nullptr, "3390.00"}},
        {{"112201", "5650.00"}, {"6001", nullptr, "5000.00"}, {"22210102", nullptr, "650.00"}},
        {{"6401", "2000.00"}, {"1405", nullptr, "2000.00"}},
        {{"101201", "4000.00"}, {"112201", nullptr, "4000.00"}},
        {{"660101", "250.00"}, {"112201", nullptr, "250.00"}},
        {{"660203", "800.00"}, {"100201", nullptr, "800.00"}},
        {{"660201", "1200.00"}, {"221101", nullptr, "1200.00"}},
        {{"221101", "1200.00"}, {"100201", nullptr, "1200.00"}},
        {{"1601", "2400.00"}, {"100201", nullptr, "2400.00"}},
        {{"660206", "100.00"}, {"1602", nullptr, "100.00"}},
        {{"100201", "5000.00"}, {"2001", nullptr, "5000.00"}},
        {{"660301", "50.00"}, {"100201", nullptr, "50.00"}},
    };
    int number = 0;
    for (const auto& lines : vouchers) {
      json entries = json::array();
      for (const auto& l : lines)
        entries.push_back({{"summary", "格式测试"}, {"subjectId", ids.at(l.code)}, {"debitAmount", l.debit}, {"creditAmount", l.credit}});
      Reply made = c.post("finance/accounting/vouchers",
                          {{"voucherType", "记"}, {"voucherNo", std::to_string(++number)}, {"voucherDate", "2033-01-15"},
                           {"voucherStatus", 1}, {"entries", entries}},
                          books.auth());
      ASSERT_EQ(made.status, 201) << made.body;
      pass(made.json["voucherId"]);
    }
  }

  void pass(const json& id) {
    ASSERT_EQ(c.post("finance/accounting/vouchers/approve", json::array({id}), books.auth()).status, 200);
    ASSERT_EQ(c.post("finance/accounting/vouchers/passVouchers", json::array({id}), books.auth()).status, 200);
  }

  // Line code → the line, of a statement that must generate, beside the comparison its format uses.
  std::map<std::string, json> lines(const std::string& code, const std::string& compare_type) {
    Reply r = c.post("finance/accounting/report/generate",
                     {{"templateCode", code}, {"period", "203301"}, {"amountUnit", "1"}, {"compareType", compare_type}},
                     books.auth());
    EXPECT_EQ(r.status, 200) << code << " " << r.body;
    std::map<std::string, json> out;
    for (const auto& l : r.json["items"]) out[l["itemCode"]] = l;
    return out;
  }

  ApiClient c = client();
  SignedIn books;
  std::map<std::string, std::string> ids;
};

TEST_F(StatementFormatsApi, EachStandardsStatementsTieToTheBooks) {
  for (const std::string standard : {"SMALL_BUSINESS", "ENTERPRISE"}) {
    SCOPED_TRACE(standard);
    Reply chosen = c.get("finance/accounting/subjects/init/current?standard=" + standard, books.auth());
    ASSERT_EQ(chosen.status, 200) << chosen.body;

    // The statement pages open with the chosen standard's templates and the comparison each form prints.
    Reply listed = c.get("finance/accounting/report-templates/list?pageNum=1&pageSize=1000", books.auth());
    ASSERT_EQ(listed.status, 200) << listed.body;
    const json& rows = listed.json["rows"];
    ASSERT_GE(rows.size(), 3u) << rows.dump();
    const std::vector<std::pair<std::string, std::string>> first = {
        {standard + "_BALANCE_SHEET", "YEAR_OPENING"}, {standard + "_INCOME_STATEMENT", "YEAR_TO_DATE"}, {standard + "_CASH_FLOW", "YEAR_TO_DATE"}};
    for (std::size_t i = 0; i < first.size(); ++i) {
      EXPECT_EQ(rows[i]["templateCode"], first[i].first) << rows.dump();
      EXPECT_EQ(rows[i]["compareType"], first[i].second) << rows.dump();
      EXPECT_EQ(rows[i]["accountingStandard"], standard);
    }

    auto sheet = lines(standard + "_BALANCE_SHEET", "YEAR_OPENING");
    const std::vector<std::pair<std::string, std::int64_t>> sheet_figures = {
        {"MONETARY_FUNDS", 1116000}, {"ACCOUNTS_RECEIVABLE", 140000}, {"INVENTORIES", 100000},
        {"FIXED_ASSETS", 230000},    {"ASSETS_TOTAL", 1586000},       {"TAXES_PAYABLE", 26000},
        {"LIABILITIES_TOTAL", 526000}, {"RETAINED_EARNINGS", 60000},  {"LIABILITIES_EQUITY_TOTAL", 1586000}};
    for (const auto& [code, cents] : sheet_figures) {
      ASSERT_TRUE(sheet.contains(code)) << code;
      EXPECT_EQ(sheet[code]["amountCents"], cents) << code;
      EXPECT_EQ(sheet[code]["comparisonAmountCents"], 0) << code << ": the books opened in January";
    }
    EXPECT_EQ(sheet["CURRENT_ASSETS"]["isHeading"], true);
    EXPECT_TRUE(sheet["CURRENT_ASSETS"]["amount"].is_null()) << "a heading prints without an amount";
    EXPECT_EQ(c.post("finance/accounting/report/validate?templateCode=" + standard + "_BALANCE_SHEET&period=203301",
                     json::object(), books.auth())
                  .status,
              200);

    auto income = lines(standard + "_INCOME_STATEMENT", "YEAR_TO_DATE");
    EXPECT_EQ(income["OPERATING_REVENUE"]["amountCents"], 500000);
    EXPECT_EQ(income["NET_PROFIT"]["amountCents"], 60000);
    EXPECT_EQ(income["NET_PROFIT"]["comparisonAmountCents"], 60000) << "January's year to date is January";

    // Every line is read from the books; together they account for the whole movement of cash.
    auto cash = lines(standard + "_CASH_FLOW", "YEAR_TO_DATE");
    const std::vector<std::pair<std::string, std::int64_t>> cash_figures = {
        {"OP_PURCHASES", 339000}, {"OP_EMPLOYEES", 120000}, {"OP_TAXES", 0},
        {"OPERATING_NET", -139000}, {"INVESTING_NET", -240000}, {"FINANCING_NET", 1495000},
        {"CASH_BEGIN", 0},          {"CASH_END", 1116000}};
    for (const auto& [code, cents] : cash_figures) {
      ASSERT_TRUE(cash.contains(code)) << code;
      EXPECT_EQ(cash[code]["amountCents"], cents) << code;
    }
    EXPECT_EQ(cash["OPERATING_ACTIVITIES"]["isHeading"], true);
  }

  // A standard the service does not know is refused, and the choice stays as it was.
  EXPECT_EQ(c.get("finance/accounting/subjects/init/current?standard=IFRS", books.auth()).status, 400);
  Reply listed = c.get("finance/accounting/report-templates/list?pageNum=1&pageSize=1000", books.auth());
  EXPECT_EQ(listed.json["rows"][0]["templateCode"], "ENTERPRISE_BALANCE_SHEET");
}

// 结转损益 moves the month's profit to 本年利润: the income statement still shows the month's movement,
// and the balance sheet and the cash-flow statement come out as before it.
TEST_F(StatementFormatsApi, CarryingProfitOverChangesNoStatement) {
  // Each standard's templates are written when the statement pages are next opened after it is chosen.
  for (const std::string standard : {"SMALL_BUSINESS", "ENTERPRISE"}) {
    ASSERT_EQ(c.get("finance/accounting/subjects/init/current?standard=" + standard, books.auth()).status, 200);
    ASSERT_EQ(c.get("finance/accounting/report-templates/list?pageNum=1&pageSize=1000", books.auth()).status, 200);
  }
  std::string period;
  for (const auto& p : c.get("finance/accounting/periods/list?pageNum=1&pageSize=1000", books.auth()).json)
    if (p["periodCode"] == "203301") period = p["periodId"];
  Reply carried = c.post("finance/accounting/closing/profit-and-loss", {{"periodId", period}}, books.auth());
  ASSERT_EQ(carried.status, 200) << carried.body;
  EXPECT_EQ(carried.json["profit"], "600.00");
  pass(carried.json["voucherId"]);

  for (const std::string standard : {"SMALL_BUSINESS", "ENTERPRISE"}) {
    SCOPED_TRACE(standard);
    EXPECT_EQ(lines(standard + "_INCOME_STATEMENT", "YEAR_TO_DATE")["NET_PROFIT"]["amountCents"], 60000);
    EXPECT_EQ(lines(standard + "_INCOME_STATEMENT", "YEAR_TO_DATE")["NET_PROFIT"]["comparisonAmountCents"], 60000);
    auto sheet = lines(standard + "_BALANCE_SHEET", "YEAR_OPENING");
    EXPECT_EQ(sheet["RETAINED_EARNINGS"]["amountCents"], 60000);
    EXPECT_EQ(sheet["LIABILITIES_EQUITY_TOTAL"]["amountCents"], 1586000);
    EXPECT_EQ(lines(standard + "_CASH_FLOW", "YEAR_TO_DATE")["FINANCING_NET"]["amountCents"], 1495000);
  }
}

}  // namespace
}  // namespace tovrel::testing

// Statements against the real service: a small set of vouchers in the second demo company (which
// has no vouchers of its own), and the seeded templates' figures checked against sums worked by hand.
#include <algorithm>
#include <map>

#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// A voucher entry given by subject code. The side that is not used stays JSON null and is sent as
// null.
struct Line {
  std::string code;
  json debit = nullptr, credit = nullptr;
};

class ReportApi : public ServiceSuite<DefaultService> {
 protected:
  // ids maps subject code to subject id and is rebuilt before every test, so post can look up each
  // line's subject.
  void SetUp() override {
    ServiceSuite::SetUp();
    books = second_admin();
    for (const auto& s : c.get("finance/accounting/subjects/list", books.auth()).json) ids[s["subjectCode"]] = s["subjectId"];
    // The static flag posts the vouchers once for the whole test program. The hand-worked figures
    // below assume exactly one copy of them.
    static bool posted = false;
    if (!posted) {
      posted = true;
      post_fixture();
    }
  }

  // January 2033: capital paid in, a purchase with input VAT, a sale and its cost, rent.
  // February: a collection, another sale and its commission, the supplier paid, depreciation, and
  // a rent voucher never posted (it must count nowhere).
  void post_fixture() {
    // The 2033 periods have to exist before vouchers dated in them are created.
    ASSERT_EQ(c.get("finance/accounting/periods/initByYear?year=2033", books.auth()).status, 200);
    post("1", "2033-01-03", {{"100201", "10000.00"}, {"4001", nullptr, "10000.00"}});
    // 3000.00 goes to stock and 390.00 to input VAT, against 3390.00 owed to the supplier.
    post("2", "2033-01-08", {{"1405", "3000.00"}, {"22210101", "390.00"}, {"2202", nullptr, "3390.00"}});
    post("3", "2033-01-20", {{"112201", "5000.00"}, {"6001", nullptr, "5000.00"}});
    post("4", "2033-01-31", {{"6401", "2000.00"}, {"1405", nullptr, "2000.00"}});
    post("5", "2033-01-31", {{"660203", "800.00"}, {"100201", nullptr, "800.00"}});
    // 4000.00 of receivables is collected into 1012, which the figures below count as money at
    // PingPong.
    post("1", "2033-02-05", {{"101201", "4000.00"}, {"112201", nullptr, "4000.00"}});
    post("2", "2033-02-18", {{"112201", "2500.00"}, {"6001", nullptr, "2500.00"}});
    post("3", "2033-02-18", {{"660101", "250.00"}, {"112201", nullptr, "250.00"}});
    post("4", "2033-02-25", {{"2202", "3390.00"}, {"100201", nullptr, "3390.00"}});
    // 100.00 of depreciation is credited to 1602 while no fixed-asset cost has been booked.
    post("5", "2033-02-28", {{"660206", "100.00"}, {"1602", nullptr, "100.00"}});
    post("6", "2033-02-28", {{"660203", "999.00"}, {"100201", nullptr, "999.00"}}, false);
  }

  // Creates the voucher pending (status 1), then approves and passes it unless posted is false.
  // ASSERT failures return only from this helper.
  void post(const std::string& number, const std::string& date, const std::vector<Line>& lines, bool posted = true) {
    json entries = json::array();
    for (const auto& l : lines)
      entries.push_back({{"summary", "报表测试 " + number}, {"subjectId", ids.at(l.code)}, {"debitAmount", l.debit},
                         {"creditAmount", l.credit}});
    Reply made = c.post("finance/accounting/vouchers",
                        {{"voucherType", "记"}, {"voucherNo", number}, {"voucherDate", date}, {"voucherStatus", 1},
                         {"entries", entries}},
                        books.auth());
    ASSERT_EQ(made.status, 201) << made.body;
    if (!posted) return;
    const json id = json::array({made.json["voucherId"]});
    ASSERT_EQ(c.post("finance/accounting/vouchers/approve", id, books.auth()).status, 200);
    ASSERT_EQ(c.post("finance/accounting/vouchers/passVouchers", id, books.auth()).status, 200);
  }

  Reply generate(const std::string& code, const std::string& period, const std::string& compare = "",
                 const std::string& unit = "1") {
    json body = {{"templateCode", code}, {"period", period}, {"amountUnit", unit}};
    // comparePeriod is sent only when given, so a statement without it has no comparison column.
    if (!compare.empty()) body["comparePeriod"] = compare;
    return c.post("finance/accounting/report/generate", body, books.auth());
  }
  // Line code → the line, of a statement that must generate.
  std::map<std::string, json> lines(const std::string& code, const std::string& period, const std::string& compare = "") {
    Reply r = generate(code, period, compare);
    EXPECT_EQ(r.status, 200) << r.body;
    std::map<std::string, json> out;
    for (const auto& l : r.json["items"]) out[l["itemCode"]] = l;
    return out;
  }
  // Without a period, only the template's formulas are checked, not the balance of the figures.
  Reply validate(const std::string& code, const std::string& period = "") {
    std::string path = "finance/accounting/report/validate?templateCode=" + url_encode(code);
    if (!period.empty()) path += "&period=" + period;
    return c.post(path, json::object(), books.auth());
  }
  std::string template_id(const std::string& code) {
    const Reply list = c.get("finance/accounting/report-templates/list?pageNum=1&pageSize=1000", books.auth());
    for (const auto& t : list.json["rows"])
      if (t["templateCode"] == code) return t["templateId"];
    // Records a failure but still returns an empty id, so the calling test carries on.
    ADD_FAILURE() << "no template " << code;
    return "";
  }
  std::map<std::string, json> items(const std::string& template_id) {
    std::map<std::string, json> out;
    const Reply list = c.get("finance/accounting/report-items/list?templateId=" + template_id, books.auth());
    for (const auto& i : list.json)
      out[i["itemCode"]] = i;
    return out;
  }
  Reply put(const std::string& path, const json& body) { return c.put(path, body, books.auth()); }
  // Builds an item body. formulaType is always the same as dataType, and itemLevel is sent as "1"
  // even though the service works the level out from the parent.
  json item(const std::string& template_id, const std::string& code, const std::string& parent, const std::string& rule,
            const std::string& data_type = "FORMULA") {
    return {{"templateId", template_id}, {"itemCode", code},     {"itemName", "测试 " + code}, {"parentCode", parent},
            {"itemLevel", "1"},          {"dataType", data_type}, {"formulaType", data_type},   {"calculationRule", rule},
            {"status", "1"},             {"isLeaf", false},       {"isShowZero", true}};
  }

  ApiClient c = client();
  SignedIn books;
  std::map<std::string, std::string> ids;
};

TEST_F(ReportApi, SeededBalanceSheetTiesOnHandWorkedFigures) {
  struct Expected {
    std::string code;
    std::int64_t february, january;
  };
  // February's current assets are 9810 + 3250 + 1000 = 14060, less 100 of depreciation, giving a
  // total of 13960. Liabilities are 0 − 390 = −390; with 10000 of capital and 4350 of profit, the
  // other side also comes to 13960. January is 9200 + 5000 + 1000 = 15200.
  const std::vector<Expected> cases = {
      {"MONETARY_FUNDS", 981000, 920000},       // 10000 - 800 - 3390 in the bank, 4000 at PingPong
      {"ACCOUNTS_RECEIVABLE", 325000, 500000},  // 5000 + 2500 - 4000 - 250
      {"INVENTORIES", 100000, 100000},
      {"CURRENT_ASSETS", 1406000, 1520000},
      {"FIXED_ASSETS", -10000, 0},              // depreciation with no cost booked yet
      {"ASSETS_TOTAL", 1396000, 1520000},
      {"ACCOUNTS_PAYABLE", 0, 339000},
      {"TAXES_PAYABLE", -39000, -39000},       // input VAT waiting to be set off
      {"LIABILITIES_TOTAL", -39000, 300000},
      {"RETAINED_EARNINGS", 435000, 220000},    // profit not yet carried over still counts
      {"LIABILITIES_EQUITY_TOTAL", 1396000, 1520000},
  };
  auto sheet = lines("BALANCE_SHEET", "203302", "203301");
  for (const auto& e : cases) {
    ASSERT_TRUE(sheet.contains(e.code)) << e.code;
    EXPECT_EQ(sheet[e.code]["amountCents"], e.february) << e.code;
    EXPECT_EQ(sheet[e.code]["comparisonAmountCents"], e.january) << e.code;
    EXPECT_EQ(sheet[e.code]["changeAmountCents"], e.february - e.january) << e.code;
  }
  EXPECT_EQ(sheet["ASSETS_TOTAL"]["amount"], 13960.0);
  // (13960 − 15200) / 15200 = −8.157%, rounded to two places.
  EXPECT_EQ(sheet["ASSETS_TOTAL"]["changeRate"], "-8.16%");   // -1240 / 15200
  EXPECT_EQ(sheet["MONETARY_FUNDS"]["changeRate"], "6.63%");  // 610 / 9200
  // January's fixed assets are zero, so there is no rate to divide out.
  EXPECT_TRUE(sheet["FIXED_ASSETS"]["changeRate"].is_null()) << "nothing to compare with";
  EXPECT_EQ(sheet["CURRENT_ASSETS"]["itemLevel"], 1);
  EXPECT_EQ(sheet["MONETARY_FUNDS"]["itemLevel"], 2);
  EXPECT_EQ(sheet["CURRENT_ASSETS"]["lineNumber"], 1);
  EXPECT_EQ(sheet["MONETARY_FUNDS"]["lineNumber"], 2);

  EXPECT_EQ(validate("BALANCE_SHEET", "203302").status, 200);
  EXPECT_EQ(validate("BALANCE_SHEET", "203301").status, 200);
  EXPECT_EQ(validate("BALANCE_SHEET").status, 200);

  // Without a comparison period there is nothing to compare: no comparison, change or rate.
  auto alone = lines("BALANCE_SHEET", "203302");
  EXPECT_TRUE(alone["ASSETS_TOTAL"]["comparisonAmount"].is_null());
  EXPECT_TRUE(alone["ASSETS_TOTAL"]["changeAmount"].is_null());
  EXPECT_TRUE(alone["ASSETS_TOTAL"]["changeRate"].is_null());
}

// A line names the subjects its figure is read from (a group through its children), and the general
// ledger narrowed to those subjects and the period shows the balances that make the figure.
TEST_F(ReportApi, AStatementLineLeadsToTheLedgerOfItsSubjects) {
  auto sheet = lines("BALANCE_SHEET", "203302");
  // A group line lists every subject it reads. Monetary funds reads three of them.
  EXPECT_EQ(sheet["MONETARY_FUNDS"]["subjectCodes"], json::array({"1001", "1002", "1012"}));
  const json current = sheet["CURRENT_ASSETS"]["subjectCodes"];
  for (const char* code : {"1001", "1122", "1231", "1405"})
    EXPECT_NE(std::find(current.begin(), current.end(), code), current.end()) << "current assets read " << code;

  // Asks for the general ledger of only monetary funds' subjects in February 2033.
  Reply ledger = c.post("finance/accounting/general-ledger/listInfo",
                        {{"pageNum", 1}, {"pageSize", 50}, {"period", "203302"}, {"subjectCodes", sheet["MONETARY_FUNDS"]["subjectCodes"]}},
                        books.auth());
  ASSERT_EQ(ledger.status, 200) << ledger.body;
  std::int64_t closing = 0;
  std::vector<std::string> codes;
  for (const auto& row : ledger.json["rows"]) {
    codes.push_back(row["subjectCode"]);
    closing += row["endBalanceCents"].get<std::int64_t>();
  }
  // Cash on hand was never touched, so the ledger has no row for it.
  EXPECT_EQ(codes, (std::vector<std::string>{"1002", "1012"}));
  // The closings are 10000 − 800 − 3390 = 5810 in 1002 and 4000 in 1012, which sum to the line's
  // 9810.
  EXPECT_EQ(closing, sheet["MONETARY_FUNDS"]["amountCents"]);

  // Malformed subject codes are refused with a message: a bare string instead of an array, a
  // number instead of a code string, or an unknown code.
  for (const json& bad : {json("1001"), json::array({1001}), json::array({"9999"})}) {
    Reply r = c.post("finance/accounting/general-ledger/listInfo", {{"pageNum", 1}, {"pageSize", 50}, {"subjectCodes", bad}}, books.auth());
    EXPECT_TRUE(r.status == 400 || r.status == 404) << bad.dump() << " " << r.status;
    EXPECT_FALSE(r.json.value("message", "").empty()) << bad.dump();
  }
}

TEST_F(ReportApi, ProfitEqualsTheMovementOfRetainedEarnings) {
  auto income = lines("INCOME_STATEMENT", "203302", "203301");
  EXPECT_EQ(income["OPERATING_REVENUE"]["amountCents"], 250000);
  EXPECT_EQ(income["SELLING_EXPENSES"]["amountCents"], 25000);
  // February's administrative expenses are only the 100.00 of depreciation on 660206.
  EXPECT_EQ(income["ADMINISTRATIVE_EXPENSES"]["amountCents"], 10000) << "the unposted 999.00 counts nowhere";
  // 2500 of revenue, less 250 of commission and 100 of depreciation, gives 2150.00.
  EXPECT_EQ(income["NET_PROFIT"]["amountCents"], 215000);
  EXPECT_EQ(income["NET_PROFIT"]["comparisonAmountCents"], 220000);  // 5000 - 2000 - 800
  EXPECT_EQ(income["NET_PROFIT"]["changeRate"], "-2.27%");

  auto sheet = lines("BALANCE_SHEET", "203302", "203301");
  // Retained earnings go from 2200 to 4350, a movement equal to February's profit of 2150.
  EXPECT_EQ(sheet["RETAINED_EARNINGS"]["changeAmountCents"], income["NET_PROFIT"]["amountCents"]);

  // The cash-flow statement explains the same movement of cash the balance sheet shows.
  auto cash = lines("CASH_FLOW", "203302");
  EXPECT_EQ(cash["CF_NET_PROFIT"]["amountCents"], 215000);
  // 2150 of profit, plus 100 of depreciation, plus the 1750 fall in receivables (5000 to 3250),
  // minus the 3390 paid to the supplier, gives 610. That is 9810 − 9200.
  EXPECT_EQ(cash["OPERATING_NET"]["amountCents"], 61000);  // 2150 + 100 + 1750 - 3390
  EXPECT_EQ(cash["CASH_BEGIN"]["amountCents"], 920000);
  EXPECT_EQ(cash["CASH_END"]["amountCents"], sheet["MONETARY_FUNDS"]["amountCents"]);
}

// The comparison column as the printed forms have it: the income statement beside its year to date
// (本年累计金额), the balance sheet beside the balances the year opened with (年初余额). January 2034
// adds capital, so the new year's opening is February 2033's close and its year to date starts again.
TEST_F(ReportApi, ComparisonsGiveTheYearToDateAndTheYearsOpening) {
  // Posted once for the program, for the same reason as the fixture's flag.
  static bool next_year = false;
  if (!next_year) {
    next_year = true;
    ASSERT_EQ(c.get("finance/accounting/periods/initByYear?year=2034", books.auth()).status, 200);
    post("1", "2034-01-10", {{"100201", "500.00"}, {"4001", nullptr, "500.00"}});
  }
  auto compared = [&](const std::string& code, const std::string& period, const std::string& type) {
    Reply r = c.post("finance/accounting/report/generate",
                     {{"templateCode", code}, {"period", period}, {"amountUnit", "1"}, {"compareType", type}}, books.auth());
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json["compareType"], type);
    std::map<std::string, json> out;
    for (const auto& l : r.json["items"]) out[l["itemCode"]] = l;
    return out;
  };
  struct Case {
    std::string code, period, type, item;
    std::int64_t amount, comparison;
  };
  // Year to date, February's revenue is 5000 + 2500 = 7500 and its net profit is 2200 + 2150 =
  // 4350. 2034 has only capital, so its profit is zero. 2033 opened with no balances, so February
  // 2033's year-opening column is zero.
  const std::vector<Case> cases = {
      {"INCOME_STATEMENT", "203302", "YEAR_TO_DATE", "OPERATING_REVENUE", 250000, 750000},
      {"INCOME_STATEMENT", "203302", "YEAR_TO_DATE", "NET_PROFIT", 215000, 435000},
      {"INCOME_STATEMENT", "203301", "YEAR_TO_DATE", "NET_PROFIT", 220000, 220000},
      {"INCOME_STATEMENT", "203401", "YEAR_TO_DATE", "NET_PROFIT", 0, 0},
      {"CASH_FLOW", "203302", "YEAR_TO_DATE", "CASH_BEGIN", 920000, 0},
      {"CASH_FLOW", "203302", "YEAR_TO_DATE", "CASH_END", 981000, 981000},
      {"BALANCE_SHEET", "203401", "YEAR_OPENING", "ASSETS_TOTAL", 1446000, 1396000},
      {"BALANCE_SHEET", "203401", "YEAR_OPENING", "PAID_IN_CAPITAL", 1050000, 1000000},
      {"BALANCE_SHEET", "203401", "YEAR_OPENING", "LIABILITIES_EQUITY_TOTAL", 1446000, 1396000},
      {"BALANCE_SHEET", "203302", "YEAR_OPENING", "ASSETS_TOTAL", 1396000, 0},
  };
  for (const auto& e : cases) {
    auto got = compared(e.code, e.period, e.type);
    ASSERT_TRUE(got.contains(e.item)) << e.item;
    EXPECT_EQ(got[e.item]["amountCents"], e.amount) << e.code << " " << e.period << " " << e.item;
    EXPECT_EQ(got[e.item]["comparisonAmountCents"], e.comparison) << e.code << " " << e.period << " " << e.item;
  }

  // Headings whose sum a total line shows are marked; a line with its own figure is not.
  auto sheet = lines("BALANCE_SHEET", "203302");
  EXPECT_EQ(sheet["CURRENT_ASSETS"]["isHeading"], true);
  EXPECT_EQ(sheet["MONETARY_FUNDS"]["isHeading"], false);
  EXPECT_EQ(sheet["CURRENT_ASSETS_TOTAL"]["isHeading"], false);

  // An unknown compareType is refused with 400, not ignored.
  EXPECT_EQ(c.post("finance/accounting/report/generate",
                   {{"templateCode", "BALANCE_SHEET"}, {"period", "203302"}, {"compareType", "LAST_CENTURY"}}, books.auth())
                .status,
            400);
}

TEST_F(ReportApi, AmountsComeBackInYuanWhateverTheUnit) {
  Reply yuan = generate("BALANCE_SHEET", "203302", "", "1");
  Reply ten_thousands = generate("BALANCE_SHEET", "203302", "", "10000");
  ASSERT_EQ(yuan.status, 200) << yuan.body;
  ASSERT_EQ(ten_thousands.status, 200) << ten_thousands.body;
  // The item amounts are identical whatever unit is asked for; the unit is only echoed back.
  EXPECT_EQ(yuan.json["items"], ten_thousands.json["items"]);
  EXPECT_EQ(ten_thousands.json["amountUnit"], "10000");
}

TEST_F(ReportApi, GenerationRefusesWhatItCannotRead) {
  // A template or period that does not exist gives 404. A period not in YYYYMM form, or an empty
  // field, gives 400.
  const std::vector<std::tuple<std::string, std::string, std::string, int>> cases = {
      {"NO_SUCH", "203302", "", 404},
      {"BALANCE_SHEET", "209912", "", 404},       // the books have no such period
      {"BALANCE_SHEET", "203302", "209901", 404},
      {"BALANCE_SHEET", "2033-02", "", 400},
      {"BALANCE_SHEET", "", "", 400},
      {"", "203302", "", 400},
  };
  for (const auto& [code, period, compare, status] : cases)
    EXPECT_EQ(generate(code, period, compare).status, status) << code << " " << period << " " << compare;
}

TEST_F(ReportApi, ValidationNamesTheItemAndSaysHowFarTheSheetIsOff) {
  const std::string sheet = template_id("BALANCE_SHEET");
  // A formula of a bare 100 under current assets raises assets by 100.00 with nothing on the other
  // side, so the sheet is off by that much.
  Reply extra = c.post("finance/accounting/report-items", item(sheet, "EXTRA", "CURRENT_ASSETS", "100"), books.auth());
  ASSERT_EQ(extra.status, 201) << extra.body;
  Reply off = validate("BALANCE_SHEET", "203302");
  EXPECT_EQ(off.status, 400);
  EXPECT_NE(off.json.value("message", "").find("相差 100.00"), std::string::npos) << off.body;
  EXPECT_EQ(validate("BALANCE_SHEET").status, 200) << "without a period only the formulas are checked";

  // [EXTRA] * 2 makes the item refer to itself. February's inventories are 1000.00, so the last
  // formula divides by zero.
  const std::vector<std::pair<std::string, std::string>> faults = {
      {"[NOPE] + 1", "引用的项目 [NOPE] 不存在"},
      {"END(9999)", "会计科目 9999 不存在"},
      {"[EXTRA] * 2", "循环引用"},
      {"[MONETARY_FUNDS] / ([INVENTORIES] - 1000)", "除数为零"},
  };
  for (const auto& [rule, message] : faults) {
    json changed = item(sheet, "EXTRA", "CURRENT_ASSETS", rule);
    changed["itemId"] = extra.json["itemId"];
    ASSERT_EQ(put("finance/accounting/report-items", changed).status, 200) << rule;
    Reply r = validate("BALANCE_SHEET", "203302");
    EXPECT_EQ(r.status, 400) << rule;
    EXPECT_NE(r.json.value("message", "").find(message), std::string::npos) << rule << " → " << r.body;
    EXPECT_NE(r.json.value("message", "").find("EXTRA"), std::string::npos) << rule << " → " << r.body;
  }
  // The same faults that fail validation also stop generation.
  EXPECT_EQ(generate("BALANCE_SHEET", "203302").status, 400) << "a broken template does not generate";

  // With the item deleted, February balances again.
  ASSERT_EQ(c.del("finance/accounting/report-items/" + extra.json["itemId"].get<std::string>(), books.auth()).status, 204);
  EXPECT_EQ(validate("BALANCE_SHEET", "203302").status, 200);
}

TEST_F(ReportApi, ItemsAreTrimmedPlacedInTreeOrderAndKeptWithinFourLevels) {
  const std::string sheet = template_id("BALANCE_SHEET");
  auto before = items(sheet);
  const int inventories = before["INVENTORIES"]["lineNumber"];
  const int total = before["CURRENT_ASSETS_TOTAL"]["lineNumber"];

  // Blanks around a code would make a code no formula could name.
  Reply made = c.post("finance/accounting/report-items", item(sheet, "  L2  ", " CURRENT_ASSETS ", "1", "FORMULA"),
                      books.auth());
  // Blanks are trimmed from both the code and the parent code.
  ASSERT_EQ(made.status, 201) << made.body;
  EXPECT_EQ(made.json["itemCode"], "L2");
  EXPECT_EQ(made.json["parentCode"], "CURRENT_ASSETS");
  EXPECT_EQ(made.json["itemLevel"], 2) << "the parent's level + 1, whatever was sent";
  // The new item goes after the last existing child of CURRENT_ASSETS, and every later line, such
  // as CURRENT_ASSETS_TOTAL, moves down one.
  EXPECT_EQ(made.json["lineNumber"], inventories + 1) << "last among its siblings";
  EXPECT_EQ(items(sheet)["CURRENT_ASSETS_TOTAL"]["lineNumber"], total + 1);

  for (const auto& [code, parent] : std::vector<std::pair<std::string, std::string>>{{"L3", "L2"}, {"L4", "L3"}})
    ASSERT_EQ(c.post("finance/accounting/report-items", item(sheet, code, parent, "1"), books.auth()).status, 201) << code;
  EXPECT_EQ(items(sheet)["L4"]["itemLevel"], 4);
  // L5 would be at level five, past the limit of four.
  Reply deep = c.post("finance/accounting/report-items", item(sheet, "L5", "L4", "1"), books.auth());
  EXPECT_EQ(deep.status, 400) << deep.body;
  EXPECT_FALSE(items(sheet).contains("L5"));

  // Renaming a parent takes its children along.
  json renamed = item(sheet, "L2X", "CURRENT_ASSETS", "1");
  renamed["itemId"] = made.json["itemId"];
  ASSERT_EQ(put("finance/accounting/report-items", renamed).status, 200);
  EXPECT_EQ(items(sheet)["L3"]["parentCode"], "L2X");
  // Moving a parent under its own descendant is refused.
  json loop = item(sheet, "L2X", "L4", "1");
  loop["itemId"] = made.json["itemId"];
  EXPECT_EQ(put("finance/accounting/report-items", loop).status, 400);

  // In "1 + * 2" the stray operator is the fifth character. A DIRECT item takes a single subject,
  // not an expression.
  const std::vector<std::tuple<json, int, std::string>> refused = {
      {item(sheet, "MONETARY_FUNDS", "", "1"), 409, "已存在"},
      {item(sheet, "   ", "", "1"), 400, "项目编码不能为空"},
      {item(sheet, "BAD", "", "1 + * 2"), 400, "第 5 个字符处"},
      {item(sheet, "BAD", "NO_PARENT", "1"), 400, "父级项目 NO_PARENT 不存在"},
      {item(sheet, "BAD", "", "1001 + 1002", "DIRECT"), 400, "直接取值"},
  };
  for (const auto& [body, status, message] : refused) {
    Reply r = c.post("finance/accounting/report-items", body, books.auth());
    EXPECT_EQ(r.status, status) << body.dump() << r.body;
    EXPECT_NE(r.json.value("message", "").find(message), std::string::npos) << r.body;
  }
  // L2X still has L3 under it, so deleting it is refused.
  EXPECT_EQ(c.del("finance/accounting/report-items/" + made.json["itemId"].get<std::string>(), books.auth()).status, 409)
      << "an item with children stays";
}

TEST_F(ReportApi, TemplatesKeepTrimmedUniqueCodesAndTakeTheirItemsAlong) {
  // The code is trimmed to MY_SHEET before the uniqueness check, so the next request with the
  // plain code conflicts.
  Reply made = c.post("finance/accounting/report-templates",
                      {{"templateName", "测试表"}, {"templateCode", "  MY_SHEET "}, {"templateType", "BALANCE_SHEET"},
                       {"description", ""}, {"status", 1}},
                      books.auth());
  ASSERT_EQ(made.status, 201) << made.body;
  EXPECT_EQ(made.json["templateCode"], "MY_SHEET");
  const std::string id = made.json["templateId"];
  EXPECT_EQ(c.post("finance/accounting/report-templates",
                   {{"templateName", "重复"}, {"templateCode", "MY_SHEET"}, {"templateType", "CASH_FLOW"}}, books.auth())
                .status,
            409);
  EXPECT_EQ(c.post("finance/accounting/report-templates",
                   {{"templateName", "空"}, {"templateCode", "   "}, {"templateType", "CASH_FLOW"}}, books.auth())
                .status,
            400);
  Reply line = c.post("finance/accounting/report-items", item(id, "CASH", "", "1001", "DIRECT"), books.auth());
  ASSERT_EQ(line.status, 201) << line.body;
  // A balance sheet without its two totals cannot be checked for balance.
  Reply unchecked = validate("MY_SHEET", "203302");
  EXPECT_EQ(unchecked.status, 400);
  EXPECT_NE(unchecked.json.value("message", "").find("ASSETS_TOTAL"), std::string::npos) << unchecked.body;

  // Another company sees neither the template nor its item.
  SignedIn other = demo_admin();
  const Reply theirs = c.get("finance/accounting/report-templates/list?pageNum=1&pageSize=1000", other.auth());
  ASSERT_EQ(theirs.status, 200);
  for (const auto& t : theirs.json["rows"])
    EXPECT_NE(t["templateCode"], "MY_SHEET");
  EXPECT_EQ(c.get("finance/accounting/report-items/" + line.json["itemId"].get<std::string>(), other.auth()).status, 404);
  EXPECT_EQ(c.get("finance/accounting/report-items/list?templateId=" + id, other.auth()).status, 404);
  EXPECT_EQ(c.del("finance/accounting/report-templates/" + id, other.auth()).status, 404);

  // Deleting the template also removes its items, so the item and its list are then 404.
  ASSERT_EQ(c.del("finance/accounting/report-templates/" + id, books.auth()).status, 204);
  EXPECT_EQ(c.get("finance/accounting/report-items/" + line.json["itemId"].get<std::string>(), books.auth()).status, 404);
  EXPECT_EQ(c.get("finance/accounting/report-items/list?templateId=" + id, books.auth()).status, 404);
}

TEST_F(ReportApi, EveryCompanyStartsWithTheStandardStatements) {
  for (const auto& who : {books, demo_admin()}) {
    Reply r = c.get("finance/accounting/report-templates/list?pageNum=1&pageSize=1000", who.auth());
    ASSERT_EQ(r.status, 200) << r.body;
    std::vector<std::string> codes;
    for (const auto& t : r.json["rows"]) codes.push_back(t["templateCode"]);
    // Each company has the three standard templates, in this order, and nothing else.
    EXPECT_EQ(codes, (std::vector<std::string>{"BALANCE_SHEET", "INCOME_STATEMENT", "CASH_FLOW"}));
  }
  // The demo company's own books tie in every month that has vouchers.
  SignedIn demo = demo_admin();
  Reply periods = c.get("finance/accounting/periods/list?pageSize=100", demo.auth());
  ASSERT_EQ(periods.status, 200) << periods.body;
  int checked = 0;
  // Every listed period is validated, including ones without vouchers, and each one has to
  // balance.
  for (const auto& p : periods.json) {
    Reply r = c.post("finance/accounting/report/validate?templateCode=BALANCE_SHEET&period=" + p["periodCode"].get<std::string>(),
                     json::object(), demo.auth());
    EXPECT_EQ(r.status, 200) << p["periodCode"] << r.body;
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace tovrel::testing

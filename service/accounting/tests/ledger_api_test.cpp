// The ledgers against the real service: a small set of vouchers in the second demo company (which
// has no vouchers of its own) checked against figures worked by hand, while the demo company's
// posted vouchers must never reach it.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "tests/http/service_fixture.h"
#include "tests/support/workbook_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

struct Line {
  std::string code;
  json debit = nullptr, credit = nullptr;
};

class LedgerApi : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    ServiceSuite::SetUp();
    books = second_admin();
    for (const auto& s : c.get("finance/accounting/subjects/list", books.auth()).json) ids[s["subjectCode"]] = s["subjectId"];
    // One service for the suite, so the vouchers are posted once.
    static bool posted = false;
    if (!posted) {
      posted = true;
      post_fixture();
    }
  }

  // Dates in 2032: January moves, February is quiet, March has a red-ink reversal and a voucher
  // still waiting for review. The third voucher is dated before the first two but saved after them.
  void post_fixture() {
    ASSERT_EQ(c.get("finance/accounting/periods/initByYear?year=2032", books.auth()).status, 200);
    post("1", "2032-01-10", {{"100201", "1000.00"}, {"4001", nullptr, "1000.00"}});
    post("2", "2032-01-20", {{"660101", "300.00"}, {"100201", nullptr, "300.00"}});
    post("3", "2032-01-05", {{"100202", "200.00"}, {"4001", nullptr, "200.00"}});
    post("1", "2032-03-15", {{"660101", "-50.00"}, {"100201", nullptr, "-50.00"}});
    post("2", "2032-03-20", {{"660101", "999.00"}, {"100201", nullptr, "999.00"}}, false);
    // Another word with a number the 记 vouchers also use.
    post("2", "2032-04-08", {{"112201", "80.00"}, {"6001", nullptr, "80.00"}}, true, "收");
  }

  void post(const std::string& number, const std::string& date, const std::vector<Line>& lines, bool posted = true,
            const std::string& word = "记") {
    json entries = json::array();
    for (const auto& l : lines)
      entries.push_back({{"summary", "账簿测试 " + number}, {"subjectId", ids.at(l.code)}, {"debitAmount", l.debit},
                         {"creditAmount", l.credit}});
    Reply made = c.post("finance/accounting/vouchers",
                        {{"voucherType", word}, {"voucherNo", number}, {"voucherDate", date}, {"voucherStatus", 1},
                         {"entries", entries}},
                        books.auth());
    ASSERT_EQ(made.status, 201) << made.body;
    if (!posted) return;
    const json id = json::array({made.json["voucherId"]});
    ASSERT_EQ(c.post("finance/accounting/vouchers/approve", id, books.auth()).status, 200);
    ASSERT_EQ(c.post("finance/accounting/vouchers/passVouchers", id, books.auth()).status, 200);
  }

  Reply general(const json& filter, const SignedIn* who = nullptr) {
    json body = filter;
    body["pageSize"] = 500;
    return c.post("finance/accounting/general-ledger/listInfo", body, (who ? *who : books).auth());
  }
  Reply detail(json filter, const SignedIn* who = nullptr) {
    if (!filter.contains("pageSize")) filter["pageSize"] = 100;
    return c.post("finance/accounting/detail-ledger/listInfo", filter, (who ? *who : books).auth());
  }
  std::map<std::string, json> balances(const std::string& type, const std::vector<std::string>& codes,
                                       const std::string& period = "203203") {
    Reply r = c.post("finance/accounting/subject-balance/balances",
                     {{"startPeriod", period}, {"subjectCodes", codes}, {"amountType", type}}, books.auth());
    EXPECT_EQ(r.status, 200) << r.body;
    std::map<std::string, json> out;
    for (auto& [k, v] : r.json["balancesCents"].items()) out[k] = v;
    return out;
  }

  ApiClient c = client();
  SignedIn books;
  std::map<std::string, std::string> ids;
};

TEST_F(LedgerApi, GeneralLedgerCarriesPostedBalancesAcrossPeriods) {
  struct Expected {
    std::string code, period;
    std::int64_t opening, debit, credit, closing;
    std::string begin_side, end_side;
  };
  const std::vector<Expected> cases = {
      // The parent holds both bank accounts; the pending 999.00 is nowhere.
      {"1002", "203201", 0, 120000, 30000, 90000, "", "借"},
      {"1002", "203202", 90000, 0, 0, 90000, "借", "借"},
      {"1002", "203203", 90000, 0, -5000, 95000, "借", "借"},
      {"100201", "203203", 70000, 0, -5000, 75000, "借", "借"},
      {"4001", "203201", 0, 0, 120000, 120000, "", "贷"},
      {"6601", "203203", 30000, -5000, 0, 25000, "借", "借"},
  };
  for (const auto& e : cases) {
    Reply r = general({{"subjectId", ids.at(e.code)}, {"period", e.period}});
    ASSERT_EQ(r.status, 200) << r.body;
    ASSERT_EQ(r.json["total"], 1) << e.code << " " << e.period << r.body;
    const json& row = r.json["rows"][0];
    EXPECT_EQ(row["beginBalanceCents"], e.opening) << e.code << " " << e.period;
    EXPECT_EQ(row["debitTotalCents"], e.debit) << e.code << " " << e.period;
    EXPECT_EQ(row["creditTotalCents"], e.credit) << e.code << " " << e.period;
    EXPECT_EQ(row["endBalanceCents"], e.closing) << e.code << " " << e.period;
    EXPECT_EQ(row["beginDirection"], e.begin_side) << e.code << " " << e.period;
    EXPECT_EQ(row["endDirection"], e.end_side) << e.code << " " << e.period;
  }
  // A subject that never moved has no rows; the quiet February still carries 1002's balance.
  EXPECT_EQ(general({{"subjectId", ids.at("1001")}}).json["total"], 0);
  EXPECT_EQ(general({{"subjectId", ids.at("1002")}}).json["total"], 12) << "every month of 2032 from January";
}

TEST_F(LedgerApi, DetailRunningBalanceFollowsDateOrderAndIgnoresFilters) {
  Reply bank = detail({{"subjectId", ids.at("1002")}});
  ASSERT_EQ(bank.status, 200) << bank.body;
  std::vector<std::pair<std::string, std::int64_t>> seen;
  for (const auto& r : bank.json["rows"]) seen.emplace_back(r["voucherDate"], r["balanceCents"]);
  // The voucher dated the 5th runs first although it was posted last in January.
  const std::vector<std::pair<std::string, std::int64_t>> want = {
      {"2032-01-05", 20000}, {"2032-01-10", 120000}, {"2032-01-20", 90000}, {"2032-03-15", 95000}};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(bank.json["total"], 4);
  EXPECT_EQ(bank.json["rows"][0]["balanceDirection"], "借");

  // Filters narrow the rows, never the balance.
  Reply second = detail({{"subjectId", ids.at("100201")}, {"voucherNo", "2"}});
  ASSERT_EQ(second.json["total"], 1) << second.body;
  EXPECT_EQ(second.json["rows"][0]["balanceCents"], 70000);
  Reply march = detail({{"subjectId", ids.at("100201")}, {"voucherDate", "2032-03-15"}});
  ASSERT_EQ(march.json["total"], 1) << march.body;
  EXPECT_EQ(march.json["rows"][0]["creditCents"], -5000);
  EXPECT_EQ(march.json["rows"][0]["balanceCents"], 75000);

  // One period, as the general ledger opens it: its entries only, each balance still carried in from
  // the periods before. The period's name works as its code does; a period the books lack shows nothing.
  for (const auto& period : {"203203", "2032年3月"}) {
    Reply march_only = detail({{"subjectId", ids.at("1002")}, {"period", period}});
    ASSERT_EQ(march_only.status, 200) << march_only.body;
    ASSERT_EQ(march_only.json["total"], 1) << period << march_only.body;
    EXPECT_EQ(march_only.json["rows"][0]["voucherDate"], "2032-03-15");
    EXPECT_EQ(march_only.json["rows"][0]["balanceCents"], 95000);
  }
  EXPECT_EQ(detail({{"subjectId", ids.at("1002")}, {"period", "203202"}}).json["total"], 0) << "a quiet month";
  Reply unknown = detail({{"subjectId", ids.at("1002")}, {"period", "209901"}});
  EXPECT_EQ(unknown.status, 200);
  EXPECT_EQ(unknown.json["total"], 0);

  // Paging keeps the running balance of the whole subject.
  Reply page2 = detail({{"subjectId", ids.at("1002")}, {"pageNum", 2}, {"pageSize", 3}});
  ASSERT_EQ(page2.json["rows"].size(), 1u) << page2.body;
  EXPECT_EQ(page2.json["rows"][0]["balanceCents"], 95000);
  EXPECT_EQ(page2.json["total"], 4);

  // A number as the page shows it, word and all, finds that word's voucher only.
  struct NumberCase { std::string typed; int http, lines; std::string word; };
  for (const auto& k : std::vector<NumberCase>{{"收-002", 200, 2, "收"}, {"记-002", 200, 2, "记"}, {"付-002", 200, 0, ""},
                                               {"002", 200, 4, ""}, {"借-002", 400, 0, ""}}) {
    Reply r = detail({{"voucherNo", k.typed}});
    ASSERT_EQ(r.status, k.http) << k.typed << ": " << r.body;
    if (k.http != 200) continue;
    EXPECT_EQ(r.json["total"], k.lines) << k.typed;
    for (const auto& row : r.json["rows"])
      if (!k.word.empty()) EXPECT_EQ(row["voucherType"], k.word) << k.typed;
  }

  // A summary every line has takes the way that runs over all of the subject's lines: the same rows
  // and balances as the pages anchored on the period totals.
  for (const auto& code : {"1002", "100201", "4001"})
    EXPECT_EQ(detail({{"subjectId", ids.at(code)}, {"summary", "账簿测试"}}).json, detail({{"subjectId", ids.at(code)}}).json) << code;

  // Every page, however small, starts from the same balance the whole list shows at that row.
  for (const auto& filter : {json{{"subjectId", ids.at("1002")}}, json{{"subjectId", ids.at("100201")}},
                             json{{"subjectId", ids.at("1002")}, {"period", "203203"}}}) {
    const json whole = detail(filter).json["rows"];
    for (int size : {1, 2}) {
      json paged = json::array();
      for (int page = 1; paged.size() < whole.size() && page <= 10; ++page) {
        json f = filter;
        f["pageNum"] = page;
        f["pageSize"] = size;
        const Reply r = detail(f);
        for (const auto& row : r.json["rows"]) paged.push_back(row);
      }
      EXPECT_EQ(paged, whole) << filter.dump() << " in pages of " << size;
    }
  }

  // A credit subject runs on its own side.
  Reply capital = detail({{"subjectId", ids.at("4001")}});
  ASSERT_EQ(capital.json["total"], 2);
  EXPECT_EQ(capital.json["rows"][1]["balanceCents"], 120000);
  EXPECT_EQ(capital.json["rows"][1]["balanceDirection"], "贷");
}

TEST_F(LedgerApi, TrialBalanceGivesTheFourMeasuresAndNetsToZero) {
  const std::vector<std::string> codes = {"1002", "100201", "100202", "4001", "6601", "660101", "1001"};
  auto begin = balances("BEGIN_BALANCE", codes), debit = balances("DEBIT_TOTAL", codes),
       credit = balances("CREDIT_TOTAL", codes), end = balances("END_BALANCE", codes);
  EXPECT_EQ(begin["1002"], 90000);
  EXPECT_EQ(debit["1002"], 0);
  EXPECT_EQ(credit["1002"], -5000);
  EXPECT_EQ(end["1002"], 95000);
  EXPECT_EQ(end["100202"], 20000);
  EXPECT_EQ(end["4001"], 120000);
  EXPECT_EQ(end["6601"], 25000);
  EXPECT_EQ(end["1001"], 0);

  // The one-subject call agrees with the batch.
  Reply one = c.get("finance/accounting/subject-balance/balance?period=203203&subjectCode=1002&amountType=END_BALANCE",
                    books.auth());
  ASSERT_EQ(one.status, 200) << one.body;
  EXPECT_EQ(one.json, 950.0);

  // Over every top-level subject the books net to zero.
  std::vector<std::string> top;
  std::map<std::string, int> side;
  for (const auto& s : c.get("finance/accounting/subjects/list", books.auth()).json)
    if (s["parentCode"] == "0") top.push_back(s["subjectCode"]), side[s["subjectCode"]] = s["direction"];
  std::int64_t net = 0;
  for (const auto& [code, cents] : balances("END_BALANCE", top)) net += side[code] == 1 ? cents.get<std::int64_t>() : -cents.get<std::int64_t>();
  EXPECT_EQ(net, 0);

  EXPECT_EQ(c.post("finance/accounting/subject-balance/balances",
                   {{"startPeriod", "209901"}, {"subjectCodes", codes}, {"amountType", "END_BALANCE"}}, books.auth())
                .status,
            404);
  EXPECT_EQ(c.post("finance/accounting/subject-balance/balances",
                   {{"startPeriod", "203203"}, {"subjectCodes", codes}, {"amountType", "SOMETHING"}}, books.auth())
                .status,
            400);
}

// The three-column books over January to March: entries with their running balance, then each
// month's total and the year's; read whole and page by page the rows must be the same.
TEST_F(LedgerApi, BooksShowOpeningMonthAndYearRowsPageByPage) {
  struct Row {
    std::string kind, date;
    std::int64_t debit, credit, balance;
    std::string side;
  };
  const std::vector<Row> want = {
      {"OPENING", "2032-01-01", 0, 0, 0, "平"},
      {"ENTRY", "2032-01-05", 20000, 0, 20000, "借"},
      {"ENTRY", "2032-01-10", 100000, 0, 120000, "借"},
      {"ENTRY", "2032-01-20", 0, 30000, 90000, "借"},
      {"MONTH_TOTAL", "2032-01-31", 120000, 30000, 90000, "借"},
      {"YEAR_TOTAL", "2032-01-31", 120000, 30000, 90000, "借"},
      {"MONTH_TOTAL", "2032-02-29", 0, 0, 90000, "借"},
      {"YEAR_TOTAL", "2032-02-29", 120000, 30000, 90000, "借"},
      {"ENTRY", "2032-03-15", 0, -5000, 95000, "借"},
      {"MONTH_TOTAL", "2032-03-31", 0, -5000, 95000, "借"},
      {"YEAR_TOTAL", "2032-03-31", 120000, 25000, 95000, "借"},
  };
  const json range = {{"subjectId", ids.at("1002")}, {"fromPeriod", "203201"}, {"toPeriod", "203203"}};
  std::vector<json> seen;
  for (int page = 1; page <= 4; ++page) {
    json body = range;
    body["pageNum"] = page;
    body["pageSize"] = 3;
    Reply r = c.post("finance/accounting/detail-ledger/book", body, books.auth());
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json["total"], want.size());
    EXPECT_EQ(r.json["subject"]["subjectCode"], "1002");
    for (const auto& row : r.json["rows"]) seen.push_back(row);
  }
  ASSERT_EQ(seen.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(seen[i]["rowKind"], want[i].kind) << i;
    EXPECT_EQ(seen[i]["voucherDate"], want[i].date) << i;
    EXPECT_EQ(seen[i]["debitCents"], want[i].debit) << i;
    EXPECT_EQ(seen[i]["creditCents"], want[i].credit) << i;
    EXPECT_EQ(seen[i]["balanceCents"], want[i].balance) << i;
    EXPECT_EQ(seen[i]["balanceSide"], want[i].side) << i;
  }
  EXPECT_EQ(seen[4]["summary"], "本月合计");
  EXPECT_EQ(seen[1]["voucherNo"], "003");

  // The general ledger book: the same month and year rows without the entries, a credit subject on its side.
  Reply general = c.post("finance/accounting/general-ledger/book",
                         {{"subjectId", ids.at("4001")}, {"fromPeriod", "203202"}, {"toPeriod", "203203"}}, books.auth());
  ASSERT_EQ(general.status, 200) << general.body;
  ASSERT_EQ(general.json["total"], 1);
  const json& rows = general.json["rows"][0]["rows"];
  ASSERT_EQ(rows.size(), 5u) << rows.dump();
  EXPECT_EQ(rows[0]["rowKind"], "OPENING");
  EXPECT_EQ(rows[0]["balanceCents"], 120000);
  EXPECT_EQ(rows[0]["balanceSide"], "贷");
  EXPECT_EQ(rows[4]["rowKind"], "YEAR_TOTAL");
  EXPECT_EQ(rows[4]["creditCents"], 120000) << "the year's total counts January, before the range";
  // Over the whole chart only subjects with a balance or a movement are listed.
  Reply chart = c.post("finance/accounting/general-ledger/book", {{"fromPeriod", "203201"}, {"toPeriod", "203203"}, {"pageSize", 200}},
                       books.auth());
  ASSERT_EQ(chart.status, 200) << chart.body;
  std::vector<std::string> codes;
  for (const auto& s : chart.json["rows"]) codes.push_back(s["subjectCode"]);
  EXPECT_EQ(codes, (std::vector<std::string>{"1002", "100201", "100202", "4001", "6601", "660101"}));

  struct Refusal {
    json body;
    int status;
  };
  for (const auto& [body, status] : std::vector<Refusal>{
           {{{"fromPeriod", "203201"}}, 400},
           {{{"subjectId", ids.at("1002")}, {"fromPeriod", "203203"}, {"toPeriod", "203201"}}, 400},
           {{{"subjectId", ids.at("1002")}, {"toPeriod", "209901"}}, 404}}) {
    EXPECT_EQ(c.post("finance/accounting/detail-ledger/book", body, books.auth()).status, status) << body.dump();
  }
  for (const auto& path : {"detail-ledger/bookExport", "general-ledger/bookExport"}) {
    Reply file = c.post(std::string("finance/accounting/") + path, range, books.auth());
    EXPECT_EQ(file.status, 200) << path << " " << file.body.substr(0, 200);
    EXPECT_EQ(file.body.substr(0, 2), "PK") << path;
  }
}

TEST_F(LedgerApi, AnotherOrganisationsPostingsAreNeverSeen) {
  // The demo company has posted vouchers of its own; none reach the second company's ledgers.
  Reply all = general(json::object());
  ASSERT_EQ(all.status, 200);
  for (const auto& row : all.json["rows"])
    EXPECT_TRUE(std::string(row["period"]).starts_with("2032")) << row.dump();
  Reply every_entry = detail({{"pageSize", 500}});
  EXPECT_EQ(every_entry.json["total"], 10) << "five posted vouchers of two lines";

  // And the demo company cannot read the second company's subjects.
  SignedIn demo = demo_admin();
  EXPECT_EQ(detail({{"subjectId", ids.at("1002")}}, &demo).status, 404);
  EXPECT_EQ(general({{"subjectId", ids.at("1002")}}, &demo).status, 404);
  Reply demo_detail = detail(json::object(), &demo);
  EXPECT_GT(demo_detail.json["total"].get<int>(), 0) << "the demo vouchers are posted and in the ledger";
}

TEST_F(LedgerApi, ExportsAreSpreadsheets) {
  for (const auto& [path, body] : std::vector<std::pair<std::string, json>>{
           {"general-ledger/export", {{"subjectId", ids.at("1002")}}},
           {"detail-ledger/export", {{"subjectId", ids.at("1002")}}},
           {"subject-balance/export", json::object()}}) {
    Reply r = c.post("finance/accounting/" + path, body, books.auth());
    EXPECT_EQ(r.status, 200) << path << " " << r.body.substr(0, 200);
    EXPECT_EQ(r.body.substr(0, 2), "PK") << path;
  }
  // A spreadsheet program sorts and filters the detail ledger's days only when they are date cells:
  // 2032-01-10 is serial day 48223, and never the text "2032-01-10".
  Reply detail = c.post("finance/accounting/detail-ledger/export", {{"subjectId", ids.at("1002")}}, books.auth());
  ASSERT_EQ(detail.status, 200);
  const auto file = std::filesystem::temp_directory_path() / ("tovrel-ledger-export-" + std::to_string(::getpid()) + ".xlsx");
  std::ofstream(file, std::ios::binary) << detail.body;
  std::string sheet;
  if (FILE* p = ::popen(("unzip -p '" + file.string() + "' xl/worksheets/sheet1.xml 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) sheet.append(buffer, n);
    ::pclose(p);
  }
  std::filesystem::remove(file);
  ASSERT_FALSE(sheet.empty());
  EXPECT_NE(sheet.find("<v>48223</v>"), std::string::npos) << sheet.substr(0, 2000);
  EXPECT_EQ(sheet.find("2032-01-10"), std::string::npos) << sheet.substr(0, 2000);
}

// The book exports print as books: A4 across and one page wide, the column headers repeated on
// every page, the subject and the months at the top and the page numbers at the foot.
TEST_F(LedgerApi, BookExportsPrintAsBooks) {
  const json range = {{"subjectId", ids.at("1002")}, {"fromPeriod", "203201"}, {"toPeriod", "203203"}};
  for (const auto& [path, book] : std::vector<std::pair<std::string, std::string>>{
           {"detail-ledger/bookExport", "明细账"}, {"general-ledger/bookExport", "总账"}}) {
    Reply file = c.post("finance/accounting/" + path, range, books.auth());
    ASSERT_EQ(file.status, 200) << path << " " << file.body.substr(0, 200);
    const std::string sheet = part_of(file.body, "xl/worksheets/sheet1.xml");
    for (const std::string& want : {std::string("paperSize=\"9\""), std::string("orientation=\"landscape\""),
                                    std::string("fitToPage=\"1\""), std::string("fitToHeight=\"0\""),
                                    "<oddHeader>&amp;L1002 银行存款&amp;C" + book + "&amp;R2032年1月 至 2032年3月</oddHeader>",
                                    std::string("<oddFooter>&amp;C第 &amp;P 页，共 &amp;N 页</oddFooter>")})
      EXPECT_NE(sheet.find(want), std::string::npos) << path << " lacks " << want << "\n" << sheet.substr(sheet.size() > 1500 ? sheet.size() - 1500 : 0);
    const std::string workbook = part_of(file.body, "xl/workbook.xml");
    EXPECT_NE(workbook.find("_xlnm.Print_Titles"), std::string::npos) << path << " " << workbook;
    EXPECT_NE(workbook.find("$1:$1"), std::string::npos) << path << " " << workbook;
  }
}

// A subject kept in US dollars: its book shows the dollars beside the yuan, entry by entry and in the
// month and year totals. Last in the file, in June under 1012, so no case above sees these vouchers.
TEST_F(LedgerApi, ABookOfAForeignCurrencySubjectShowsItsOriginalAmounts) {
  Reply made = c.post("finance/accounting/subjects",
                      {{"subjectName", "美元平台户"}, {"parentCode", "1012"}, {"subjectType", 1}, {"direction", 1}}, books.auth());
  ASSERT_EQ(made.status, 201) << made.body;
  const std::string usd = made.json.value("subjectId", "");
  ASSERT_EQ(c.put("finance/accounting/subjectCurrencies", {{"subjectId", usd}, {"currency", "USD"}}, books.auth()).status, 200);
  auto line = [&](const std::string& subject, const char* side, const std::string& yuan, json foreign = nullptr) {
    json l = {{"summary", "美元往来"}, {"subjectId", subject}, {side, yuan}};
    if (foreign.is_object()) l.update(foreign);
    return l;
  };
  const std::vector<json> vouchers = {
      // 100.00 USD in at 7.10, then 30.00 USD out at 7.20.
      json::array({line(usd, "debitAmount", "710.00", {{"originalAmount", "100.00"}, {"rate", "7.10"}}),
                   line(ids.at("6001"), "creditAmount", "710.00")}),
      json::array({line(ids.at("660101"), "debitAmount", "216.00"),
                   line(usd, "creditAmount", "216.00", {{"originalAmount", "30.00"}, {"rate", "7.20"}})}),
  };
  int number = 50;
  for (const auto& entries : vouchers) {
    Reply v = c.post("finance/accounting/vouchers",
                     {{"voucherType", "记"}, {"voucherNo", std::to_string(++number)}, {"voucherDate", "2032-06-1" + std::to_string(number - 50)},
                      {"voucherStatus", 1}, {"entries", entries}},
                     books.auth());
    ASSERT_EQ(v.status, 201) << v.body;
    const json id = json::array({v.json["voucherId"]});
    ASSERT_EQ(c.post("finance/accounting/vouchers/approve", id, books.auth()).status, 200);
    ASSERT_EQ(c.post("finance/accounting/vouchers/passVouchers", id, books.auth()).status, 200);
  }
  Reply r = c.post("finance/accounting/detail-ledger/book",
                   {{"subjectId", usd}, {"fromPeriod", "203206"}, {"toPeriod", "203207"}, {"pageSize", 50}}, books.auth());
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["currency"], "USD");
  struct Row {
    std::string kind;
    std::int64_t yuan_balance, original_debit, original_credit, original_balance;
  };
  const std::vector<Row> want = {{"OPENING", 0, 0, 0, 0},           {"ENTRY", 71000, 10000, 0, 10000},
                                 {"ENTRY", 49400, 0, 3000, 7000},   {"MONTH_TOTAL", 49400, 10000, 3000, 7000},
                                 {"YEAR_TOTAL", 49400, 10000, 3000, 7000}, {"MONTH_TOTAL", 49400, 0, 0, 7000},
                                 {"YEAR_TOTAL", 49400, 10000, 3000, 7000}};
  const json& rows = r.json["rows"];
  ASSERT_EQ(rows.size(), want.size()) << rows.dump();
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(rows[i]["rowKind"], want[i].kind) << i;
    EXPECT_EQ(rows[i]["balanceCents"], want[i].yuan_balance) << i;
    EXPECT_EQ(rows[i]["originalDebitCents"], want[i].original_debit) << i;
    EXPECT_EQ(rows[i]["originalCreditCents"], want[i].original_credit) << i;
    EXPECT_EQ(rows[i]["originalBalanceCents"], want[i].original_balance) << i;
  }
  // The general ledger's book carries the same dollars on the subject's opening and totals, and so does its export.
  Reply general_book = c.post("finance/accounting/general-ledger/book",
                              {{"subjectId", usd}, {"fromPeriod", "203206"}, {"toPeriod", "203207"}}, books.auth());
  ASSERT_EQ(general_book.status, 200) << general_book.body;
  ASSERT_EQ(general_book.json["rows"].size(), 1u) << general_book.body;
  const json& usd_book = general_book.json["rows"][0];
  EXPECT_EQ(usd_book["currency"], "USD");
  std::vector<Row> totals;
  std::ranges::copy_if(want, std::back_inserter(totals), [](const Row& w) { return w.kind != "ENTRY"; });
  ASSERT_EQ(usd_book["rows"].size(), totals.size()) << usd_book.dump();
  for (std::size_t i = 0; i < totals.size(); ++i) {
    const json& row = usd_book["rows"][i];
    EXPECT_EQ(row["rowKind"], totals[i].kind) << i;
    EXPECT_EQ(row["balanceCents"], totals[i].yuan_balance) << i;
    EXPECT_EQ(row["originalDebitCents"], totals[i].original_debit) << i;
    EXPECT_EQ(row["originalCreditCents"], totals[i].original_credit) << i;
    EXPECT_EQ(row["originalBalanceCents"], totals[i].original_balance) << i;
  }
  Reply exported = c.post("finance/accounting/general-ledger/bookExport",
                          {{"subjectId", usd}, {"fromPeriod", "203206"}, {"toPeriod", "203207"}}, books.auth());
  ASSERT_EQ(exported.status, 200) << exported.body.substr(0, 200);
  const std::string sheet = part_of(exported.body, "xl/worksheets/sheet1.xml");
  for (const char* text : {"原币币种", "原币余额", "<t>USD</t>", "<v>70</v>"}) EXPECT_NE(sheet.find(text), std::string::npos) << text << "\n" << sheet;

  // The detail ledger's list names each line's original amount too, read whole or a period at a time.
  for (const json& filter : {json{{"subjectId", usd}}, json{{"subjectId", usd}, {"period", "203206"}}, json{{"summary", "美元往来"}}}) {
    Reply list = detail(filter);
    ASSERT_EQ(list.status, 200) << list.body;
    std::vector<std::pair<json, json>> originals;
    for (const auto& row : list.json["rows"])
      if (row["subjectCode"] != "6001" && row["subjectCode"] != "660101") originals.emplace_back(row["originalCurrency"], row["originalCents"]);
    EXPECT_EQ(originals, (std::vector<std::pair<json, json>>{{"USD", 10000}, {"USD", 3000}})) << filter.dump();
  }
  EXPECT_TRUE(detail({{"subjectId", ids.at("6001")}, {"period", "203206"}}).json["rows"][0]["originalCents"].is_null());

  // A subject kept in yuan has no original columns.
  Reply yuan = c.post("finance/accounting/detail-ledger/book", {{"subjectId", ids.at("6001")}, {"toPeriod", "203206"}}, books.auth());
  ASSERT_EQ(yuan.status, 200) << yuan.body;
  EXPECT_TRUE(yuan.json["currency"].is_null());
  EXPECT_FALSE(yuan.json["rows"][0].contains("originalBalanceCents"));
  Reply yuan_book = c.post("finance/accounting/general-ledger/book", {{"subjectId", ids.at("6001")}, {"toPeriod", "203206"}}, books.auth());
  ASSERT_EQ(yuan_book.status, 200) << yuan_book.body;
  EXPECT_TRUE(yuan_book.json["rows"][0]["currency"].is_null());
  EXPECT_FALSE(yuan_book.json["rows"][0]["rows"][0].contains("originalBalanceCents"));
}

}  // namespace
}  // namespace tovrel::testing

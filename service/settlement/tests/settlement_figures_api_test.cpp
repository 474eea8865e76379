// One set of settlement figures: the board, the summary, the monthly profit report and the
// dashboard read the same stored day figures, so they agree to the cent, also after a rate
// changes. Second company, March 2023, USD at 7.1 all month (7.0 from 04-21), CAD without a rate:
//
//   S-F-1  云帆美国店, USD:  03-02 two orders of 0.05 on two SKUs (YF-MUG-US, YF-CUP-US), 1 unit each;
//                            03-03 YF-MUG-US 100.00 (2 units), commission -15.00; 03-05 advertising -20.00
//   S-F-2  云帆加拿大旧账号, CAD: 03-04 one order of two SKUs (30.00 and 2.00, a unit each), its tax 3.90
//                            and a refund of 5.00 that repeats a unit
//
// In yuan: sales 0.36 + 0.36 + 710.00 = 710.72 (each SKU's day converted on its own: 0.10 × 7.1 as one
// amount would read 0.71 and lose a cent against the SKU rows); commission 106.50; advertising 142.00;
// settlement income 462.22; cost of goods 3 × 10.00 of the mug; net profit 432.22. The CAD sale is
// left out and named.
#include "tests/http/service_fixture.h"
#include "tests/support/migration_import.h"

#include <latch>
#include <set>
#include <thread>
#include <tuple>

#include "date.h"
#include "money.h"
#include "settlement/settlement_rules.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

class SettlementFigures : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    seller = second_admin();
    if (imported) return;
    const std::vector<ImportFile> files = {
        {"exchange_rates", "rates.csv", "源记录 ID,币种,日期,汇率\nr1,USD,2023-03-01,7.1\nr2,USD,2023-03-10,7.1\nr3,USD,2023-03-20,7.1\n"
                     "r4,USD,2023-03-31,7.1\nr5,USD,2023-04-21,7\n"},
        {"products", "products.csv", "源记录 ID,SKU,品名,单位成本,币种\np1,YF-MUG,马克杯,10.00,CNY\n"},
        {"listings", "listings.csv",
         "源记录 ID,店铺,站点,平台 SKU,本地 SKU,ASIN,分类,负责人\n"
         "l1,云帆美国店,US,YF-MUG-US,YF-MUG,B0YFMUG001,杯具,周敏\n"
         "l2,云帆美国店,US,YF-CUP-US,YF-CUP,B0YFCUP001,杯具,林涛\n"},
        {"stores", "stores.csv", "源记录 ID,店铺名称,站点编码,站点名称,国家,币种\nst1,云帆加拿大旧账号,A2EUQ1WTGCTBG2,加拿大站,CA,CAD\n"},
        settlement_report("s1.csv",
            "S-F-1\t2023-03-01 00:00:00 UTC\t2023-03-14 00:00:00 UTC\t2023-03-16 08:00:00 UTC\t65.10\tUSD\t\t\t\t\t\t\t\t\t\n"
            "S-F-1\t\t\t\t\t\tOrder\t111-1\tAmazon.com\tItemPrice\tPrincipal\t0.05\t2023-03-02\tYF-MUG-US\t1\n"
            "S-F-1\t\t\t\t\t\tOrder\t111-2\tAmazon.com\tItemPrice\tPrincipal\t0.05\t2023-03-02\tYF-CUP-US\t1\n"
            "S-F-1\t\t\t\t\t\tOrder\t111-3\tAmazon.com\tItemPrice\tPrincipal\t100.00\t2023-03-03\tYF-MUG-US\t2\n"
            "S-F-1\t\t\t\t\t\tOrder\t111-3\tAmazon.com\tItemFees\tCommission\t-15.00\t2023-03-03\tYF-MUG-US\t\n"
            "S-F-1\t\t\t\t\t\tServiceFee\t\t\tCost of Advertising\tTransactionTotalAmount\t-20.00\t2023-03-05\t\t\n",
            "云帆美国店"),
        settlement_report("s2.csv",
            "S-F-2\t2023-03-01 00:00:00 UTC\t2023-03-14 00:00:00 UTC\t2023-03-16 08:00:00 UTC\t30.90\tCAD\t\t\t\t\t\t\t\t\t\n"
            "S-F-2\t\t\t\t\t\tOrder\t222-1\tAmazon.ca\tItemPrice\tPrincipal\t30.00\t2023-03-04\tYF-MUG-CA\t1\n"
            "S-F-2\t\t\t\t\t\tOrder\t222-1\tAmazon.ca\tItemPrice\tPrincipal\t2.00\t2023-03-04\tYF-CUP-CA\t1\n"
            "S-F-2\t\t\t\t\t\tOrder\t222-1\tAmazon.ca\tItemPrice\tTax\t3.90\t2023-03-04\tYF-MUG-CA\t\n"
            "S-F-2\t\t\t\t\t\tRefund\t222-1\tAmazon.ca\tItemPrice\tPrincipal\t-5.00\t2023-03-04\tYF-MUG-CA\t1\n",
            "云帆加拿大旧账号"),
    };
    ApiClient api = client();
    ASSERT_EQ(import_files(api, seller.auth(), files), "");
    // 40 dollars of S-F-1 received on 03-20: received on the board and paid out on the dashboard.
    std::string account;
    for (const auto& a : api.get("finance/erp/account/getAccountAll", seller.auth()).json) account = a["id"];
    ASSERT_FALSE(account.empty());
    Reply receipt = api.post("finance/erp/receipt/save",
                             {{"source", "amazon-settlement"}, {"amount", "40.00"}, {"currency", "USD"}, {"receiptDate", "2023-03-20"},
                              {"settlementId", "S-F-1"}, {"accountId", account}},
                             seller.auth());
    ASSERT_EQ(receipt.status, 200) << receipt.body;
    ASSERT_EQ(api.post("finance/erp/receipt/confirm", {{"id", receipt.json["id"]}}, seller.auth()).status, 204);
    imported = true;
  }

  Reply post(const std::string& path, const json& body) { return client().post("finance/erp/" + path, body, seller.auth()); }

  // Sales, settlement income and net profit of one month in yuan as each page shows them (a page
  // without a profit figure leaves it empty), with what each page says it left out.
  struct PageFigures {
    std::string sales, income, profit;
    json unconverted;
  };
  // A metric of a month in a board-shaped answer, "" where the answer has none (a month without settlements).
  static std::string cell(const json& answer, const std::string& metric, const std::string& column) {
    const json& maps = answer.contains("maps") ? answer["maps"] : json::object();
    return maps.contains(metric) && maps[metric].contains(column) ? maps[metric][column].get<std::string>() : "";
  }
  std::map<std::string, PageFigures> month_on_every_page(const std::string& month) {
    std::map<std::string, PageFigures> out;
    Reply board = post("settlement/getSummaryMonth", {{"fromDate", month}, {"endDate", month}});
    EXPECT_EQ(board.status, 200) << board.body;
    out["board"] = {cell(board.json, "in_principal", month), cell(board.json, "converted_total", month), "", board.json["unconvertedCurrencies"]};
    Reply summary = post("settlementSummarySkuMonth/list", {{"charttype", "month"}, {"fromDate", month}, {"endDate", month}});
    EXPECT_EQ(summary.status, 200) << summary.body;
    const json& total = summary.json["totalRow"];
    out["summary"] = {total.value("principal", ""), total.value("setincome", ""), total.value("profit", ""),
                      summary.json["unconvertedCurrencies"]};
    Reply monthly = post("settlement/getSummaryMonth", {{"currency", "CNY"}, {"datetype", ""}, {"fromDate", month}, {"endDate", month}});
    EXPECT_EQ(monthly.status, 200) << monthly.body;
    const std::string column = month.substr(2);
    out["monthly profit"] = {cell(monthly.json, "in_principal", column), cell(monthly.json, "converted_total", column), "",
                             monthly.json["unconvertedCurrencies"]};
    const std::string last = add_days(*Date::parse(settlement::add_months(month, 1) + "-01"), -1).to_string();
    Reply dashboard = client().post("finance/erp/dashboard/overview",
                                    {{"scope", {{"currency", "CNY"}}}, {"fromDate", month + "-01"}, {"toDate", last}}, seller.auth());
    EXPECT_EQ(dashboard.status, 200) << dashboard.body;
    out["dashboard"] = {dashboard.json["profitHealth"].value("revenue", ""), "", dashboard.json["profitHealth"].value("netProfit", ""),
                        dashboard.json["unconvertedCurrencies"]};
    // The profit report's totals: 店铺结算 is the settlement income, and less its cost of goods the
    // gross profit (its own 毛利润 column is the SKUs' before the store's lines).
    Reply report = post("settlementSummarySkuMonth/list", {{"charttype", "msku"}, {"currency", "CNY"}, {"fromDate", month}, {"endDate", month}});
    EXPECT_EQ(report.status, 200) << report.body;
    const json report_total = report.json["records"].empty() ? json::object() : report.json["records"][0]["summary"];
    const std::string report_income = report_total.value("income", "");
    out["profit report"] = {report_total.value("principal", ""), report_income,
                            report_income.empty() ? "" : (*Money::parse(report_income) + *Money::parse(report_total.value("local_price", "0"))).to_string(),
                            report.json["unconvertedCurrencies"]};
    Reply analysis = client().post("finance/erp/profit-analysis/summary",
                                   {{"scope", {{"currency", "CNY"}}}, {"fromDate", month + "-01"}, {"toDate", last}}, seller.auth());
    EXPECT_EQ(analysis.status, 200) << analysis.body;
    out["profit analysis"] = {analysis.json.value("income", ""), analysis.json.value("profit", ""), analysis.json.value("afterProductCost", ""),
                              analysis.json["unconvertedCurrencies"]};
    return out;
  }
  static void expect_agree(const std::map<std::string, PageFigures>& pages, const std::string& sales, const std::string& income,
                           const std::string& profit) {
    for (const auto& [page, f] : pages) {
      EXPECT_EQ(f.sales, sales) << page;
      if (!f.income.empty()) EXPECT_EQ(f.income, income) << page;
      if (!f.profit.empty()) EXPECT_EQ(f.profit, profit) << page;
      EXPECT_EQ(f.unconverted, json::array({"CAD"})) << page << ": the CAD sale is left out and named";
    }
  }

  SignedIn seller;
  static inline bool imported = false;
};

TEST_F(SettlementFigures, EveryPageShowsTheSameMonthToTheCentAlsoAfterARateChanges) {
  expect_agree(month_on_every_page("2023-03"), "710.72", "462.22", "432.22");
  // Received is what arrived: the receipt, not the deposits Amazon announced.
  Reply board = post("settlement/getSummaryMonth", {{"fromDate", "2023-03"}, {"endDate", "2023-03"}});
  EXPECT_EQ(cell(board.json, "accountconverted_total", "2023-03"), "284.00");
  Reply dashboard = client().post("finance/erp/dashboard/overview",
                                  {{"scope", {{"currency", "CNY"}}}, {"fromDate", "2023-03-01"}, {"toDate", "2023-03-31"}}, seller.auth());
  EXPECT_EQ(dashboard.json["settlement"]["payoutAmount"], "284.00");
  // The bank's rate for 03-02, which the later days of the week take too.
  ASSERT_EQ(post("exchangeRate/saveMyCurrencyRate", {{"name", "USD"}, {"myprice", "7.3"}, {"byday", "2023-03-02"}}).status, 204);
  // 0.37 + 0.37 + 730.00; commission 109.50; advertising 146.00; cost of goods 30.00.
  expect_agree(month_on_every_page("2023-03"), "730.74", "475.24", "445.24");
  ASSERT_EQ(post("exchangeRate/saveMyCurrencyRate", {{"name", "USD"}, {"myprice", "0"}, {"byday", "2023-03-02"}}).status, 204);
  expect_agree(month_on_every_page("2023-03"), "710.72", "462.22", "432.22");
}

TEST_F(SettlementFigures, ASettlementWithoutARateIsNamedAndTheRestStillShown) {
  Reply board = post("settlement/getSummaryMonth", {{"fromDate", "2023-03"}, {"endDate", "2023-03"}});
  ASSERT_EQ(board.status, 200) << board.body;
  EXPECT_EQ(board.json["unconverted"], json::array({{{"currency", "CAD"}, {"firstDay", "2023-03-04"}, {"lastDay", "2023-03-04"}, {"days", 1}}}));
  // In dollars as well: the monthly report in USD and the dashboard in USD name the same money.
  Reply usd = post("settlement/getSummaryMonth", {{"currency", "USD"}, {"datetype", ""}, {"fromDate", "2023-03"}, {"endDate", "2023-03"}});
  ASSERT_EQ(usd.status, 200) << usd.body;
  EXPECT_EQ(usd.json["maps"]["in_principal"]["23-03"], "100.10");
  EXPECT_EQ(usd.json["unconvertedCurrencies"], json::array({"CAD"}));
  Reply deposit = post("settlement/getSummaryMonth", {{"currency", "CNY"}, {"datetype", "acc"}, {"fromDate", "2023-03"}, {"endDate", "2023-03"}});
  ASSERT_EQ(deposit.status, 200) << deposit.body;
  EXPECT_EQ(deposit.json["unconvertedCurrencies"], json::array({"CAD"}));
  Reply dashboard = client().post("finance/erp/dashboard/overview",
                                  {{"scope", {{"currency", "USD"}}}, {"fromDate", "2023-03-01"}, {"toDate", "2023-03-31"}}, seller.auth());
  ASSERT_EQ(dashboard.status, 200) << dashboard.body;
  EXPECT_EQ(dashboard.json["profitHealth"]["revenue"], "100.10");
  EXPECT_EQ(dashboard.json["unconvertedCurrencies"], json::array({"CAD"}));
  // A currency the books hold no rate or settlement of is refused, not answered in zeros.
  Reply sek = client().post("finance/erp/dashboard/overview",
                            {{"scope", {{"currency", "SEK"}}}, {"fromDate", "2023-03-01"}, {"toDate", "2023-03-31"}}, seller.auth());
  EXPECT_EQ(sek.status, 400) << sek.body;
}

TEST_F(SettlementFigures, OrdersAreCountedOnceWhateverTheirSkusAndUnitsOnlyFromSales) {
  // Orders 111-1, 111-2 and 111-3 in the US store; 222-1 of two SKUs in the Canadian one, whose refund
  // repeats a unit. Adding each SKU's orders would count 222-1 twice.
  struct Case {
    std::string dimension;
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> rows;  // orders, units
  };
  for (const auto& c : std::vector<Case>{
           {"groupid", {{"云帆美国店", {3, 4}}, {"云帆加拿大旧账号", {1, 2}}}},
           {"msku", {{"YF-MUG-US", {2, 3}}, {"YF-CUP-US", {1, 1}}, {"YF-MUG-CA", {1, 1}}, {"YF-CUP-CA", {1, 1}}, {"", {0, 0}}}},
           {"month", {{"2023-03", {4, 6}}}},
       }) {
    Reply r = post("settlementSummarySkuMonth/list", {{"charttype", c.dimension}, {"fromDate", "2023-03"}, {"endDate", "2023-03"}});
    ASSERT_EQ(r.status, 200) << r.body;
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> seen;
    for (const auto& row : r.json["records"]) seen[row["dimension"]] = {row["orderAmount"], row["sales"]};
    EXPECT_EQ(seen, c.rows) << c.dimension;
    EXPECT_EQ(r.json["totalRow"]["orderAmount"], 4) << c.dimension;
    EXPECT_EQ(r.json["totalRow"]["sales"], 6) << c.dimension;
  }
}

TEST_F(SettlementFigures, TheSettlementAndReceivableReportsNameTheMoneyWithoutARateAndShowTheRest) {
  // The reports in dollars: S-F-1 is counted in full, S-F-2's Canadian dollars are counted and named.
  struct Case {
    std::string path;
    json expected;  // fields of the answer
  };
  for (const auto& c : std::vector<Case>{
           {"deferred-transactions/summary", {{"txCount", 1}, {"totalAmount", "0.00"}}},
           {"tax-report/summary", {{"txCount", 1}, {"totalAmount", "0.00"}}},
           {"receivable-report/summary", {{"totalAmount", "65.10"}, {"payoutAmount", "40.00"}, {"outstanding", "25.10"}, {"count", 2}}},
       }) {
    Reply r = post(c.path, json::object());
    ASSERT_EQ(r.status, 200) << c.path << ": " << r.body;
    for (const auto& [key, value] : c.expected.items()) EXPECT_EQ(r.json[key], value) << c.path << " " << key;
    EXPECT_EQ(r.json["unconvertedCurrencies"], json::array({"CAD"})) << c.path;
  }
  Reply months = post("settlement-summary/monthly", json::object());
  ASSERT_EQ(months.status, 200) << months.body;
  EXPECT_EQ(months.json["unconvertedCurrencies"], json::array({"CAD"}));
  std::set<std::tuple<std::string, std::string, std::int64_t, std::string>> rows;
  for (const auto& m : months.json["records"])
    rows.insert({m["month"].get<std::string>(), m["marketplaceName"].get<std::string>(), m["settlementCount"].get<std::int64_t>(),
                 m["totalAmount"].get<std::string>()});
  EXPECT_EQ(rows, (std::set<std::tuple<std::string, std::string, std::int64_t, std::string>>{
                      {"2023-03", "Amazon.com", 1, "65.10"}, {"2023-03", "Amazon.ca", 1, "0.00"}}))
      << "the Canadian settlement is counted without its money";
  Reply list = post("receivable-report/list", json::object());
  ASSERT_EQ(list.status, 200) << list.body;
  EXPECT_EQ(list.json["total"], 2);
}

TEST_F(SettlementFigures, AnAdInvoiceOverTwoMonthsCostsBothAndNeverTheSettlementIncome) {
  auto cents = [](const std::string& text) { return Money::parse(text)->cents; };
  const auto march = month_on_every_page("2023-03"), april = month_on_every_page("2023-04");
  // 31.00 dollars for 03-21..04-20, charged on 04-21 at 7.0: 217.00 yuan, 7.00 a day, 11 days in March.
  Reply saved = post("ad-invoice/save", {{"invoiceNumber", "INV-F-1"}, {"marketplaceName", "云帆美国店"}, {"billingPeriodStart", "2023-03-21"},
                                         {"billingPeriodEnd", "2023-04-20"}, {"issueDate", "2023-04-21"}, {"amount", "31.00"},
                                         {"currency", "USD"}});
  ASSERT_EQ(saved.status, 200) << saved.body;
  const auto march_after = month_on_every_page("2023-03"), april_after = month_on_every_page("2023-04");
  for (const auto& [page, f] : march_after) {
    EXPECT_EQ(f.income, march.at(page).income) << page << ": settlement income is what Amazon paid";
    EXPECT_EQ(f.sales, march.at(page).sales) << page;
  }
  EXPECT_EQ(april_after.at("board").income, april.at("board").income);
  EXPECT_EQ(cents(march.at("dashboard").profit) - cents(march_after.at("dashboard").profit), 7700);
  EXPECT_EQ(cents(april.at("dashboard").profit) - cents(april_after.at("dashboard").profit), 14000);
  Reply monthly = post("settlement/getSummaryMonth", {{"currency", "CNY"}, {"datetype", ""}, {"fromDate", "2023-03"}, {"endDate", "2023-04"}});
  ASSERT_EQ(monthly.status, 200) << monthly.body;
  EXPECT_EQ(monthly.json["maps"]["out_adv_invoice"], json({{"all", "217.00"}, {"23-03", "77.00"}, {"23-04", "140.00"}}));
  EXPECT_EQ(monthly.json["maps"]["out_adv"]["23-03"], "142.00") << "shown apart from the advertising Amazon deducted";
  ASSERT_EQ(post("ad-invoice/delete", {{"id", saved.json["id"]}}).status, 204);
}

TEST_F(SettlementFigures, ASettlementImportedAfterAnUndoIsCountedOnTheNextRead) {
  // SQLite gives the next settlement the id of the one just undone, so counting settlements and
  // taking their largest id cannot tell the two books apart.
  ApiClient api = client();
  ASSERT_EQ(import_files(api, seller.auth(), {{"exchange_rates", "may.csv", "源记录 ID,币种,日期,汇率\nr-may,USD,2023-05-01,7\n"}}), "");
  auto may_sales = [&] { return cell(post("settlement/getSummaryMonth", {{"fromDate", "2023-05"}, {"endDate", "2023-05"}}).json, "in_principal", "2023-05"); };
  auto may_settlement = [&](const std::string& id, const std::string& amount) {
    return import_file(api, seller.auth(),
                       settlement_report(id + ".csv",
                                         id + "\t2023-05-01 00:00:00 UTC\t2023-05-14 00:00:00 UTC\t2023-05-16 08:00:00 UTC\t" + amount +
                                             "\tUSD\t\t\t\t\t\t\t\t\t\n" + id + "\t\t\t\t\t\tOrder\t" + id +
                                             "-1\tAmazon.com\tItemPrice\tPrincipal\t" + amount + "\t2023-05-02\tYF-MUG-US\t1\n",
                                         "云帆美国店"));
  };
  auto first = may_settlement("S-F-5", "10.00");
  ASSERT_TRUE(first.ok()) << first.why();
  EXPECT_EQ(may_sales(), "70.00");
  Reply undone = api.post("finance/migration/batches/" + first.preview.json["id"].get<std::string>() + "/undo", json::object(), seller.auth());
  ASSERT_EQ(undone.status, 200) << undone.body;
  auto second = may_settlement("S-F-6", "20.00");
  ASSERT_TRUE(second.ok()) << second.why();
  EXPECT_EQ(may_sales(), "140.00");
}

TEST_F(SettlementFigures, ProfitAnalysisCountsEachLineOnItsMarketplacesOwnDay) {
  // 03:00 UTC on 06-01 is still 05-31 in Pacific time, where the US marketplace dates its lines;
  // 10:00 UTC is 06-01 there too. The board keeps both in June (its days are UTC).
  ApiClient api = client();
  ASSERT_EQ(import_files(api, seller.auth(),
                         {{"exchange_rates", "june.csv", "源记录 ID,币种,日期,汇率\nr-0525,USD,2023-05-25,7\nr-0601,USD,2023-06-01,7\n"},
                          settlement_report("s7.csv",
                                            "S-F-7\t2023-05-25 00:00:00 UTC\t2023-06-05 00:00:00 UTC\t2023-06-07 08:00:00 UTC\t30.00\tUSD"
                                            "\t\t\t\t\t\t\t\t\t\n"
                                            "S-F-7\t\t\t\t\t\tOrder\t333-1\tAmazon.com\tItemPrice\tPrincipal\t10.00\t"
                                            "2023-06-01 03:00:00 UTC\tYF-MUG-US\t1\n"
                                            "S-F-7\t\t\t\t\t\tOrder\t333-2\tAmazon.com\tItemPrice\tPrincipal\t20.00\t"
                                            "2023-06-01 10:00:00 UTC\tYF-CUP-US\t1\n",
                                            "云帆美国店")}),
            "");
  struct Case {
    std::string from, to, income;
    std::int64_t orders;
  };
  for (const auto& c : std::vector<Case>{{"2023-05-01", "2023-05-31", "70.00", 1}, {"2023-06-01", "2023-06-30", "140.00", 1},
                                         {"2023-05-31", "2023-06-01", "210.00", 2}}) {
    Reply analysis = client().post("finance/erp/profit-analysis/summary", {{"scope", {{"currency", "CNY"}}}, {"fromDate", c.from}, {"toDate", c.to}},
                                   seller.auth());
    ASSERT_EQ(analysis.status, 200) << analysis.body;
    EXPECT_EQ(analysis.json["income"], c.income) << c.from;
    EXPECT_EQ(analysis.json["orderCount"], c.orders) << c.from;
  }
  EXPECT_EQ(cell(post("settlement/getSummaryMonth", {{"fromDate", "2023-06"}, {"endDate", "2023-06"}}).json, "in_principal", "2023-06"), "210.00");
}

TEST_F(SettlementFigures, FirstReadsOfABookAtOnceAllAnswer) {
  // A book of some thousands of day rows, so that readers asking for figures never built overlap
  // while they are worked out: 2 000 lines over 200 SKUs and the ten days the 04-21 rate serves.
  std::string rows = "S-F-8\t2023-04-21 00:00:00 UTC\t2023-04-30 00:00:00 UTC\t2023-05-02 08:00:00 UTC\t2000.00\tUSD\t\t\t\t\t\t\t\t\t\n";
  for (int line = 0; line < 2000; ++line)
    rows += "S-F-8\t\t\t\t\t\tOrder\t444-" + std::to_string(line) + "\tAmazon.com\tItemPrice\tPrincipal\t1.00\t2023-04-" +
            std::to_string(21 + line % 10) + "\tYF-BULK-" + std::to_string(line % 200) + "\t1\n";
  ApiClient api = client();
  ASSERT_EQ(import_files(api, seller.auth(), {settlement_report("s8.csv", rows, "云帆美国店")}), "");

  struct Round {
    std::string currency;
    std::vector<std::pair<std::string, json>> reads;  // path, body
  };
  const json month = {{"fromDate", "2023-04"}, {"endDate", "2023-04"}};
  json monthly_cny = month, monthly_usd = month, summary = month;
  monthly_cny.update({{"currency", "CNY"}, {"datetype", ""}});
  monthly_usd.update({{"currency", "USD"}, {"datetype", ""}});
  summary["charttype"] = "msku";
  for (const auto& round : std::vector<Round>{
           {"CNY", {{"settlement/getSummaryMonth", month}, {"settlement/getSummaryMonth", month}, {"settlementSummarySkuMonth/list", summary},
                    {"settlementSummarySkuMonth/list", summary}, {"settlement/getSummaryMonth", monthly_cny}, {"settlement/getSummaryMonth", monthly_cny}}},
           {"USD", std::vector<std::pair<std::string, json>>(6, {"settlement/getSummaryMonth", monthly_usd})},
       }) {
    std::vector<Reply> replies(round.reads.size());
    std::latch start(static_cast<std::ptrdiff_t>(round.reads.size()));
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < round.reads.size(); ++i)
      readers.emplace_back([&, i] {
        ApiClient own = client();
        start.arrive_and_wait();
        replies[i] = own.post("finance/erp/" + round.reads[i].first, round.reads[i].second, seller.auth());
      });
    for (auto& r : readers) r.join();
    for (std::size_t i = 0; i < replies.size(); ++i) EXPECT_EQ(replies[i].status, 200) << round.currency << " read " << i << ": " << replies[i].body;
  }
  // The figures the racing readers left are the book's: 2 000 dollars at 7.0 on top of April's own.
  Reply usd = post("settlement/getSummaryMonth", monthly_usd), cny = post("settlement/getSummaryMonth", monthly_cny);
  const std::int64_t usd_cents = Money::parse(cell(usd.json, "in_principal", "23-04"))->cents;
  EXPECT_GE(usd_cents, 200000);
  EXPECT_EQ(Money::parse(cell(cny.json, "in_principal", "23-04"))->cents, usd_cents * 7);
}

}  // namespace
}  // namespace tovrel::testing

// The profit report against the real service, over a small fixture of the second company imported
// through the data migration (March 2023, rates USD 7 and EUR 8 yuan throughout):
//
//   S-PR-1  云帆美国店 US, USD:
//           YF-MUG-US (YF-MUG 马克杯, cost 10.00 yuan) 2 units 100.00, buyer shipping 6.00, commission -15.00,
//                     promotion -4.00
//           YF-CUP-US (YF-CUP 杯垫, cost 5.00 yuan) 1 unit 50.00, FBA fee -5.00, refunded -50.00
//           the store's own lines: advertising -20.00, storage fee -10.01
//   S-PR-2  云帆欧洲旧账号 (a second store, on Amazon.de), EUR: YF-X-DE 1 unit 40.00, FBA fee -5.00
//
// In yuan: MUG sales 700.00, settlement 609.00, cost -20.00, profit 589.00; CUP sales 350.00,
// settlement -35.00, cost -5.00, profit -40.00; X-DE sales 320.00, settlement 280.00. The store's
// advertising -140.00 and storage -70.07 go two thirds to MUG and one third to CUP, the odd cent to
// MUG: -93.34 / -46.66 and -46.72 / -23.35. The demo company sells in the same month.
#include "migration/tabular_file.h"
#include "tests/http/service_fixture.h"
#include "tests/support/migration_import.h"
#include "tests/support/money_text.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// Rate rows for USD at 7 and EUR at 8 on four days spread over the fixture month, so every
// settlement day has a rate to convert at; both companies import the same table.
const char* kRates =
    "源记录 ID,币种,日期,汇率\nr1,USD,2023-03-01,7\nr2,USD,2023-03-10,7\nr3,USD,2023-03-20,7\nr4,USD,2023-03-31,7\n"
    "r5,EUR,2023-03-01,8\nr6,EUR,2023-03-10,8\nr7,EUR,2023-03-20,8\nr8,EUR,2023-03-31,8\n";

// Imports the seller's rates, products with yuan costs, two listings mapping seller SKUs to local
// SKUs under one shared parent ASIN, a second store and two settlement reports, then the demo
// company's rates and one settlement of its own for the isolation tests.
void import_fixture(ApiClient api, const SignedIn& seller, const SignedIn& demo) {
  const std::vector<ImportFile> files = {
      {"exchange_rates", "rates.csv", kRates},
      {"products", "products.csv", "源记录 ID,SKU,品名,单位成本,币种\np1,YF-MUG,马克杯,10.00,CNY\np2,YF-CUP,杯垫,5.00,CNY\n"},
      {"listings", "listings.csv",
       "源记录 ID,店铺,站点,平台 SKU,本地 SKU,ASIN,父 ASIN,分类,负责人\n"
       "l1,云帆美国店,US,YF-MUG-US,YF-MUG,B0YFMUG001,B0YFPARENT,杯具,周敏\n"
       "l2,云帆美国店,US,YF-CUP-US,YF-CUP,B0YFCUP001,B0YFPARENT,杯具,林涛\n"},
      {"stores", "stores.csv", "源记录 ID,店铺名称,站点编码,站点名称,国家,币种\nst1,云帆欧洲旧账号,A1PA6795UKMFR9,德国站,DE,EUR\n"},
      settlement_report("s1.csv",
          "S-PR-1\t2023-03-01 00:00:00 UTC\t2023-03-14 00:00:00 UTC\t2023-03-16 08:00:00 UTC\t51.99\tUSD\t\t\t\t\t\t\t\t\t\n"
          "S-PR-1\t\t\t\t\t\tOrder\t111-1\tAmazon.com\tItemPrice\tPrincipal\t100.00\t2023-03-02\tYF-MUG-US\t2\n"
          "S-PR-1\t\t\t\t\t\tOrder\t111-1\tAmazon.com\tItemPrice\tShipping\t6.00\t2023-03-02\tYF-MUG-US\t\n"
          "S-PR-1\t\t\t\t\t\tOrder\t111-1\tAmazon.com\tItemFees\tCommission\t-15.00\t2023-03-02\tYF-MUG-US\t\n"
          "S-PR-1\t\t\t\t\t\tOrder\t111-1\tAmazon.com\tPromotion\tPrincipal\t-4.00\t2023-03-02\tYF-MUG-US\t\n"
          "S-PR-1\t\t\t\t\t\tOrder\t111-2\tAmazon.com\tItemPrice\tPrincipal\t50.00\t2023-03-03\tYF-CUP-US\t1\n"
          "S-PR-1\t\t\t\t\t\tOrder\t111-2\tAmazon.com\tItemFees\tFBAPerUnitFulfillmentFee\t-5.00\t2023-03-03\tYF-CUP-US\t\n"
          "S-PR-1\t\t\t\t\t\tRefund\t111-2\tAmazon.com\tItemPrice\tPrincipal\t-50.00\t2023-03-06\tYF-CUP-US\t\n"
          "S-PR-1\t\t\t\t\t\tServiceFee\t\t\tCost of Advertising\tTransactionTotalAmount\t-20.00\t2023-03-05\t\t\n"
          "S-PR-1\t\t\t\t\t\tother-transaction\t\t\tother-transaction\tStorage Fee\t-10.01\t2023-03-07\t\t\n",
          "云帆美国店"),
      settlement_report("s2.csv",
          "S-PR-2\t01.03.2023 00:00:00 UTC\t14.03.2023 00:00:00 UTC\t16.03.2023 08:00:00 UTC\t35,00\tEUR\t\t\t\t\t\t\t\t\t\n"
          "S-PR-2\t\t\t\t\t\tOrder\t302-1\tAmazon.de\tItemPrice\tPrincipal\t40,00\t04.03.2023\tYF-X-DE\t1\n"
          "S-PR-2\t\t\t\t\t\tOrder\t302-1\tAmazon.de\tItemFees\tFBAPerUnitFulfillmentFee\t-5,00\t04.03.2023\tYF-X-DE\t\n",
          "云帆欧洲旧账号"),
  };
  // An empty string from import_files means every file was accepted; anything else is the failure
  // text the assertion shows.
  ASSERT_EQ(import_files(api, seller.auth(), files), "");
  const std::vector<ImportFile> demo_files = {
      {"exchange_rates", "rates.csv", kRates},
      settlement_report("demo.csv",
          "S-DEMO-P1\t2023-03-01 00:00:00 UTC\t2023-03-14 00:00:00 UTC\t2023-03-16 08:00:00 UTC\t900.00\tUSD\t\t\t\t\t\t\t\t\t\n"
          "S-DEMO-P1\t\t\t\t\t\tOrder\t111-9\tAmazon.com\tItemPrice\tPrincipal\t1000.00\t2023-03-02\tTX-PROFIT-US\t1\n"
          "S-DEMO-P1\t\t\t\t\t\tServiceFee\t\t\tCost of Advertising\tTransactionTotalAmount\t-100.00\t2023-03-05\t\t\n",
          "Tovrel Home 北美店"),
  };
  ASSERT_EQ(import_files(api, demo.auth(), demo_files), "");
}

// The default request is the SKU view in yuan, searching the seller SKU field, over the single
// fixture month, first page of twenty; update() lets a caller override any of these keys.
json march(json extra = json::object()) {
  json body = {{"charttype", "sku"}, {"currency", "CNY"}, {"fatype", "msku"}, {"fromDate", "2023-03"},
               {"endDate", "2023-03"}, {"currentpage", 1},  {"pagesize", 20}};
  body.update(extra);
  return body;
}

// Takes one field from each record and writes an em dash where the record lacks it, so rows
// without an ASIN or category compare as a dash.
std::vector<std::string> values_of(const json& records, const std::string& key) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(r.value(key, "—"));
  return out;
}

class ProfitReportApi : public ServiceSuite<DefaultService> {
 protected:
  // The static flag imports the fixture once for the whole suite while the sign-in is refreshed
  // for every test. The dashboard test adds a later month to this shared data, so the other tests
  // pin their month.
  void SetUp() override {
    seller = second_admin();
    if (prepared) return;
    ASSERT_NO_FATAL_FAILURE(import_fixture(client(), seller, demo_admin()));
    prepared = true;
  }
  // Posts to the report as the seller unless another signed-in user is passed.
  Reply list(const json& body, const SignedIn* who = nullptr) {
    return client().post("finance/erp/settlementSummarySkuMonth/list", body, (who ? *who : seller).auth());
  }

  SignedIn seller;
  static inline bool prepared = false;
};

TEST_F(ProfitReportApi, SkuRowsInYuanWithTheStoreLinesAllocatedAndTheTotals) {
  // Three rows: the two listed SKUs, then YF-X-DE, whose sku column shows its seller SKU.
  Reply r = list(march());
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["total"], 3);
  const json& records = r.json["records"];
  EXPECT_EQ(values_of(records, "sku"), (std::vector<std::string>{"YF-MUG", "YF-CUP", "YF-X-DE"})) << "largest sales first";
  const json& mug = records[0];
  // At 7 yuan: avgprice is 700.00 / 2 units; setincome 700 + 42 - 105 - 28 = 609.00; income 609.00
  // - 93.34 - 46.72 = 468.94; profit 609.00 - 20.00 = 589.00 and profitrate 589 / 700 = 84.1%. The
  // allocated shares lower income but not profit, which without a formula is settlement less cost.
  for (const auto& [key, value] : std::vector<std::pair<std::string, json>>{
           {"pname", "马克杯"}, {"asin", "B0YFMUG001"}, {"groupname", "云帆美国店"}, {"marketname", "US"}, {"currency", "CNY"},
           {"principal", "700.00"}, {"sales", 2}, {"order_amount", 1}, {"avgprice", "350.00"}, {"shipping", "42.00"},
           {"commission", "-105.00"}, {"promotion", "-28.00"}, {"fbafee", "0.00"}, {"setincome", "609.00"},
           {"share_adv_spend_fee", "-93.34"}, {"share_storage_fee", "-46.72"}, {"income", "468.94"},
           {"local_price", "-20.00"}, {"profit", "589.00"}, {"profitrate", "84.1%"}})
    EXPECT_EQ(mug[key], value) << key;
  // Fields with no figure behind them are left out of the record rather than sent as zero.
  for (const char* absent : {"rpt_adv_sales", "profit_vat", "local_shipment_item_fee", "local_return_tax", "fin_sum_fee"})
    EXPECT_FALSE(mug.contains(absent)) << absent << " has no source in the books";
  const json& cup = records[1];
  EXPECT_EQ(cup["refund"], "-350.00");
  EXPECT_EQ(cup["refundsales"], 1);
  // The one unit sold was refunded, so 1 of 1 gives 100.0%, and -350.00 is the 50.00 refund at 7.
  EXPECT_EQ(cup["refundrate"], "100.0%");
  EXPECT_EQ(cup["profit"], "-40.00");
  EXPECT_EQ(records[2]["setincome"], "280.00");
  EXPECT_EQ(records[2]["groupname"], "云帆欧洲旧账号");
  // YF-X-DE has no listing, so no cost: its 0.00 is marked and counted, the costed rows are not.
  EXPECT_EQ(records[2]["withoutCost"], 1);
  EXPECT_FALSE(mug.contains("withoutCost"));
  EXPECT_EQ(r.json["withoutCostRows"], 1);

  // The totals ride only on the first record of the page.
  ASSERT_TRUE(records[0].contains("summary"));
  EXPECT_FALSE(records[1].contains("summary"));
  const json& s = records[0]["summary"];
  // Totals over all three rows: principal 700 + 350 + 320, setincome 609 - 35 + 280, income 854.00
  // - 140.00 - 70.07 = 643.93, profit 589 - 40 + 280 = 829.00, and sales 2 + 1 + 1 units.
  EXPECT_EQ(s["principal"], "1370.00");
  EXPECT_EQ(s["setincome"], "854.00");
  EXPECT_EQ(s["share_adv_spend_fee"], "-140.00");
  EXPECT_EQ(s["share_storage_fee"], "-70.07");
  EXPECT_EQ(s["income"], "643.93");
  EXPECT_EQ(s["profit"], "829.00");
  EXPECT_EQ(s["sales"], 4);
}

// The dashboard's "SKUs sold without a unit cost" names the rows the report marks. April adds a
// pound settlement with no pound rates: its unlisted SKU shows no money on either page, so neither
// counts it.
TEST_F(ProfitReportApi, TheDashboardCountsTheSkusTheReportMarksWithoutCost) {
  ApiClient api = client();
  // Adds a pound settlement for the following month to the seller's US store; there is no pound
  // rate, so none of its money can be shown in yuan.
  ASSERT_EQ(import_files(api, seller.auth(), {settlement_report("s3.csv",
      "S-PR-3\t2023-04-01 00:00:00 UTC\t2023-04-14 00:00:00 UTC\t2023-04-16 08:00:00 UTC\t30.00\tGBP\t\t\t\t\t\t\t\t\t\n"
      "S-PR-3\t\t\t\t\t\tOrder\t203-1\tAmazon.co.uk\tItemPrice\tPrincipal\t30.00\t2023-04-03\tYF-X-UK\t1\n",
      "云帆美国店")}), "");
  // Each case is a month, the last day used for the dashboard's date range, and how many rows
  // should be marked without cost.
  for (const auto& [month, last_day, marked] : std::vector<std::tuple<std::string, std::string, int>>{{"2023-03", "31", 1}, {"2023-04", "30", 0}}) {
    Reply report = list(march({{"fromDate", month}, {"endDate", month}}));
    ASSERT_EQ(report.status, 200) << report.body;
    EXPECT_EQ(report.json["withoutCostRows"], marked) << month;
    Reply board = client().post("finance/erp/dashboard/overview",
                                {{"scope", {{"currency", "CNY"}}}, {"fromDate", month + "-01"}, {"toDate", month + "-" + last_day}}, seller.auth());
    ASSERT_EQ(board.status, 200) << board.body;
    std::string counted = "0";
    // The missing-cost alert's detail begins with the count, so the text up to the first space is
    // read; with no such alert the count stays 0.
    for (const auto& a : board.json["alerts"])
      if (a["kind"] == "missingCost") counted = a["detail"].get<std::string>().substr(0, a["detail"].get<std::string>().find(' '));
    EXPECT_EQ(counted, std::to_string(marked)) << month << " " << board.json["alerts"];
  }
}

TEST_F(ProfitReportApi, EachViewGroupsTheSameRows) {
  // A view name, the record field holding its key, and the keys and principals expected in row
  // order.
  struct Case {
    const char* view;
    const char* key;
    std::vector<std::string> keys;
    std::vector<std::string> principals;
  };
  for (const auto& c : std::vector<Case>{
           {"msku", "msku", {"YF-MUG-US", "YF-CUP-US", "YF-X-DE"}, {"700.00", "350.00", "320.00"}},
           {"asin", "asin", {"B0YFMUG001", "B0YFCUP001", "—"}, {"700.00", "350.00", "320.00"}},
           {"parentasin", "parentasin", {"B0YFPARENT", "—"}, {"1050.00", "320.00"}},
           {"categoryid", "categoryname", {"杯具", "—"}, {"1050.00", "320.00"}},
           {"groupid", "groupname", {"云帆美国店", "云帆欧洲旧账号"}, {"1050.00", "320.00"}},
       }) {
    Reply r = list(march({{"charttype", c.view}}));
    ASSERT_EQ(r.status, 200) << c.view << ": " << r.body;
    EXPECT_EQ(values_of(r.json["records"], c.key), c.keys) << c.view;
    EXPECT_EQ(values_of(r.json["records"], "principal"), c.principals) << c.view;
    // In two-row views the first row holds the whole US store, so its advertising share is the
    // full -140.00; in three-row views it is the mug's -93.34.
    EXPECT_EQ(r.json["records"][0]["share_adv_spend_fee"], c.principals.size() == 2 ? "-140.00" : "-93.34") << c.view;
    // A row that sums several listings says so and names them, rather than showing one of them.
    if (std::string(c.view) == "parentasin") {
      const json& parent = r.json["records"][0];
      EXPECT_EQ(parent["listingCount"], 2);
      EXPECT_EQ(parent["storeCount"], 1);
      EXPECT_EQ(parent["listings"], json::array({"YF-CUP-US", "YF-MUG-US"}));
      EXPECT_EQ(parent["marketplaces"], json::array({"云帆美国店 · US"}));
    }
    EXPECT_EQ(r.json["records"][0]["summary"]["profit"], "829.00") << c.view << ": every view adds up to the same profit";
  }
  // month is not one of the accepted views and is refused with 400.
  EXPECT_EQ(list(march({{"charttype", "month"}})).status, 400);
}

TEST_F(ProfitReportApi, CurrenciesConvertAndTheAllocationAddsUpToTheCent) {
  struct Case {
    const char* currency;
    std::string mug_principal, mug_cost, advertising, storage;
  };
  // In dollars the mug's cost is 20.00 yuan / 7 = 2.857, shown as 2.86, and the store's lines come
  // back at their booked amounts.
  for (const auto& c : std::vector<Case>{{"CNY", "700.00", "-20.00", "-140.00", "-70.07"}, {"USD", "100.00", "-2.86", "-20.00", "-10.01"}}) {
    Reply r = list(march({{"currency", c.currency}, {"charttype", "msku"}}));
    ASSERT_EQ(r.status, 200) << r.body;
    const json& records = r.json["records"];
    EXPECT_EQ(records[0]["principal"], c.mug_principal) << c.currency;
    EXPECT_EQ(records[0]["local_price"], c.mug_cost) << c.currency << ": 10.00 yuan a unit at the day's rate";
    // The shares summed over the rows equal the store's line to the cent, in whichever currency
    // they are rounded.
    EXPECT_EQ(money_sum(records, "share_adv_spend_fee"), c.advertising) << c.currency;
    EXPECT_EQ(money_sum(records, "share_storage_fee"), c.storage) << c.currency;
    EXPECT_EQ(records[0]["summary"]["share_adv_spend_fee"], c.advertising) << c.currency;
  }
  Reply usd = list(march({{"currency", "USD"}}));
  EXPECT_EQ(usd.json["records"][2]["principal"], "45.71") << "40.00 euros at 8 / 7";

  // Each marketplace in its own currency: the totals of two currencies would mean nothing, so only
  // the counts are totalled.
  Reply market = list(march({{"currency", "MARKET"}}));
  ASSERT_EQ(market.status, 200) << market.body;
  // With MARKET each row keeps its own currency and the euro row shows its booked 40.00, while the
  // summary keeps only the unit count.
  const json& records = market.json["records"];
  EXPECT_EQ(values_of(records, "currency"), (std::vector<std::string>{"USD", "USD", "EUR"}));
  EXPECT_EQ(records[2]["principal"], "40.00");
  EXPECT_EQ(records[0]["summary"]["sales"], 4);
  EXPECT_FALSE(records[0]["summary"].contains("principal"));

  // A currency code with no rate is refused.
  EXPECT_EQ(list(march({{"currency", "XX1"}})).status, 400);
}

TEST_F(ProfitReportApi, SearchIsLiteralAndKeepsTheRowsAllocation) {
  struct Case {
    const char* field;
    const char* text;
    std::vector<std::string> mskus;
  };
  // Search ignores case, as mug finds YF-MUG-US, but takes characters literally: % and _ match
  // nothing and quoted clause text finds no row. The sku field searches the local SKU, which
  // YF-X-DE lacks, so YF- finds only the two listed rows.
  for (const auto& c : std::vector<Case>{
           {"msku", "mug", {"YF-MUG-US"}},
           {"asin", "B0YFCUP", {"YF-CUP-US"}},
           {"parentasin", "B0YFPARENT", {"YF-MUG-US", "YF-CUP-US"}},
           {"sku", "YF-", {"YF-MUG-US", "YF-CUP-US"}},
           {"name", "马克杯", {"YF-MUG-US"}},
           {"msku", "%", {}},
           {"msku", "YF_MUG", {}},
           {"msku", "' OR 1=1 --", {}},
       }) {
    Reply r = list(march({{"charttype", "msku"}, {"fatype", c.field}, {"search", c.text}}));
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(values_of(r.json["records"], "msku"), c.mskus) << c.field << " " << c.text;
    EXPECT_EQ(r.json["total"], c.mskus.size());
  }
  // Searching only narrows the rows: the mug's share is still computed from the whole store, while
  // the summary totals only the rows found.
  Reply mug = list(march({{"charttype", "msku"}, {"search", "MUG"}}));
  EXPECT_EQ(mug.json["records"][0]["share_adv_spend_fee"], "-93.34") << "the share is the store's, whatever is searched";
  EXPECT_EQ(mug.json["records"][0]["summary"]["principal"], "700.00") << "the totals are the search's";
}

TEST_F(ProfitReportApi, PagesCarryTheWholeQuerysTotals) {
  // Page 2 at two rows a page holds just the third row, yet the total and the summary still cover
  // all three rows.
  Reply second = list(march({{"currentpage", 2}, {"pagesize", 2}}));
  ASSERT_EQ(second.status, 200) << second.body;
  EXPECT_EQ(second.json["total"], 3);
  ASSERT_EQ(second.json["records"].size(), 1u);
  EXPECT_EQ(second.json["records"][0]["sku"], "YF-X-DE");
  EXPECT_EQ(second.json["records"][0]["summary"]["principal"], "1370.00");

  // A page past the end comes back as an empty page with the full total, not as an error.
  Reply beyond = list(march({{"currentpage", 5}, {"pagesize", 2}}));
  ASSERT_EQ(beyond.status, 200);
  EXPECT_TRUE(beyond.json["records"].empty());
  EXPECT_EQ(beyond.json["total"], 3);

  // A range with no settlements gives zero rows; a range ending before it starts, or a zero page
  // size, is refused.
  Reply empty = list(march({{"fromDate", "2022-01"}, {"endDate", "2022-02"}}));
  ASSERT_EQ(empty.status, 200);
  EXPECT_EQ(empty.json["total"], 0);
  EXPECT_EQ(list(march({{"fromDate", "2023-04"}, {"endDate", "2023-03"}})).status, 400);
  EXPECT_EQ(list(march({{"pagesize", 0}})).status, 400);
}

TEST_F(ProfitReportApi, OnlyCurrenciesWithRatesAreOfferedToShowMoneyIn) {
  // The list holds yuan plus each currency that has a saved rate; the pound from the dashboard
  // test has no rate and stays out.
  Reply r = client().get("finance/erp/profit/currencies", seller.auth());
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["currencies"], (json{"CNY", "EUR", "USD"})) << "the stores sell in USD and EUR and both have rates";
  // Saving a rate for a new currency adds it to the list; saving 0 for it takes it out again.
  ASSERT_LT(client().post("finance/erp/exchangeRate/saveMyCurrencyRate", {{"name", "SEK"}, {"byday", "2023-03-01"}, {"myprice", "0.65"}},
                          seller.auth()).status, 300);
  EXPECT_EQ(client().get("finance/erp/profit/currencies", seller.auth()).json["currencies"], (json{"CNY", "EUR", "SEK", "USD"}));
  ASSERT_LT(client().post("finance/erp/exchangeRate/saveMyCurrencyRate", {{"name", "SEK"}, {"byday", "2023-03-01"}, {"myprice", "0"}},
                          seller.auth()).status, 300);
  EXPECT_EQ(client().get("finance/erp/profit/currencies", seller.auth()).json["currencies"], (json{"CNY", "EUR", "USD"}))
      << "a cleared rate converts nothing";
}

TEST_F(ProfitReportApi, AnotherCompanysFiguresNeverShow) {
  // The demo company sees only its own SKU, carrying its whole advertising line: -100.00 dollars
  // at 7 is -700.00.
  SignedIn demo = demo_admin();
  Reply theirs = list(march({{"charttype", "msku"}}), &demo);
  ASSERT_EQ(theirs.status, 200) << theirs.body;
  EXPECT_EQ(values_of(theirs.json["records"], "msku"), std::vector<std::string>{"TX-PROFIT-US"});
  EXPECT_EQ(theirs.json["records"][0]["share_adv_spend_fee"], "-700.00");
  // The seller's total is unchanged by the demo company's data.
  Reply ours = list(march({{"charttype", "groupid"}}));
  EXPECT_EQ(ours.json["records"][0]["summary"]["principal"], "1370.00");
}

TEST_F(ProfitReportApi, TheSettlementCentreStillGetsItsSummary) {
  // The owner view answers in another shape, with a totalRow and a dimension on each record.
  Reply r = client().post("finance/erp/settlementSummarySkuMonth/list",
                          {{"charttype", "owner"}, {"fromDate", "2023-03"}, {"endDate", "2023-03"}, {"currentpage", 1}, {"pagesize", 20}},
                          seller.auth());
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_TRUE(r.json.contains("totalRow"));
  EXPECT_TRUE(r.json["records"][0].contains("dimension"));
}

TEST_F(ProfitReportApi, ExportHoldsEveryRowAndTheTotals) {
  // A page size of 1 is passed to show that the export ignores paging; the body starts with the
  // zip signature because an xlsx is a zip archive.
  Reply r = client().post("finance/erp/settlementSummarySkuMonth/downloadList", march({{"pagesize", 1}}), seller.auth());
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.body.substr(0, 2), "PK");
  auto table = migration::read_xlsx(r.body, {});
  ASSERT_TRUE(table) << table.error().message;
  ASSERT_EQ(table->rows.size(), 4u) << "three SKUs and the totals, whatever the page size";
  EXPECT_EQ(table->headers[0], "SKU");
  EXPECT_EQ(table->rows[0][0], "YF-MUG");
  EXPECT_EQ(table->rows[3][0], "合计");
  // The profit column is found by its header, and its total may be written as a number or as text
  // with decimals.
  const auto profit = std::find(table->headers.begin(), table->headers.end(), "毛利润") - table->headers.begin();
  ASSERT_LT(profit, static_cast<long>(table->headers.size()));
  const std::string total = table->rows[3][static_cast<std::size_t>(profit)];
  EXPECT_TRUE(total == "829" || total == "829.00") << total;
}

// The formula changes every profit of the company, so it has a service of its own.
class ProfitFormulaApi : public ServiceSuite<DefaultService> {
 protected:
  // Imports the same fixture once for this suite, refreshing the sign-in for every test.
  void SetUp() override {
    seller = second_admin();
    if (prepared) return;
    ASSERT_NO_FATAL_FAILURE(import_fixture(client(), seller, demo_admin()));
    prepared = true;
  }
  // Saves the company's formula and price type, as the seller unless another user is given.
  Reply save(const std::string& formula, const std::string& price_type = "1", const SignedIn* who = nullptr) {
    return client().post("finance/erp/fin/settlementFormula/formulaSave", {{"formuladata", formula}, {"pricetype", price_type}},
                         (who ? *who : seller).auth());
  }
  Reply load(const SignedIn* who = nullptr) { return client().get("finance/erp/fin/settlementFormula/loadformula", (who ? *who : seller).auth()); }
  // Reads the first row's profit from the default yuan SKU report, which is the mug in this
  // fixture, or empty text when the row has none.
  std::string mug_profit() {
    Reply r = client().post("finance/erp/settlementSummarySkuMonth/list", march(), seller.auth());
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json["records"][0].value("profit", "");
  }

  SignedIn seller;
  static inline bool prepared = false;
};

TEST_F(ProfitFormulaApi, SavedFormulaIsLoadedAndComputesTheProfit) {
  // Expects no saved formula and price type 1, so this test must run before the suite's other
  // tests save one.
  Reply before = load();
  ASSERT_EQ(before.status, 200) << before.body;
  EXPECT_EQ(before.json, (json{{"formulaData", ""}, {"pricetype", 1}}));
  EXPECT_EQ(mug_profit(), "589.00") << "without a formula: settlement less the cost of goods";

  // Surrounding spaces are trimmed before saving, as the load shows; the words for purchase cost,
  // advertising and storage are summed and taken off the settlement income.
  ASSERT_EQ(save(" 采购成本 + 广告费用 + 仓储费 ", "2").status, 200);
  EXPECT_EQ(load().json, (json{{"formulaData", "采购成本 + 广告费用 + 仓储费"}, {"pricetype", 2}}));
  EXPECT_EQ(mug_profit(), "448.94") << "609.00 - (20.00 + 93.34 + 46.72)";

  // Full-width parentheses are accepted: (20.00 + 46.72) × 1.5 = 100.08, and 609.00 - 100.08 =
  // 508.92.
  ASSERT_EQ(save("（采购成本+仓储费）*1.5", "3").status, 200);
  EXPECT_EQ(mug_profit(), "508.92") << "609.00 - 66.72 × 1.5";

  SignedIn demo = demo_admin();
  EXPECT_EQ(load(&demo).json["formulaData"], "") << "one company's formula is its own";
}

TEST_F(ProfitFormulaApi, CustomFeeItemsAreLabelsOfTheirOwnCompanyOnly) {
  // A word that is neither a built-in label nor one of the company's custom items is refused until
  // the seller creates that item.
  EXPECT_EQ(save("采购成本 + 海运分摊").status, 400) << "no such item yet";
  Reply item = client().post("finance/erp/fin/userItem/saveFinItemName", {{"id", nullptr}, {"name", "海运分摊"}}, seller.auth());
  ASSERT_LT(item.status, 300) << item.body;
  EXPECT_EQ(save("采购成本 + 海运分摊").status, 200);
  SignedIn demo = demo_admin();
  Reply theirs = save("采购成本 + 海运分摊", "1", &demo);
  EXPECT_EQ(theirs.status, 400) << "another company's item is unknown here";
  // The refusal message says the word is not a system label.
  EXPECT_NE(theirs.message().find("既不是系统标签"), std::string::npos) << theirs.message();
}

TEST_F(ProfitFormulaApi, ABadFormulaIsRefusedAndTheSavedOneStays) {
  ASSERT_EQ(save("采购成本").status, 200);
  struct Case {
    std::string formula, price_type, says;
  };
  // Each case pairs a bad formula or price type with text the refusal should contain: an unknown
  // word, words with no amount in the books, a dangling operator, a blank formula, and price type
  // 4.
  for (const auto& c : std::vector<Case>{{"采购成本 + 运费", "1", "运费"},
                                         {"采购成本+VAT税费", "1", "“VAT税费”在账上没有金额来源"},
                                         {"预估运费 + 采购成本", "1", "“预估运费”在账上没有金额来源"},
                                         {"其他成本", "1", "“其他成本”在账上没有金额来源"},
                                         {"采购成本 +", "1", "公式有误"},
                                         {"   ", "1", "请填写公式"},
                                         {"采购成本", "4", "pricetype"}}) {
    Reply r = save(c.formula, c.price_type);
    EXPECT_EQ(r.status, 400) << c.formula;
    EXPECT_NE(r.message().find(c.says), std::string::npos) << c.formula << " → " << r.message();
  }
  // The refused saves leave the earlier formula in place.
  EXPECT_EQ(load().json["formulaData"], "采购成本");
  // Without the token the save gets 401, and a GET to the save path gets 405.
  EXPECT_EQ(client().post("finance/erp/fin/settlementFormula/formulaSave", {{"formuladata", "x"}}).status, 401) << "saving needs the token";
  EXPECT_EQ(client().get("finance/erp/fin/settlementFormula/formulaSave?formuladata=x", seller.auth()).status, 405)
      << "a link or a prefetch cannot save a formula";
}

TEST_F(ProfitFormulaApi, ARowWhoseFormulaDividesByZeroHasNoProfitAndTheRestStands) {
  // Every row of the US store has a storage share; YF-X-DE's store has no storage fee, so none.
  ASSERT_EQ(save("采购成本 * 仓储费 / 仓储费").status, 200);
  Reply r = client().post("finance/erp/settlementSummarySkuMonth/list", march({{"charttype", "msku"}}), seller.auth());
  ASSERT_EQ(r.status, 200) << r.body;
  const json& records = r.json["records"];
  EXPECT_EQ(values_of(records, "profit"), (std::vector<std::string>{"589.00", "-40.00", "—"}));
  EXPECT_FALSE(records[2].contains("profitrate"));
  EXPECT_EQ(r.json["withoutProfitRows"], 1);
  // 549.00 is 589.00 - 40.00; the row without a profit is counted in withoutProfitRows and left
  // out of the total.
  EXPECT_EQ(records[0]["summary"]["profit"], "549.00") << "the total of the rows that have one";
  // The export must still succeed when a row has no profit.
  Reply sheet = client().post("finance/erp/settlementSummarySkuMonth/downloadList", march({{"charttype", "msku"}}), seller.auth());
  EXPECT_EQ(sheet.status, 200) << sheet.body;
  // Restores the plain formula for the tests that follow.
  ASSERT_EQ(save("采购成本").status, 200);
}

// A custom fee item's word reads what the expense book holds under it for the months: a cost on a
// SKU goes to that SKU, a cost on a store is shared over its SKUs by sales, a refund under the item
// counts against it, and a reversed posting or one of another month counts for nothing.
TEST_F(ProfitFormulaApi, ACustomFeeItemReadsTheExpenseBookPostedOnItsSkuOrStore) {
  // Posts to the finance path as the seller.
  auto erp = [&](const std::string& path, const json& body) { return client().post("finance/erp/" + path, body, seller.auth()); };
  Reply item = erp("fin/userItem/saveFinItemName", {{"id", nullptr}, {"name", "头程运费"}});
  ASSERT_LT(item.status, 300) << item.body;
  std::string item_id, method_id, project_id, store_id;
  // The ids of the new item, the bank-card payment method, the other-expense project and the US
  // store are looked up by their names.
  const Reply items = erp("fin/userItem/getFinList", {{"page", 1}, {"size", 10}});
  for (const auto& i : items.json["rows"])
    if (i["name"] == "头程运费") item_id = i["id"];
  for (const auto& m : client().get("finance/erp/account/getPaymentMethod", seller.auth()).json)
    if (m["name"] == "银行卡") method_id = m["id"];
  for (const auto& p : client().get("finance/erp/account/getProject", seller.auth()).json)
    if (p["name"] == "其他支出") project_id = p["id"];
  const Reply tree = client().get("marketplaces/tree", seller.auth());
  for (const auto& shop : tree.json[0]["shops"])
    if (shop["name"] == "云帆美国店") store_id = shop["id"];
  ASSERT_FALSE(item_id.empty() || method_id.empty() || project_id.empty() || store_id.empty());
  Reply account = erp("account/saveAccount", {{"name", "运费卡"}, {"paymeth", method_id}});
  ASSERT_EQ(account.status, 201) << account.body;
  // Books an income or expense journal entry of the given amount under the new item, merging the
  // SKU or store and the cost date in from on.
  auto post = [&](const std::string& ftype, const std::string& amount, json on) {
    json body = {{"ftype", ftype}, {"projectid", project_id}, {"amount", amount}, {"acct", account.json["id"]}, {"finItemId", item_id}};
    body.update(on);
    return erp("journal/save", body);
  };
  auto profits = [&] {
    Reply r = erp("settlementSummarySkuMonth/list", march({{"charttype", "msku"}}));
    EXPECT_EQ(r.status, 200) << r.body;
    return values_of(r.json["records"], "profit");
  };

  // Purchase cost plus the new item, so costs booked under the item are added to each row's cost.
  ASSERT_EQ(save("采购成本 + 头程运费").status, 200);
  EXPECT_EQ(profits(), (std::vector<std::string>{"589.00", "-40.00", "280.00"})) << "nothing booked under the item yet";

  Reply booked = post("out", "30.00", {{"sku", "YF-MUG"}, {"costDate", "2023-03-10"}});
  ASSERT_EQ(booked.status, 200) << booked.body;
  // 30.00 booked on the local SKU YF-MUG takes the mug's profit from 589.00 to 559.00.
  EXPECT_EQ(profits(), (std::vector<std::string>{"559.00", "-40.00", "280.00"})) << "the local SKU's cost, exactly as booked";

  ASSERT_EQ(post("out", "9.01", {{"storeId", store_id}, {"costDate", "2023-03-31"}}).status, 200);
  // 9.01 on the store is split 700 : 350 into 6.01 and 3.00, so the mug falls to 552.99 and the
  // cup to -43.00, while YF-X-DE's store has no posting.
  EXPECT_EQ(profits(), (std::vector<std::string>{"552.99", "-43.00", "280.00"})) << "9.01 shared 700 : 350, the odd cent on the best seller";

  ASSERT_EQ(post("in", "5.00", {{"sku", "YF-CUP-US"}, {"costDate", "2023-03-15"}}).status, 200);
  Reply other_month = post("out", "1000.00", {{"sku", "YF-MUG"}, {"costDate", "2023-04-01"}});
  ASSERT_EQ(other_month.status, 200);
  // The 5.00 income on the seller SKU YF-CUP-US cuts the cup's cost by 5.00, giving -38.00, while
  // the 1000.00 booked in the next month leaves the mug unchanged.
  EXPECT_EQ(profits(), (std::vector<std::string>{"552.99", "-38.00", "280.00"})) << "a refund of the cost by seller SKU; April stays out";

  // Cancelling the next month's posting changes no figure of the fixture month, as the unchanged
  // profits below confirm.
  Reply undone = erp("journal/cancel", {{"id", other_month.json["id"]}});
  EXPECT_LT(undone.status, 300) << undone.body;
  // The detail query takes the creation time of the account's first listed entry and expects three
  // entries, the second being the store posting with its item, store and cost date.
  Reply detail = erp("journal/findDetailByCondition", {{"createdate", erp("journal/list", {{"acc", account.json["id"]}}).json["records"][0]["createtime"]},
                                                        {"acc", account.json["id"]}});
  ASSERT_EQ(detail.status, 200) << detail.body;
  ASSERT_EQ(detail.json.size(), 3u);
  EXPECT_EQ(detail.json[1]["finItemName"], "头程运费");
  EXPECT_EQ(detail.json[1]["storeName"], "云帆美国店");
  EXPECT_EQ(detail.json[1]["costDate"], "2023-03-31");

  struct Case {
    json body;
    int status;
  };
  // A posting needs a SKU or a store; an unknown item or store is not found, and an impossible
  // calendar date is refused.
  for (const auto& c : std::vector<Case>{{json::object(), 400},                               // a cost on nothing
                                         {{{"sku", "YF-MUG"}, {"finItemId", "999999"}}, 404},   // no such item
                                         {{{"storeId", "999999"}}, 404},                        // no such store
                                         {{{"sku", "YF-MUG"}, {"costDate", "2023-02-30"}}, 400}}) {
    Reply r = post("out", "1.00", c.body);
    EXPECT_EQ(r.status, c.status) << c.body.dump() << " → " << r.body;
  }
  SignedIn demo = demo_admin();
  Reply theirs = client().post("finance/erp/journal/save",
                               {{"ftype", "out"}, {"projectid", project_id}, {"amount", "1.00"}, {"finItemId", item_id}, {"sku", "TX-PROFIT-US"}},
                               demo.auth());
  // The demo company cannot post under the seller's item, and the seller's profits stay as they
  // were.
  EXPECT_GE(theirs.status, 400) << "another company's item is unknown there";
  EXPECT_EQ(profits(), (std::vector<std::string>{"552.99", "-38.00", "280.00"}));

  // The formula is reset first so that only the postings still name the item; deleting it then
  // conflicts with 409.
  ASSERT_EQ(save("采购成本").status, 200);
  EXPECT_EQ(erp("fin/userItem/deleteFinItem", {{"id", item_id}}).status, 409) << "the postings name the item";
}

}  // namespace
}  // namespace tovrel::testing

// The profit analysis against the real service, over a small fixture of the second company imported
// through the data migration (rates USD 7 and EUR 8 yuan through March and April 2023), asked for
// in yuan:
//
//   S-PA-1  云帆美国店, USD: 03-02 order 111-1 YF-MUG-US (周敏, cost 10.00) 2 units 100.00, commission
//           -15.00; 03-03 order 111-2 YF-CUP-US (no product cost) 1 unit 50.00; 03-05 advertising
//           -20.00 (no order, no SKU)
//   S-PA-2  云帆欧洲旧账号 (a second store), EUR: 04.03.2023 order 302-1 YF-X-DE (no listing) 1 unit
//           40,00, FBA fee -5,00
//   S-PA-3  云帆美国店, USD, deposited 2023-04-10: order 111-5 YF-MUG-US 1 unit 30.00 with no posted date
//   S-PA-4  云帆美国店, USD: order 111-6 YF-MUG-US 1 unit 10.00 on 2023-05-20, a day with no rate
//
// In yuan for March: 111-1 income 700, expense 105, cost of goods 20; 111-2 income 350; the
// advertising 140 of expense; 302-1 income 320, expense 40. Income 1 370, expense 285, settlement
// net 1 085, after product cost 1 065. The demo company sells in the same month.
#include <map>

#include "tests/http/service_fixture.h"
#include "tests/support/migration_import.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// Rates for both currencies on four March days, and for USD only on 2023-04-10, the deposit day of
// S-PA-3; nothing covers May, which leaves the 05-20 line of S-PA-4 without a rate. Both companies
// import the same table.
const char* kRates =
    "源记录 ID,币种,日期,汇率\nr1,USD,2023-03-01,7\nr2,USD,2023-03-10,7\nr3,USD,2023-03-20,7\nr4,USD,2023-03-31,7\n"
    "r5,EUR,2023-03-01,8\nr6,EUR,2023-03-10,8\nr7,EUR,2023-03-20,8\nr8,EUR,2023-03-31,8\nr9,USD,2023-04-10,7\n";

// The fixtures are imported once per test run, guarded by the static prepared flag, and the tests
// only read them; every test signs the seller in again.
class ProfitAnalysisApi : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    // Signed in before the early return, so the tests after the first still have a seller.
    seller = second_admin();
    if (prepared) return;
    ApiClient api = client();
    const std::vector<ImportFile> files = {
        {"exchange_rates", "rates.csv", kRates},
        {"products", "products.csv", "源记录 ID,SKU,品名,单位成本,币种\np1,YF-MUG,马克杯,10.00,CNY\n"},
        {"listings", "listings.csv",
         "源记录 ID,店铺,站点,平台 SKU,本地 SKU,ASIN,分类,负责人\n"
         "l1,云帆美国店,US,YF-MUG-US,YF-MUG,B0YFMUG001,杯具,周敏\n"
         "l2,云帆美国店,US,YF-CUP-US,YF-CUP,B0YFCUP001,杯具,林涛\n"},
        {"stores", "stores.csv", "源记录 ID,店铺名称,站点编码,站点名称,国家,币种\nst1,云帆欧洲旧账号,A1PA6795UKMFR9,德国站,DE,EUR\n"},
        settlement_report("s1.csv",
            "S-PA-1\t2023-03-01 00:00:00 UTC\t2023-03-14 00:00:00 UTC\t2023-03-16 08:00:00 UTC\t115.00\tUSD\t\t\t\t\t\t\t\t\t\n"
            "S-PA-1\t\t\t\t\t\tOrder\t111-1\tAmazon.com\tItemPrice\tPrincipal\t100.00\t2023-03-02\tYF-MUG-US\t2\n"
            "S-PA-1\t\t\t\t\t\tOrder\t111-1\tAmazon.com\tItemFees\tCommission\t-15.00\t2023-03-02\tYF-MUG-US\t\n"
            "S-PA-1\t\t\t\t\t\tOrder\t111-2\tAmazon.com\tItemPrice\tPrincipal\t50.00\t2023-03-03\tYF-CUP-US\t1\n"
            "S-PA-1\t\t\t\t\t\tServiceFee\t\t\tCost of Advertising\tTransactionTotalAmount\t-20.00\t2023-03-05\t\t\n",
            "云帆美国店"),
        settlement_report("s2.csv",
            "S-PA-2\t01.03.2023 00:00:00 UTC\t14.03.2023 00:00:00 UTC\t16.03.2023 08:00:00 UTC\t35,00\tEUR\t\t\t\t\t\t\t\t\t\n"
            "S-PA-2\t\t\t\t\t\tOrder\t302-1\tAmazon.de\tItemPrice\tPrincipal\t40,00\t04.03.2023\tYF-X-DE\t1\n"
            "S-PA-2\t\t\t\t\t\tOrder\t302-1\tAmazon.de\tItemFees\tFBAPerUnitFulfillmentFee\t-5,00\t04.03.2023\tYF-X-DE\t\n",
            "云帆欧洲旧账号"),
        settlement_report("s3.csv",
            "S-PA-3\t2023-03-25 00:00:00 UTC\t2023-04-08 00:00:00 UTC\t2023-04-10 08:00:00 UTC\t30.00\tUSD\t\t\t\t\t\t\t\t\t\n"
            "S-PA-3\t\t\t\t\t\tOrder\t111-5\tAmazon.com\tItemPrice\tPrincipal\t30.00\t\tYF-MUG-US\t1\n",
            "云帆美国店"),
        settlement_report("s4.csv",
            "S-PA-4\t2023-05-15 00:00:00 UTC\t2023-05-29 00:00:00 UTC\t2023-05-31 08:00:00 UTC\t10.00\tUSD\t\t\t\t\t\t\t\t\t\n"
            "S-PA-4\t\t\t\t\t\tOrder\t111-6\tAmazon.com\tItemPrice\tPrincipal\t10.00\t2023-05-20\tYF-MUG-US\t1\n",
            "云帆美国店"),
    };
    // import_files yields an empty string when every file went in; a failed assertion leaves SetUp
    // before prepared is set, so the next test imports again.
    ASSERT_EQ(import_files(api, seller.auth(), files), "");
    // The demo company gets its own March sale of 1000.00 USD, order 111-9 in another store, so
    // the isolation test has foreign lines to keep out.
    SignedIn demo = demo_admin();
    const std::vector<ImportFile> demo_files = {
        {"exchange_rates", "rates.csv", kRates},
        settlement_report("demo.csv",
            "S-DEMO-PA\t2023-03-01 00:00:00 UTC\t2023-03-14 00:00:00 UTC\t2023-03-16 08:00:00 UTC\t1000.00\tUSD\t\t\t\t\t\t\t\t\t\n"
            "S-DEMO-PA\t\t\t\t\t\tOrder\t111-9\tAmazon.com\tItemPrice\tPrincipal\t1000.00\t2023-03-02\tTX-PA-US\t1\n",
            "Tovrel Home 北美店"),
    };
    ASSERT_EQ(import_files(api, demo.auth(), demo_files), "");
    prepared = true;
  }

  // Posts to one profit-analysis call, as the seller unless another signed-in user is given.
  Reply call(const std::string& what, json body, const SignedIn* who = nullptr) {
    return client().post("finance/erp/profit-analysis/" + what, body, (who ? *who : seller).auth());
  }
  // A summary body: the scope, yuan unless another scope is given, and the two dates, the end day
  // included, as the 02-01..03-02 period below relies on.
  static json period(const std::string& from, const std::string& to, json scope = {{"currency", "CNY"}}) {
    return {{"scope", std::move(scope)}, {"fromDate", from}, {"toDate", to}};
  }
  static json march(json scope = {{"currency", "CNY"}}) { return period("2023-03-01", "2023-03-31", std::move(scope)); }
  // Turns a period body into a list request by adding the dimension, the unresolved-only flag and
  // paging to a copy.
  static json listing(json body, const std::string& dimension, bool unresolved_only = false, int page = 1, int limit = 20) {
    body["dimension"] = dimension;
    body["unresolvedOnly"] = unresolved_only;
    body["page"] = page;
    body["limit"] = limit;
    return body;
  }
  // Looks the owner up in the first entry of the marketplaces tree and returns the shop and owner
  // ids found there; when absent it records a failure and returns two empty strings.
  std::pair<std::string, std::string> store_and_owner(const std::string& owner_name) {
    Reply tree = client().get("marketplaces/tree", seller.auth());
    EXPECT_EQ(tree.status, 200) << tree.body;
    for (const auto& shop : tree.json[0]["shops"])
      for (const auto& o : shop["owners"])
        if (o["name"] == owner_name) return {shop["id"], o["id"]};
    ADD_FAILURE() << "no owner " << owner_name << " in " << tree.body;
    return {};
  }

  SignedIn seller;
  static inline bool prepared = false;
};

// Worked out in yuan: income 700 + 350 + 320 = 1370, expense 105 + 140 + 40 = 285, profit 1085,
// less 20 of cost for 2 mugs at 10.00 = 1065. The 6 source lines are S-PA-1's 4 and S-PA-2's 2;
// one has a catalogue cost, while YF-CUP-US without a cost and YF-X-DE without a listing leave 2
// unresolved.
TEST_F(ProfitAnalysisApi, SummaryOfTheMonthWithItsDataQualityCounts) {
  Reply r = call("summary", march());
  ASSERT_EQ(r.status, 200) << r.body;
  const json expected = {{"currency", "CNY"},        {"income", "1370.00"},     {"expense", "285.00"},        {"profit", "1085.00"},
                         {"afterProductCost", "1065.00"}, {"orderCount", 3},   {"skuCount", 3},              {"sourceLineCount", 6},
                         {"catalogCostLines", 1},     {"unresolvedCostLines", 2}, {"missingRateLines", 0},   {"undatedLines", 0},
                         {"unconvertedCurrencies", json::array()}, {"unconverted", json::array()}};
  EXPECT_EQ(r.json, expected);
}

TEST_F(ProfitAnalysisApi, EveryDimensionSplitsTheSameTotals) {
  struct Case {
    std::string dimension;
    std::vector<std::string> keys;  // in the page's order
  };
  // The blank key gathers the advertising, which has neither order nor SKU; the other rows follow
  // with income descending here, so YF-MUG-US (700) precedes YF-CUP-US (350) though it sorts after
  // it by name.
  for (const auto& c : std::vector<Case>{{"overall", {"overall"}},
                                         {"order", {"", "111-1", "111-2", "302-1"}},
                                         {"settlement", {"S-PA-1", "S-PA-2"}},
                                         {"sku", {"", "YF-MUG-US", "YF-CUP-US", "YF-X-DE"}}}) {
    Reply r = call("list", listing(march(), c.dimension));
    ASSERT_EQ(r.status, 200) << c.dimension << ": " << r.body;
    EXPECT_EQ(r.json["total"], c.keys.size()) << c.dimension;
    std::vector<std::string> keys;
    long long income = 0, after = 0, unresolved = 0;
    for (const auto& row : r.json["records"]) {
      keys.push_back(row["dimKey"]);
      // Figures come as decimal strings; rounding them to whole cents lets the sums be compared
      // exactly.
      income += std::llround(std::stod(row["income"].get<std::string>()) * 100);
      after += std::llround(std::stod(row["afterProductCost"].get<std::string>()) * 100);
      unresolved += row["unresolvedCostLines"].get<long long>();
    }
    EXPECT_EQ(keys, c.keys) << c.dimension;
    EXPECT_EQ(income, 137000) << c.dimension;
    EXPECT_EQ(after, 106500) << c.dimension;
    EXPECT_EQ(unresolved, 2) << c.dimension;
  }
}

// By order the rows are summed as kept; overall and the summary read whole months from their sums and
// only the days at a period's edges, so a period cut anywhere must give the same figures both ways.
TEST_F(ProfitAnalysisApi, PeriodsCutInsideMonthsAddUpAlikeByOrderAndOverall) {
  // Edges with sales inside March, whole months on both sides of them, and edges with none.
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"2023-02-20", "2023-04-05"}, {"2023-03-01", "2023-04-30"}, {"2023-03-03", "2023-05-31"}, {"2023-02-01", "2023-03-02"}}) {
    // For example 2023-03-03..05-31 drops 111-1 of 03-02 and takes 350 + 320 of March, S-PA-3's
    // 210 on its April deposit day and nothing of rateless May: 880.00 either way.
    const json body = period(from, to);
    // by[0] sums the order rows and by[1] the overall rows, figure by figure.
    std::map<std::string, long long> by[2];
    for (int i = 0; i < 2; ++i) {
      Reply r = call("list", listing(body, i == 0 ? "order" : "overall", false, 1, 100));
      ASSERT_EQ(r.status, 200) << from << ": " << r.body;
      for (const auto& row : r.json["records"])
        for (const char* figure : {"income", "expense", "profit", "recognizedProductCost", "salesAmount"})
          by[i][figure] += std::llround(std::stod(row[figure].get<std::string>()) * 100);
    }
    // Every chosen period holds some sale, so equal maps cannot come from two empty answers.
    EXPECT_GT(by[0]["income"], 0) << from << ".." << to;
    EXPECT_EQ(by[0], by[1]) << from << ".." << to;
    Reply summary = call("summary", body);
    ASSERT_EQ(summary.status, 200) << summary.body;
    EXPECT_EQ(std::llround(std::stod(summary.json["income"].get<std::string>()) * 100), by[0]["income"]) << from << ".." << to;
  }
}

// In yuan at 7 to the dollar: the advertising 20.00 is 140.00 outside any order; 111-1's 100.00 is
// 700.00 sold and earned, its 15.00 commission 105.00, and 2 mugs at 10.00 cost 20.00, leaving
// 595.00 and 575.00. 111-2 has no product cost, so its one unresolved line prices nothing.
TEST_F(ProfitAnalysisApi, AnOrderRowCarriesItsSalesUnitsAndPricedCost) {
  Reply r = call("list", listing(march(), "order"));
  ASSERT_EQ(r.status, 200) << r.body;
  const json& charges = r.json["records"][0];
  EXPECT_EQ(charges["displayName"], "不属于订单的费用");
  EXPECT_EQ(charges["expense"], "140.00");
  const json& mug = r.json["records"][1];
  const json expected = {{"id", "order:111-1"},        {"dimKey", "111-1"},  {"unitsSold", 2},
                         {"salesAmount", "700.00"},   {"income", "700.00"}, {"expense", "105.00"},
                         {"profit", "595.00"},        {"recognizedProductCost", "20.00"},
                         {"afterProductCost", "575.00"}, {"unresolvedCostLines", 0}};
  EXPECT_EQ(mug, expected);
  EXPECT_EQ(r.json["records"][2]["unresolvedCostLines"], 1);
  EXPECT_EQ(r.json["records"][2]["recognizedProductCost"], "0.00");

  // A settlement's display name joins its id, the store name and the site name with middle dots.
  Reply settlements = call("list", listing(march(), "settlement"));
  ASSERT_EQ(settlements.status, 200) << settlements.body;
  EXPECT_EQ(settlements.json["records"][0]["displayName"], "S-PA-1 · 云帆美国店 · 美国站");
  EXPECT_EQ(settlements.json["records"][1]["displayName"], "S-PA-2 · 云帆欧洲旧账号 · 德国站");
}

// Only the two SKUs without a known cost stay; paging applies after that filter, so page 2 of size
// 1 is YF-X-DE while the total stays 2.
TEST_F(ProfitAnalysisApi, UnresolvedOnlyKeepsTheRowsWaitingForACostAndPages) {
  Reply all = call("list", listing(march(), "sku", true));
  ASSERT_EQ(all.status, 200) << all.body;
  EXPECT_EQ(all.json["total"], 2);
  ASSERT_EQ(all.json["records"].size(), 2u);
  EXPECT_EQ(all.json["records"][0]["dimKey"], "YF-CUP-US");
  EXPECT_EQ(all.json["records"][1]["dimKey"], "YF-X-DE");

  Reply second = call("list", listing(march(), "sku", true, 2, 1));
  ASSERT_EQ(second.status, 200) << second.body;
  EXPECT_EQ(second.json["total"], 2);
  ASSERT_EQ(second.json["records"].size(), 1u);
  EXPECT_EQ(second.json["records"][0]["dimKey"], "YF-X-DE");
}

TEST_F(ProfitAnalysisApi, TheBusinessScopeNarrowsTheLines) {
  const auto [store, owner] = store_and_owner("周敏");
  struct Case {
    json scope;
    std::string income, after;
    int lines;
  };
  // The owner's store holds all of S-PA-1: income 700 + 350 = 1050, less expense 105 + 140 and
  // cost 20 = 785, over 4 lines. The owner alone keeps the two 111-1 lines: 700, less 105 and 20 =
  // 575. An unknown shop id is no error, only an empty result.
  for (const auto& c : std::vector<Case>{{{{"currency", "CNY"}, {"shopIds", {store}}}, "1050.00", "785.00", 4},
                                         {{{"currency", "CNY"}, {"owners", {owner}}}, "700.00", "575.00", 2},
                                         {{{"currency", "CNY"}, {"platformTypes", {"amazon"}}}, "1370.00", "1065.00", 6},
                                         {{{"currency", "CNY"}, {"shopIds", {"999999"}}}, "0.00", "0.00", 0}}) {
    Reply r = call("summary", march(c.scope));
    ASSERT_EQ(r.status, 200) << c.scope.dump() << ": " << r.body;
    EXPECT_EQ(r.json["income"], c.income) << c.scope.dump();
    EXPECT_EQ(r.json["afterProductCost"], c.after) << c.scope.dump();
    EXPECT_EQ(r.json["sourceLineCount"], c.lines) << c.scope.dump();
  }
}

TEST_F(ProfitAnalysisApi, ALineWithoutAPostedDayCountsOnItsSettlementsDepositDay) {
  // S-PA-3's line has no posted date, so it falls on the 2023-04-10 deposit: 30.00 dollars at 7 is
  // 210.00 yuan, and it is counted as undated.
  Reply april = call("summary", period("2023-04-01", "2023-04-30"));
  ASSERT_EQ(april.status, 200) << april.body;
  EXPECT_EQ(april.json["income"], "210.00");
  EXPECT_EQ(april.json["sourceLineCount"], 1);
  EXPECT_EQ(april.json["undatedLines"], 1);
  // Asked in dollars, the income stays as settled and only the product cost kept in yuan is
  // converted and rounded to cents.
  Reply in_dollars = call("list", listing(period("2023-04-01", "2023-04-30", {{"currency", "USD"}}), "order"));
  ASSERT_EQ(in_dollars.status, 200) << in_dollars.body;
  EXPECT_EQ(in_dollars.json["currency"], "USD");
  EXPECT_EQ(in_dollars.json["records"][0]["income"], "30.00");
  EXPECT_EQ(in_dollars.json["records"][0]["recognizedProductCost"], "1.43") << "10.00 yuan at 7 to the dollar";
}

TEST_F(ProfitAnalysisApi, LinesWithoutARateAreCountedAndLeftOut) {
  // The 05-20 line of S-PA-4 has no rate, so it counts as a source line and a missing-rate line
  // but adds nothing to income and forms no row.
  Reply may = call("summary", period("2023-05-01", "2023-05-31"));
  ASSERT_EQ(may.status, 200) << may.body;
  EXPECT_EQ(may.json["sourceLineCount"], 1);
  EXPECT_EQ(may.json["missingRateLines"], 1);
  EXPECT_EQ(may.json["income"], "0.00");
  EXPECT_EQ(may.json["unconvertedCurrencies"], json::array({"USD"})) << "named, as the page says above its figures";
  Reply rows = call("list", listing(period("2023-05-01", "2023-05-31"), "order"));
  ASSERT_EQ(rows.status, 200) << rows.body;
  EXPECT_EQ(rows.json["total"], 0);
}

TEST_F(ProfitAnalysisApi, AnotherCompanysLinesNeverShow) {
  SignedIn demo = demo_admin();
  // The demo company's March list must show no order key starting with the seller's 111-1; rfind
  // at position 0 is a prefix test.
  Reply r = call("list", listing(march({{"currency", "USD"}}), "order"), &demo);
  ASSERT_EQ(r.status, 200) << r.body;
  for (const auto& row : r.json["records"]) EXPECT_NE(row["dimKey"].get<std::string>().rfind("111-1", 0), 0u) << row.dump();
  Reply mine = call("list", listing(march(), "order"));
  // The seller in turn never sees the demo company's order 111-9.
  for (const auto& row : mine.json["records"]) EXPECT_NE(row["dimKey"], "111-9");
}

TEST_F(ProfitAnalysisApi, MalformedQuestionsAreRefused) {
  // Every malformed list body is refused with 400 rather than answered with empty rows; brand is
  // no dimension of this call, though a separate brand analysis exists.
  for (const auto& [body, what] : std::vector<std::pair<json, std::string>>{
           {listing(march(), "brand"), "an unknown dimension"},
           {[] { json b = listing(march(), "sku"); b["unresolvedOnly"] = "yes"; return b; }(), "a flag that is not a boolean"},
           {listing(period("2023-03-31", "2023-03-01"), "order"), "a start after the end"},
           {json{{"fromDate", "2023-03-01"}, {"dimension", "order"}}, "no end date"},
           {listing(march(), "order", false, 1, 0), "a page size of 0"},
           {listing(march({{"currency", "CNY"}, {"shopIds", "1"}}), "order"), "a scope list that is not a list"}}) {
    EXPECT_EQ(call("list", body).status, 400) << what;
  }
  // The summary checks the order of the dates as well.
  EXPECT_EQ(call("summary", period("2023-03-31", "2023-03-01")).status, 400);
}

}  // namespace
}  // namespace tovrel::testing

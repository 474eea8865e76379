// The dashboard overview against the real service, over a small fixture of the second company
// imported through the data migration (all in March 2023, rates USD 7 and EUR 8 yuan throughout),
// asked for in yuan:
//
//   S-YF-1  云帆美国店, USD, period 03-01..03-14, deposit 03-16, total 115.00:
//           03-02 YF-MUG-US (周敏, cost 10.00) 2 units 100.00, commission -15.00
//           03-03 YF-CUP-US (no product cost) 1 unit 50.00;  03-05 advertising -20.00 (store level)
//           a receipt of USD 40.00 on 03-20 into the yuan account
//   S-YF-2  云帆欧洲旧账号 (a second store, on Amazon.de), EUR, period 03-01..03-14, deposit 03-16, total 35.00:
//           03-04 principal 40.00, FBA fee -5.00
//   S-YF-3  云帆美国店, USD 20.00, period ended 2023-01-01, nothing paid
//   S-YF-4  云帆美国店, USD, a sale on 2023-05-20, a day with no rate
//
// In yuan for March: the US store 700 + 350 − 105 − 140 − 20 of goods = 785.00; the German one 320 − 40 =
// 280.00; revenue 1 370.00, net profit 1 065.00. Owed on 03-31: S-YF-1 75 × 7 and S-YF-2 35 × 8,
// 17 days; S-YF-3 20 × 7, 89 days. The demo company holds a settlement in the same month.

#include "tests/http/service_fixture.h"
#include "tests/support/migration_import.h"
#include "tests/support/money_text.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// Rates for the exchange_rates import, shared by both companies: four March days per currency, USD
// always 7 and EUR always 8. Any March conversion gives the same figure whichever rate day is
// used. April and May have no rate at all, which the unconverted-currency test relies on.
const char* kRates =
    "源记录 ID,币种,日期,汇率\nr1,USD,2023-03-01,7\nr2,USD,2023-03-10,7\nr3,USD,2023-03-20,7\nr4,USD,2023-03-31,7\n"
    "r5,EUR,2023-03-01,8\nr6,EUR,2023-03-10,8\nr7,EUR,2023-03-20,8\nr8,EUR,2023-03-31,8\n";

// One fixture for the whole suite: the data is imported once through the service's own endpoints,
// and every test only reads it, so no test may write figures another test checks.
class DashboardApi : public ServiceSuite<DefaultService> {
 protected:
  // Runs before each test. The fixture object is new each time, so the seller is signed in again
  // every time, while the static flag keeps the imports and the receipt from running more than
  // once.
  void SetUp() override {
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
            "S-YF-1\t2023-03-01 00:00:00 UTC\t2023-03-14 00:00:00 UTC\t2023-03-16 08:00:00 UTC\t115.00\tUSD\t\t\t\t\t\t\t\t\t\n"
            "S-YF-1\t\t\t\t\t\tOrder\t111-1\tAmazon.com\tItemPrice\tPrincipal\t100.00\t2023-03-02\tYF-MUG-US\t2\n"
            "S-YF-1\t\t\t\t\t\tOrder\t111-1\tAmazon.com\tItemFees\tCommission\t-15.00\t2023-03-02\tYF-MUG-US\t\n"
            "S-YF-1\t\t\t\t\t\tOrder\t111-2\tAmazon.com\tItemPrice\tPrincipal\t50.00\t2023-03-03\tYF-CUP-US\t1\n"
            "S-YF-1\t\t\t\t\t\tServiceFee\t\t\tCost of Advertising\tTransactionTotalAmount\t-20.00\t2023-03-05\t\t\n",
            "云帆美国店"),
        settlement_report("s2.csv",
            "S-YF-2\t01.03.2023 00:00:00 UTC\t14.03.2023 00:00:00 UTC\t16.03.2023 08:00:00 UTC\t35,00\tEUR\t\t\t\t\t\t\t\t\t\n"
            "S-YF-2\t\t\t\t\t\tOrder\t302-1\tAmazon.de\tItemPrice\tPrincipal\t40,00\t04.03.2023\tYF-X-DE\t1\n"
            "S-YF-2\t\t\t\t\t\tOrder\t302-1\tAmazon.de\tItemFees\tFBAPerUnitFulfillmentFee\t-5,00\t04.03.2023\tYF-X-DE\t\n",
            "云帆欧洲旧账号"),
        settlement_report("s3.csv",
            "S-YF-3\t2022-12-18 00:00:00 UTC\t2023-01-01 00:00:00 UTC\t2023-01-03 08:00:00 UTC\t20.00\tUSD\t\t\t\t\t\t\t\t\t\n"
            "S-YF-3\t\t\t\t\t\tOrder\t111-3\tAmazon.com\tItemPrice\tPrincipal\t20.00\t2022-12-20\tYF-MUG-US\t1\n",
            "云帆美国店"),
        settlement_report("s4.csv",
            "S-YF-4\t2023-05-15 00:00:00 UTC\t2023-05-29 00:00:00 UTC\t2023-05-31 08:00:00 UTC\t10.00\tUSD\t\t\t\t\t\t\t\t\t\n"
            "S-YF-4\t\t\t\t\t\tOrder\t111-4\tAmazon.com\tItemPrice\tPrincipal\t10.00\t2023-05-20\tYF-MUG-US\t1\n",
            "云帆美国店"),
    };
    // Here an empty string counts as success, and any other text is shown as the failure.
    ASSERT_EQ(import_files(api, seller.auth(), files), "");
    std::string account;
    // The loop keeps the id of the last account listed; the receipt only needs an account of the
    // second company.
    for (const auto& a : api.get("finance/erp/account/getAccountAll", seller.auth()).json) account = a["id"];
    ASSERT_FALSE(account.empty());
    // Records USD 40.00 received against S-YF-1 on 03-20. At 7 it becomes the 280.00 of inflow and
    // payout, and it leaves 75.00 of the 115.00 owed.
    Reply receipt = api.post("finance/erp/receipt/save",
                             {{"source", "amazon-settlement"}, {"amount", "40.00"}, {"currency", "USD"}, {"receiptDate", "2023-03-20"},
                              {"settlementId", "S-YF-1"}, {"accountId", account}},
                             seller.auth());
    ASSERT_EQ(receipt.status, 200) << receipt.body;
    // The receipt is confirmed before any test reads it; the inflow, payout and reduced receivable
    // the tests expect all include it.
    ASSERT_EQ(api.post("finance/erp/receipt/confirm", {{"id", receipt.json["id"]}}, seller.auth()).status, 204);

    // The demo company sells in the same month; none of it may reach the second company's figures.
    SignedIn demo = demo_admin();
    // The demo company gets the same rates and one USD 1000.00 sale on 03-02 in its own store,
    // inside the same March range. Any leak between companies would therefore change the second
    // company's totals.
    const std::vector<ImportFile> demo_files = {
        {"exchange_rates", "rates.csv", kRates},
        settlement_report("demo.csv",
            "S-DEMO-D1\t2023-03-01 00:00:00 UTC\t2023-03-14 00:00:00 UTC\t2023-03-16 08:00:00 UTC\t1000.00\tUSD\t\t\t\t\t\t\t\t\t\n"
            "S-DEMO-D1\t\t\t\t\t\tOrder\t111-9\tAmazon.com\tItemPrice\tPrincipal\t1000.00\t2023-03-02\tTX-DASH-US\t1\n",
            "Tovrel Home 北美店"),
    };
    ASSERT_EQ(import_files(api, demo.auth(), demo_files), "");
    // Set only after every assertion above has passed: an ASSERT returns from SetUp early, so a
    // failed setup leaves the flag false and the next test tries again.
    prepared = true;
  }

  // Posts as the seller unless another signed-in user is given. The language header picks the text
  // of messages, alerts and the note, and defaults to Chinese.
  Reply overview(json body, const SignedIn* who = nullptr, const std::string& language = "zh-CN") {
    return client().post("finance/erp/dashboard/overview", body, (who ? *who : seller).auth(), {{"Accept-Language", language}});
  }
  // The whole of March 2023 with the given scope, in yuan by default; callers add a granularity or
  // change dates on the returned object.
  static json march(json scope = {{"currency", "CNY"}}) {
    return {{"scope", std::move(scope)}, {"fromDate", "2023-03-01"}, {"toDate", "2023-03-31"}};
  }
  // The second company's US store and its owner, as the scope tree names them.
  std::pair<std::string, std::string> store_and_owner() {
    // The ids the import assigned are unknown to the tests, so they are read back from the scope
    // tree.
    Reply tree = client().get("marketplaces/tree", seller.auth());
    EXPECT_EQ(tree.status, 200) << tree.body;
    // Reads only the first node of the tree and, for the matching store, only its first owner.
    for (const auto& shop : tree.json[0]["shops"])
      if (shop["name"] == "云帆美国店") return {shop["id"], shop["owners"][0]["id"]};
    // Returns empty ids after recording the failure, so the calling test goes on with a scope that
    // names nothing.
    ADD_FAILURE() << "no US store in " << tree.body;
    return {};
  }

  SignedIn seller;
  // Static so it outlives the per-test fixture objects. It is never reset, so the suite needs the
  // service and its data to last the whole run.
  static inline bool prepared = false;
};

TEST_F(DashboardApi, ProfitCashAndSettlementOfTheMonthInTheScopeCurrency) {
  Reply r = overview(march());
  ASSERT_EQ(r.status, 200) << r.body;
  const json& p = r.json["profitHealth"];
  EXPECT_EQ(r.json["meta"]["currency"], "CNY");
  // 100 + 50 dollars at 7 give 1050, plus 40 euros at 8 give 320.
  EXPECT_EQ(p["revenue"], "1370.00");
  // 1370 − 105 commission − 140 advertising − 40 FBA fee − 20 cost of goods (2 mugs at 10.00
  // yuan). The cup adds no cost of goods because it has no product cost.
  EXPECT_EQ(p["netProfit"], "1065.00");
  // 1065 ÷ 1370 = 0.77737…, given to four places.
  EXPECT_DOUBLE_EQ(p["netMargin"].get<double>(), 0.7774);
  // The commission is 15 × 7, the advertising 20 × 7 and the FBA fee 5 × 8. Refund and other
  // buckets are still present, at zero.
  EXPECT_EQ(p["buckets"], json({{"out_commission", "-105.00"}, {"out_adv", "-140.00"}, {"out_fba", "-40.00"}, {"out_refund", "0.00"},
                                {"out_other", "0.00"}}));
  // Net profit leaves out operating expenses, so neither a gross profit nor an opex figure is
  // reported.
  EXPECT_FALSE(p.contains("grossProfit"));
  EXPECT_FALSE(p.contains("opex"));
  // One monthly bucket. Its expense of 305 is 105 + 140 + 40 + 20, so the trend counts the cost of
  // goods as expense.
  EXPECT_EQ(p["trend"], json::array({{{"bucket", "2023-03"}, {"revenue", "1370.00"}, {"expense", "305.00"}, {"profit", "1065.00"}}}));
  // Here the US store comes first with 785, then the German store with 320 − 40 = 280.
  ASSERT_EQ(p["byShop"].size(), 2u);
  EXPECT_EQ(p["byShop"][0]["name"], "云帆美国店");
  EXPECT_EQ(p["byShop"][0]["profit"], "785.00");
  EXPECT_EQ(p["byShop"][1]["name"], "云帆欧洲旧账号");
  EXPECT_EQ(p["byShop"][1]["profit"], "280.00");
  // Only the first marketplace entry is checked; it holds the US store's profit alone.
  EXPECT_EQ(p["byMarketplace"][0], json({{"marketplaceId", "ATVPDKIKX0DER"}, {"name", "美国站"}, {"profit", "785.00"}}));
  // Grouped by transaction type and amount type over the settlement rows: the two item-fee rows
  // add −105 and −40. The cost of goods is no fee row, so it does not appear.
  EXPECT_EQ(p["feeBreakdown"], json::array({{{"transactionType", "Order"}, {"amountType", "ItemFees"}, {"amount", "-145.00"}, {"count", 2}},
                                            {{"transactionType", "ServiceFee"},
                                             {"amountType", "Cost of Advertising"},
                                             {"amount", "-140.00"},
                                             {"count", 1}}}));

  const json& cash = r.json["cashFlow"];
  EXPECT_EQ(cash["inflow"]["total"], "280.00") << "the receipt confirmed into the yuan account";
  EXPECT_EQ(cash["outflow"]["total"], "0.00");
  EXPECT_EQ(cash["net"], "280.00");
  // Owed on 03-31: S-YF-1 75 × 7 = 525, S-YF-2 35 × 8 = 280 and S-YF-3 20 × 7 = 140. S-YF-4 lies
  // after the range.
  EXPECT_EQ(cash["receivable"]["total"], "945.00");
  // Age runs from each period end to 03-31. At 17 days, 525 + 280 fall in 15–30; at 89 days, the
  // January 140 falls in 60 and more.
  EXPECT_EQ(cash["receivable"]["aging"], json({{"d014", "0.00"}, {"d1530", "805.00"}, {"d3160", "0.00"}, {"d60plus", "140.00"}}));
  EXPECT_DOUBLE_EQ(cash["dso"].get<double>(), 21.4);  // 945 ÷ (1370 ÷ 31)
  EXPECT_EQ(cash["cashBalance"], "58580.00");
  EXPECT_EQ(cash["payable"], "0.00");
  EXPECT_EQ(cash["trend"], json::array({{{"bucket", "2023-03"}, {"inflow", "280.00"}, {"outflow", "0.00"}, {"net", "280.00"}}}));

  // March settlements: 115 × 7 + 35 × 8 = 1085. The 280 received leaves 805 in transit, and
  // S-YF-3, which ended on 01-01, is owed but not counted here.
  EXPECT_EQ(r.json["settlement"], json({{"totalAmount", "1085.00"}, {"payoutAmount", "280.00"}, {"inTransit", "805.00"}}));

  std::map<std::string, std::string> alerts;
  for (const auto& a : r.json["alerts"]) alerts[a["kind"]] = a["severity"].get<std::string>() + " " + a["detail"].get<std::string>();
  // Exactly two alerts, the overdue receivable and the missing cost; nothing else in this data may
  // raise one.
  EXPECT_EQ(alerts.size(), 2u) << r.json["alerts"];
  // The overdue alert names the 60-plus amount in the scope currency.
  EXPECT_NE(alerts["receivableOverdue"].find("140.00 CNY"), std::string::npos) << alerts["receivableOverdue"];
  // The cup has a listing without a product cost, the German SKU no listing at all.
  EXPECT_EQ(alerts["missingCost"].rfind("warning 2 ", 0), 0u) << alerts["missingCost"];
}

// In dollars, every total and the sum of its own rounded parts must agree to the cent, whatever
// the bucket size.
TEST_F(DashboardApi, TotalsTrendAndRankingsAddUpToTheCentAtEveryGranularity) {
  // In dollars the euro sales go through two rates and every group is rounded on its own.
  for (const char* granularity : {"day", "week", "month"}) {
    json body = march({{"currency", "USD"}});
    body["granularity"] = granularity;
    Reply r = overview(body);
    ASSERT_EQ(r.status, 200) << r.body;
    const json& p = r.json["profitHealth"];
    // Each breakdown is compared with its total as text, so a single cent of rounding drift fails.
    EXPECT_EQ(money_sum(p["byShop"], "profit"), p["netProfit"]) << granularity;
    EXPECT_EQ(money_sum(p["byMarketplace"], "profit"), p["netProfit"]) << granularity;
    EXPECT_EQ(money_sum(p["trend"], "profit"), p["netProfit"]) << granularity;
    EXPECT_EQ(money_sum(p["trend"], "revenue"), p["revenue"]) << granularity;
    EXPECT_EQ(money_sum(r.json["cashFlow"]["trend"], "inflow"), r.json["cashFlow"]["inflow"]["total"]) << granularity;
  }
  json days = march();
  days["toDate"] = "2023-03-07";
  days["granularity"] = "day";
  Reply r = overview(days);
  ASSERT_EQ(r.status, 200) << r.body;
  ASSERT_EQ(r.json["profitHealth"]["trend"].size(), 7u) << "days without sales are there, at zero";
  EXPECT_EQ(r.json["profitHealth"]["trend"][0], json({{"bucket", "2023-03-01"}, {"revenue", "0.00"}, {"expense", "0.00"}, {"profit", "0.00"}}));
  EXPECT_EQ(r.json["profitHealth"]["trend"][1]["profit"], "575.00");  // 700 − 105 − 20 of goods
  days["granularity"] = "week";
  r = overview(days);
  ASSERT_EQ(r.status, 200) << r.body;
  std::vector<std::string> weeks;
  for (const auto& t : r.json["profitHealth"]["trend"]) weeks.push_back(t["bucket"]);
  // Week buckets are named by their Monday. 2023-03-01 was a Wednesday, so the first week starts
  // on 02-27, and 03-06 starts the second.
  EXPECT_EQ(weeks, (std::vector<std::string>{"2023-02-27", "2023-03-06"}));
}

TEST_F(DashboardApi, EachScopeDimensionNarrowsTheFiguresAndHidesWhatItCannotSplit) {
  const auto [store, owner] = store_and_owner();
  struct Case {
    std::string name;
    json scope;
    std::string revenue, profit;
    std::size_t shops;
    bool cash, settlement;
    std::string settled;
  };
  // Store and marketplace both leave the US store alone: revenue 1050, profit 700 + 350 − 105 −
  // 140 − 20 = 785, settled 115 × 7 = 805. Ids that match nothing give zeros, not an error, and
  // empty lists act as if absent. In these cases the cash section appears only when no dimension
  // narrows the scope. The settlement section disappears whenever owners are chosen.
  for (const auto& c : std::vector<Case>{
           {"platform: both stores are Amazon's", {{"platformTypes", {"amazon"}}}, "1370.00", "1065.00", 2, false, true, "1085.00"},
           {"store", {{"shopIds", {store}}}, "1050.00", "785.00", 1, false, true, "805.00"},
           {"marketplace", {{"marketplaceIds", {"ATVPDKIKX0DER"}}}, "1050.00", "785.00", 1, false, true, "805.00"},
           // The owner's mug only: the store-level advertising and the other owner's cup are not hers.
           {"owner", {{"owners", {owner}}}, "700.00", "575.00", 1, false, false, ""},
           {"a store id nobody has", {{"shopIds", {"999999"}}}, "0.00", "0.00", 0, false, true, "0.00"},
           {"an owner id nobody has", {{"owners", {"999999"}}}, "0.00", "0.00", 0, false, false, ""},
           {"empty lists choose nothing", {{"shopIds", json::array()}, {"owners", json::array()}}, "1370.00", "1065.00", 2, true, true,
            "1085.00"},
       }) {
    // Copied because the loop's case is const, so the currency can be added.
    json scope = c.scope;
    scope["currency"] = "CNY";
    Reply r = overview(march(scope));
    ASSERT_EQ(r.status, 200) << c.name << ": " << r.body;
    const json& p = r.json["profitHealth"];
    EXPECT_EQ(p["revenue"], c.revenue) << c.name;
    EXPECT_EQ(p["netProfit"], c.profit) << c.name;
    EXPECT_EQ(p["byShop"].size(), c.shops) << c.name;
    // No margin is reported on zero revenue, so the zero-revenue cases expect the key to be
    // absent.
    EXPECT_EQ(p.contains("netMargin"), c.revenue != "0.00") << c.name;
    EXPECT_EQ(r.json.contains("cashFlow"), c.cash) << c.name;
    EXPECT_EQ(r.json.contains("settlement"), c.settlement) << c.name;
    if (c.settlement) {
      EXPECT_EQ(r.json["settlement"]["totalAmount"], c.settled) << c.name;
    }
  }
  // With the owner chosen, the fee breakdown keeps only her mug's commission: 15 × 7, in one row.
  Reply owned = overview(march({{"owners", {owner}}, {"currency", "CNY"}}));
  ASSERT_EQ(owned.status, 200) << owned.body;
  EXPECT_EQ(owned.json["profitHealth"]["feeBreakdown"],
            json::array({{{"transactionType", "Order"}, {"amountType", "ItemFees"}, {"amount", "-105.00"}, {"count", 1}}}));
}

TEST_F(DashboardApi, OneCompanyNeverSeesAnothersSettlements) {
  // The demo company's month holds only its own settlement, in dollars at 7.
  SignedIn demo = demo_admin();
  Reply r = overview(march({{"platformTypes", {"amazon"}}, {"currency", "CNY"}}), &demo);
  ASSERT_EQ(r.status, 200) << r.body;
  // One 1000.00 sale at 7 gives 7000, with nothing of the second company added.
  EXPECT_EQ(r.json["profitHealth"]["revenue"], "7000.00");
  EXPECT_EQ(r.json["settlement"]["totalAmount"], "7000.00");
  EXPECT_EQ(r.json["settlement"]["payoutAmount"], "0.00") << "the second company's receipt is not the demo's payout";
  // The second company's store id names nothing in the demo company.
  const auto [store, owner] = store_and_owner();
  // Ids of the second company are accepted but match nothing, so the answer is zero figures rather
  // than an error or another company's data.
  Reply foreign = overview(march({{"shopIds", {store}}, {"owners", {owner}}, {"currency", "CNY"}}), &demo);
  ASSERT_EQ(foreign.status, 200) << foreign.body;
  EXPECT_EQ(foreign.json["profitHealth"]["revenue"], "0.00");
}

TEST_F(DashboardApi, ADayWithoutARateIsLeftOutAndNamedNeverTakenAsOneToOne) {
  const auto [store, owner] = store_and_owner();
  Reply r = overview({{"scope", {{"shopIds", {store}}, {"currency", "CNY"}}}, {"fromDate", "2023-05-01"}, {"toDate", "2023-05-31"}});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["profitHealth"]["revenue"], "0.00") << "the sale of 05-20 has no rate: left out, not counted 1:1";
  EXPECT_EQ(r.json["unconvertedCurrencies"], json::array({"USD"}));
  // Each unconverted currency also names the first day that had no rate.
  EXPECT_EQ(r.json["unconverted"][0]["firstDay"], "2023-05-20");
  // Unscoped, the receivables at the end of April have no rate either: the page still answers.
  Reply april = overview({{"fromDate", "2023-04-01"}, {"toDate", "2023-04-30"}, {"scope", {{"currency", "CNY"}}}});
  ASSERT_EQ(april.status, 200) << april.body;
  // The open balances of S-YF-1, S-YF-3 (USD) and S-YF-2 (EUR) have no April rate, so both
  // currencies are named, EUR then USD, and the answer is still 200.
  EXPECT_EQ(april.json["unconvertedCurrencies"], json::array({"EUR", "USD"}));
}

// Each case is a malformed or out-of-bounds request, and each must get 400 with a message instead
// of figures.
TEST_F(DashboardApi, RefusesWhatItCannotRead) {
  struct Case {
    std::string name;
    json body;
  };
  // The "over three years" case runs one day past the limit; the rule tests pin the boundary at
  // exactly three calendar years.
  for (const auto& c : std::vector<Case>{
           {"no start", {{"toDate", "2023-03-31"}}},
           {"no end", {{"fromDate", "2023-03-01"}}},
           {"a day that does not exist", {{"fromDate", "2023-02-30"}, {"toDate", "2023-03-31"}}},
           {"not a date", {{"fromDate", "03/01/2023"}, {"toDate", "2023-03-31"}}},
           {"start after end", {{"fromDate", "2023-04-01"}, {"toDate", "2023-03-31"}}},
           {"over three years", {{"fromDate", "2020-03-01"}, {"toDate", "2023-03-02"}}},
           {"unknown granularity", {{"fromDate", "2023-03-01"}, {"toDate", "2023-03-31"}, {"granularity", "quarter"}}},
           {"scope not an object", {{"fromDate", "2023-03-01"}, {"toDate", "2023-03-31"}, {"scope", "all"}}},
           {"ids not a list", {{"fromDate", "2023-03-01"}, {"toDate", "2023-03-31"}, {"scope", {{"shopIds", "1"}}}}},
           {"ids that are objects", {{"fromDate", "2023-03-01"}, {"toDate", "2023-03-31"}, {"scope", {{"owners", {{{"id", 1}}}}}}}},
           {"a currency that is no code", {{"fromDate", "2023-03-01"}, {"toDate", "2023-03-31"}, {"scope", {{"currency", "US$"}}}}},
       }) {
    Reply r = overview(c.body);
    EXPECT_EQ(r.status, 400) << c.name << ": " << r.body;
    EXPECT_FALSE(r.message().empty()) << c.name;
  }
  // The message follows Accept-Language. The call below passes no language, so it uses zh-CN and
  // gets the Chinese text.
  Reply english = overview({{"fromDate", "2023-04-01"}, {"toDate", "2023-03-31"}}, nullptr, "en-US");
  EXPECT_EQ(english.message(), "The start date cannot be after the end date");
  Reply chinese = overview({{"fromDate", "2020-03-01"}, {"toDate", "2023-03-02"}});
  EXPECT_EQ(chinese.message(), "日期范围不能超过 3 年");
}

TEST_F(DashboardApi, AlertsAndNoteFollowTheCallersLanguage) {
  Reply r = overview(march(), nullptr, "en-US");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["meta"]["note"],
            "Net profit is sales less platform fees, cost of goods and invoiced advertising (spread over its billing period); operating expenses are not included");
  std::map<std::string, std::string> titles;
  for (const auto& a : r.json["alerts"]) titles[a["kind"]] = a["title"];
  EXPECT_EQ(titles["missingCost"], "Missing unit cost");
  EXPECT_EQ(titles["receivableOverdue"], "Receivable overdue");
  // Without a currency the figures come in dollars.
  Reply dollars = overview({{"fromDate", "2023-03-01"}, {"toDate", "2023-03-31"}});
  ASSERT_EQ(dollars.status, 200) << dollars.body;
  EXPECT_EQ(dollars.json["meta"]["currency"], "USD");
  // With no currency in the scope, the answer here is in USD.
  EXPECT_EQ(dollars.json["profitHealth"]["revenue"], "195.71");  // 150.00 + 40 euros at 8 ÷ 7 = 45.71
}

}  // namespace
}  // namespace tovrel::testing

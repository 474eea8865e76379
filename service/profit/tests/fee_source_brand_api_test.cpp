// The fee source report and the brand analysis against the real service, over a small fixture of the
// second company imported through the data migration (rates USD 7 and EUR 8 yuan in March 2023):
//
//   products  NB-MUG "Nordic" cost ¥14.00 ($2.00); NB-CUP "Nordic" no cost; NB-PAN "Nordic" cost ¥7.00 ($1.00)
//   listings  NB-MUG-US (no brand of its own: the product's), NB-CUP-US "Nordic", NB-PAN-US "Kitchen Pro"
//   S-FB-1  云帆美国店, USD:  MUG 2 units 100.00, commission -15.00, FBA fee -6.00; CUP 50.00, commission -7.50;
//           MUG refund -20.00 with commission +3.00 given back; PAN 10.00; NB-LOOSE-US (no listing) 30.00;
//           store advertising -12.30
//   S-FB-2  云帆欧洲旧账号 (a second store), EUR: YF-X-DE 40.00 (= $45.71), commission -5.00 (= -$5.71);
//           YF-Y-DE and YF-Z-DE a commission of -0.05 each on 03-05
//
// The two small commissions are -$0.06 each as every page converts them (per SKU and day), though
// -0.10 euros of one kind and day would read -$0.11: the report shows the figures' -0.12.
// Fee sources: commission -15.00 - 7.50 - 5.71 - 0.12 = -28.33 over 5 lines, refunded principal -20.00,
// advertising -12.30, FBA fee -6.00, commission given back +3.00: fees -63.63 over 9 lines; income
// 100 + 50 + 10 + 30 + 45.71 = 235.71.
// Brands: Nordic 2 SKUs, 2 orders, income 150.00, expense 15 + 6 + 17 + 7.50 + 4.00 of goods = 49.50;
// no brand 4 SKUs, 2 orders, 75.71 less 5.83; Kitchen Pro 10.00 less 1.00 of goods. The store's
// advertising -12.30 is shared over its SKUs by sales (MUG 100, CUP 50, PAN 10, LOOSE 30 of 190):
// -6.47 (and the two cents left over) on MUG, -3.23 CUP, -0.64 PAN, -1.94 LOOSE.
#include "tests/http/service_fixture.h"
#include "tests/support/migration_import.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

class FeeSourceBrandApi : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    seller = second_admin();
    if (prepared) return;
    ApiClient api = client();
    const std::vector<ImportFile> files = {
        {"exchange_rates", "rates.csv", "源记录 ID,币种,日期,汇率\nr1,USD,2023-03-01,7\nr2,EUR,2023-03-01,8\n"},
        {"products", "products.csv",
         "源记录 ID,SKU,品名,分类,品牌,单位成本,币种\np1,NB-MUG,马克杯,杯具,Nordic,14.00,CNY\np2,NB-CUP,杯子,杯具,Nordic,,\n"
         "p3,NB-PAN,平底锅,厨具,Nordic,7.00,CNY\n"},
        {"listings", "listings.csv",
         "源记录 ID,店铺,站点,平台 SKU,本地 SKU,ASIN,分类,品牌,负责人\n"
         "l1,云帆美国店,US,NB-MUG-US,NB-MUG,B0NBMUG001,杯具,,周敏\n"
         "l2,云帆美国店,US,NB-CUP-US,NB-CUP,B0NBCUP001,杯具,Nordic,周敏\n"
         "l3,云帆美国店,US,NB-PAN-US,NB-PAN,B0NBPAN001,厨具,Kitchen Pro,林涛\n"},
        {"stores", "stores.csv", "源记录 ID,店铺名称,站点编码,站点名称,国家,币种\nst1,云帆欧洲旧账号,A1PA6795UKMFR9,德国站,DE,EUR\n"},
        settlement_report("s1.csv",
            "S-FB-1\t2023-03-01 00:00:00 UTC\t2023-03-14 00:00:00 UTC\t2023-03-16 08:00:00 UTC\t132.20\tUSD\t\t\t\t\t\t\t\t\t\n"
            "S-FB-1\t\t\t\t\t\tOrder\t111-1\tAmazon.com\tItemPrice\tPrincipal\t100.00\t2023-03-02\tNB-MUG-US\t2\n"
            "S-FB-1\t\t\t\t\t\tOrder\t111-1\tAmazon.com\tItemFees\tCommission\t-15.00\t2023-03-02\tNB-MUG-US\t\n"
            "S-FB-1\t\t\t\t\t\tOrder\t111-1\tAmazon.com\tItemFees\tFBAPerUnitFulfillmentFee\t-6.00\t2023-03-02\tNB-MUG-US\t\n"
            "S-FB-1\t\t\t\t\t\tOrder\t111-2\tAmazon.com\tItemPrice\tPrincipal\t50.00\t2023-03-03\tNB-CUP-US\t1\n"
            "S-FB-1\t\t\t\t\t\tOrder\t111-2\tAmazon.com\tItemFees\tCommission\t-7.50\t2023-03-03\tNB-CUP-US\t\n"
            "S-FB-1\t\t\t\t\t\tRefund\t111-1\tAmazon.com\tItemPrice\tPrincipal\t-20.00\t2023-03-04\tNB-MUG-US\t\n"
            "S-FB-1\t\t\t\t\t\tRefund\t111-1\tAmazon.com\tItemFees\tCommission\t3.00\t2023-03-04\tNB-MUG-US\t\n"
            "S-FB-1\t\t\t\t\t\tOrder\t111-3\tAmazon.com\tItemPrice\tPrincipal\t10.00\t2023-03-04\tNB-PAN-US\t1\n"
            "S-FB-1\t\t\t\t\t\tOrder\t111-4\tAmazon.com\tItemPrice\tPrincipal\t30.00\t2023-03-04\tNB-LOOSE-US\t1\n"
            "S-FB-1\t\t\t\t\t\tServiceFee\t\t\tCost of Advertising\tTransactionTotalAmount\t-12.30\t2023-03-05\t\t\n",
            "云帆美国店"),
        settlement_report("s2.csv",
            "S-FB-2\t01.03.2023 00:00:00 UTC\t14.03.2023 00:00:00 UTC\t16.03.2023 08:00:00 UTC\t34,90\tEUR\t\t\t\t\t\t\t\t\t\n"
            "S-FB-2\t\t\t\t\t\tOrder\t302-1\tAmazon.de\tItemPrice\tPrincipal\t40,00\t04.03.2023\tYF-X-DE\t1\n"
            "S-FB-2\t\t\t\t\t\tOrder\t302-1\tAmazon.de\tItemFees\tCommission\t-5,00\t04.03.2023\tYF-X-DE\t\n"
            "S-FB-2\t\t\t\t\t\tOrder\t302-2\tAmazon.de\tItemFees\tCommission\t-0,05\t05.03.2023\tYF-Y-DE\t\n"
            "S-FB-2\t\t\t\t\t\tOrder\t302-3\tAmazon.de\tItemFees\tCommission\t-0,05\t05.03.2023\tYF-Z-DE\t\n",
            "云帆欧洲旧账号"),
    };
    ASSERT_EQ(import_files(api, seller.auth(), files), "");
    prepared = true;
  }

  Reply post(const std::string& path, const json& body, const SignedIn* who = nullptr) {
    return client().post("finance/erp/" + path, body, (who ? *who : seller).auth());
  }

  SignedIn seller;
  static inline bool prepared = false;
};

TEST_F(FeeSourceBrandApi, FeeSourcesCostliestFirstInDollarsWithTheirTotals) {
  Reply list = post("fee-source-report/list", {{"page", 1}, {"limit", 20}});
  ASSERT_EQ(list.status, 200) << list.body;
  EXPECT_EQ(list.json["total"], 5);
  EXPECT_EQ(list.json["records"],
            json::array({{{"transactionType", "Order / ItemFees / Commission"}, {"cnt", 5}, {"avg", "-5.67"}, {"total", "-28.33"}},
                         {{"transactionType", "Refund / ItemPrice / Principal"}, {"cnt", 1}, {"avg", "-20.00"}, {"total", "-20.00"}},
                         {{"transactionType", "ServiceFee / Cost of Advertising / TransactionTotalAmount"},
                          {"cnt", 1},
                          {"avg", "-12.30"},
                          {"total", "-12.30"}},
                         {{"transactionType", "Order / ItemFees / FBAPerUnitFulfillmentFee"}, {"cnt", 1}, {"avg", "-6.00"}, {"total", "-6.00"}},
                         {{"transactionType", "Refund / ItemFees / Commission"}, {"cnt", 1}, {"avg", "3.00"}, {"total", "3.00"}}}));

  Reply summary = post("fee-source-report/summary", json::object());
  ASSERT_EQ(summary.status, 200) << summary.body;
  EXPECT_EQ(summary.json["totalFee"], "-63.63");
  EXPECT_EQ(summary.json["totalIncome"], "235.71");
  EXPECT_EQ(summary.json["txCount"], 9);
  ASSERT_EQ(summary.json["top"].size(), 4u) << "the commission given back is no fee source: " << summary.json["top"];
  EXPECT_EQ(summary.json["top"][0], json({{"transactionType", "Order / ItemFees / Commission"}, {"total", "-28.33"}}));
  EXPECT_EQ(summary.json["top"][3]["transactionType"], "Order / ItemFees / FBAPerUnitFulfillmentFee");
}

TEST_F(FeeSourceBrandApi, BrandsByIncomeWithTheCostOfGoodsAndTheStoresOwnFeesSharedBySales) {
  Reply list = post("brand-analysis/list", {{"page", 1}, {"limit", 20}});
  ASSERT_EQ(list.status, 200) << list.body;
  EXPECT_EQ(list.json["total"], 3);
  EXPECT_EQ(list.json["records"],
            json::array({{{"brand", "Nordic"}, {"skuCount", 2}, {"orderCount", 2}, {"income", "150.00"}, {"expense", "59.22"}, {"profit", "90.78"}},
                         {{"brand", ""}, {"skuCount", 4}, {"orderCount", 2}, {"income", "75.71"}, {"expense", "7.77"}, {"profit", "67.94"}},
                         {{"brand", "Kitchen Pro"}, {"skuCount", 1}, {"orderCount", 1}, {"income", "10.00"}, {"expense", "1.64"}, {"profit", "8.36"}}}));

  Reply summary = post("brand-analysis/summary", json::object());
  ASSERT_EQ(summary.status, 200) << summary.body;
  EXPECT_EQ(summary.json["income"], "235.71");
  EXPECT_EQ(summary.json["expense"], "68.63") << "every fee of the books, the store's own included";
  EXPECT_EQ(summary.json["profit"], "167.08");
  EXPECT_EQ(summary.json["brandCount"], 3);
}

TEST_F(FeeSourceBrandApi, PagesAreSlicesOfOneOrderAndBadPagingIsRefused) {
  for (const auto& [path, key, second_page_first] :
       std::vector<std::tuple<std::string, std::string, std::string>>{{"fee-source-report/list", "transactionType", "ServiceFee / Cost of Advertising / TransactionTotalAmount"},
                                                                       {"brand-analysis/list", "brand", "Kitchen Pro"}}) {
    Reply page = post(path, {{"page", 2}, {"limit", 2}});
    ASSERT_EQ(page.status, 200) << path << ": " << page.body;
    EXPECT_EQ(page.json["records"][0][key], second_page_first) << path;
    Reply beyond = post(path, {{"page", 9}, {"limit", 20}});
    ASSERT_EQ(beyond.status, 200) << path << ": " << beyond.body;
    EXPECT_EQ(beyond.json["records"], json::array()) << path;
    EXPECT_GT(beyond.json["total"], 0) << path;
    for (const json& bad : {json{{"page", 0}, {"limit", 20}}, json{{"page", 1}, {"limit", 1000}}, json{{"page", "one"}}})
      EXPECT_EQ(post(path, bad).status, 400) << path << " " << bad;
  }
}

TEST_F(FeeSourceBrandApi, AnotherCompanySeesOnlyItsOwnSettlements) {
  SignedIn demo = demo_admin();
  Reply fees = post("fee-source-report/list", {{"page", 1}, {"limit", 200}}, &demo);
  ASSERT_EQ(fees.status, 200) << fees.body;
  Reply brands = post("brand-analysis/list", {{"page", 1}, {"limit", 200}}, &demo);
  ASSERT_EQ(brands.status, 200) << brands.body;
  ASSERT_GT(brands.json["total"], 0) << "the demo company sells under its own brands";
  for (const auto& b : brands.json["records"]) EXPECT_NE(b["brand"], "Kitchen Pro") << "the second company's brand";
  for (const auto& f : fees.json["records"]) EXPECT_NE(f["total"], "-28.21");
  EXPECT_NE(post("brand-analysis/summary", json::object(), &demo).json["income"], "235.71");
  EXPECT_EQ(client().post("finance/erp/brand-analysis/summary", json::object(), {}).status, 401);
}

}  // namespace
}  // namespace tovrel::testing

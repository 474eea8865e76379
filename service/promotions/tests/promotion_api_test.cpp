// The coupon and promotion lists against the real service, over reports of the second company
// imported through the data migration as Amazon writes them, and settlements whose lines carry the
// same promotion ids.
#include "tests/http/service_fixture.h"
#include "tests/support/migration_import.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// Column headers of the coupon report. The rows below follow this order, leaving a field empty
// where a figure is absent.
const std::string kCouponHeader =
    "Coupon ID,Coupon Name,Marketplace,Discount Type,Discount Amount,Currency,Start Date,End Date,Budget,Budget Spent,"
    "Budget Remaining,Budget Used (%),Total Discount,Clips,Redemptions,Sales,ASIN,SKU\n";
// Column headers of the promotion report, which carries a type, status and sales figures instead
// of budget columns.
const std::string kPromotionHeader =
    "Promotion ID,Promotion Name,Marketplace,Type,Status,Discount Type,Currency,Start Date,End Date,Glance Views,Units Sold,"
    "Revenue,ASIN,SKU\n";

// CPN-A covers two products and its report gives no share of the budget; CPN-B is imported under a
// seller account that is no store.
const std::string kCoupons =
    kCouponHeader +
    "CPN-A,Mug spring sale,US,Percentage off,15,USD,2026-03-01,2026-03-31,1000.00,250.00,750.00,,250.00,1200,80,2400.00,B0YFMUG001,YF-MUG-US\n"
    "CPN-A,Mug spring sale,US,Percentage off,15,USD,2026-03-01,2026-03-31,1000.00,250.00,750.00,,250.00,1200,80,2400.00,B0YFCUP001,YF-CUP-US\n";
// CPN-A again with one product, a higher spend and an explicit share of 90. It checks that an
// update replaces both the figures and the product list.
const std::string kCouponsLater =
    kCouponHeader +
    "CPN-A,Mug spring sale,US,Percentage off,15,USD,2026-03-01,2026-03-31,1000.00,900.00,100.00,90,900.00,4100,310,9300.00,B0YFMUG001,YF-MUG-US\n";
// Gives only a budget, so every other figure stays absent; its discount type is already written in
// code form.
const std::string kOtherAccountCoupons =
    kCouponHeader + "CPN-B,Cup clearance,US,AMOUNT_OFF_LIST_PRICE,2.00,USD,2026-02-01,2026-02-10,300.00,,,,,,,,,\n";
// PRM-1 names its marketplace by code and PRM-2 by country, so both resolution paths are covered.
const std::string kPromotions =
    kPromotionHeader +
    "PRM-1,Cup bundle,ATVPDKIKX0DER,Buy One Get One,Active,PERCENT_OFF_LIST_PRICE,USD,2026-03-05,2026-03-20,5400,120,3600.00,B0YFCUP001,YF-CUP-US\n"
    "PRM-2,Mug lightning deal,US,Lightning Deal,Ended,AMOUNT_OFF_LIST_PRICE,USD,2026-02-10,2026-02-11,900,12,180.00,B0YFMUG001,YF-MUG-US\n";
// A later report naming PRM-1 only, so the test can check that PRM-2 survives it.
const std::string kPromotionsLater =
    kPromotionHeader +
    "PRM-1,Cup bundle,ATVPDKIKX0DER,Buy One Get One,Ended,PERCENT_OFF_LIST_PRICE,USD,2026-03-05,2026-03-20,8800,260,7800.00,B0YFCUP001,YF-CUP-US\n";

// PRM-1's discounts: two lines in one of the store's settlements, one in another; PRM-2's one line;
// a line without a promotion id counts for nothing.
constexpr std::string_view kPromotionLines =
    "S-PM-1\t2026-03-01 00:00:00 UTC\t2026-03-14 00:00:00 UTC\t2026-03-16 08:00:00 UTC\t88.45\tUSD\t\t\t\t\t\t\t\t\t\t\n"
    "S-PM-1\t\t\t\t\t\tOrder\t111-1\tAmazon.com\tItemPrice\tPrincipal\t100.00\t2026-03-06\tYF-CUP-US\t2\t\n"
    "S-PM-1\t\t\t\t\t\tOrder\t111-1\tAmazon.com\tPromotion\tPrincipal\t-10.00\t2026-03-06\tYF-CUP-US\t\tPRM-1\n"
    "S-PM-1\t\t\t\t\t\tOrder\t111-1\tAmazon.com\tPromotion\tShipping\t-1.25\t2026-03-06\tYF-CUP-US\t\tPRM-1\n"
    "S-PM-1\t\t\t\t\t\tOrder\t111-2\tAmazon.com\tPromotion\tPrincipal\t-0.30\t2026-03-07\tYF-MUG-US\t\tPRM-2\n";
// A second settlement of the same store with one more PRM-1 line, so the sums must span
// settlements.
constexpr std::string_view kOtherAccountLines =
    "S-PM-2\t2026-03-01 00:00:00 UTC\t2026-03-14 00:00:00 UTC\t2026-03-16 08:00:00 UTC\t-4.99\tUSD\t\t\t\t\t\t\t\t\t\t\n"
    "S-PM-2\t\t\t\t\t\tOrder\t111-3\tAmazon.com\tPromotion\tPrincipal\t-4.99\t2026-03-08\tYF-CUP-US\t\tPRM-1\n";

// Builds a report import file. The account defaults to the store account that the filter and
// settlement tests expect the second company to hold.
ImportFile report(std::string_view dataset, std::string file_name, std::string content, std::string account = "云帆美国店") {
  return {.dataset = std::string(dataset), .file_name = std::move(file_name), .content = std::move(content), .source = "amazon",
          .account = std::move(account)};
}

// Wraps the shared settlement helper and appends a promotion-id column to its header, so the last
// field of each line is read as the promotion id.
ImportFile settlement(std::string file_name, std::string_view rows, std::string account) {
  ImportFile f = settlement_report(std::move(file_name), rows, std::move(account));
  // The header of the helper ends at quantity-purchased; these lines carry the promotion id after it.
  f.content = f.content.substr(0, f.content.find('\n')) + "\tpromotion-id\n" + f.content.substr(f.content.find('\n') + 1);
  return f;
}

class PromotionApi : public ServiceSuite<DefaultService> {
 protected:
  // Every test in these suites signs in as the second company's admin.
  void SetUp() override { seller = second_admin(); }

  // Posts to a tab's list endpoint ("coupon" or "promotions"), asking for the first page of 20
  // unless the body sets paging. A non-200 answer fails the test but its JSON is still returned.
  json list(std::string_view tab, json body = json::object()) {
    if (!body.contains("currentpage")) body["currentpage"] = 1;
    if (!body.contains("pagesize")) body["pagesize"] = 20;
    Reply r = client().post("finance/erp/rpt/performance/" + std::string(tab) + "/list", body, seller.auth());
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json;
  }
  // Returns the record whose key field equals id, or null when there is none, so a failed lookup
  // shows up in the assertions that follow.
  static json by_id(const json& answer, const char* key, const std::string& id) {
    for (const auto& r : answer["records"])
      if (r.value(key, "") == id) return r;
    return nullptr;
  }

  // Creates the API client on first use and reuses it after that.
  ApiClient& api() {
    if (!api_) api_.emplace(client());
    return *api_;
  }

  SignedIn seller;
  std::optional<ApiClient> api_;
};

// Suites of their own, since each counts what its organisation holds after its own imports.
class PromotionReimport : public PromotionApi {};
class PromotionFilters : public PromotionApi {};

// Two report rows of CPN-A make one coupon with two products. Its share is derived as 250.00 of
// 1000.00, which is 2500 basis points, shown as 25.0.
TEST_F(PromotionReimport, ReportsImportByTheirOwnColumnsAndALaterReportUpdatesInsteadOfCopying) {
  ASSERT_EQ(import_files(api(), seller.auth(),
                         {report("amazon_coupons", "coupons.csv", kCoupons), report("amazon_promotions", "promotions.csv", kPromotions)}),
            "");
  json coupons = list("coupon");
  ASSERT_EQ(coupons["total"], 1);
  json a = by_id(coupons, "couponid", "CPN-A");
  ASSERT_TRUE(a.is_object()) << coupons.dump();
  EXPECT_EQ(a["groupname"], "云帆美国店");
  // The report's "US" resolves through the store's marketplaces to this code.
  EXPECT_EQ(a["marketplaceid"], "ATVPDKIKX0DER");
  EXPECT_EQ(a["discount_type"], "PERCENT_OFF_LIST_PRICE");
  EXPECT_EQ(a["budget"], "1000.00");
  EXPECT_EQ(a["budget_spend"], "250.00");
  EXPECT_EQ(a["budget_percentage_used"], 25.0) << "taken from spend over budget when the report gives no share";
  EXPECT_EQ(a["clips"], 1200);
  EXPECT_EQ(a["start_date_time"], "2026-03-01");
  ASSERT_EQ(a["asindetail"].size(), 2u);
  EXPECT_EQ(a["asindetail"][1]["asin"], "B0YFCUP001");
  EXPECT_FALSE(a["asindetail"][0].contains("afnWarehouseQuantity")) << "no FBA inventory is kept, so no stock is claimed";
  json promotions = list("promotions");
  ASSERT_EQ(promotions["total"], 2);
  json p1 = by_id(promotions, "promotionid", "PRM-1");
  EXPECT_EQ(p1["type"], "Buy One Get One");
  EXPECT_EQ(p1["status"], "Active");
  EXPECT_EQ(p1["glance_views"], 5400);
  EXPECT_EQ(p1["revenue"], "3600.00");

  // The same reports again change nothing; later ones replace the figures and the product list.
  auto again = import_file(api(), seller.auth(), report("amazon_coupons", "coupons.csv", kCoupons));
  ASSERT_EQ(again.preview.status, 200) << again.preview.body;
  // Both rows of the unchanged coupon report are counted as duplicates.
  EXPECT_EQ(again.preview.json["summary"]["duplicate"], 2) << again.preview.body;
  ASSERT_EQ(import_files(api(), seller.auth(),
                         {report("amazon_coupons", "coupons-later.csv", kCouponsLater),
                          report("amazon_promotions", "promotions-later.csv", kPromotionsLater)}),
            "");
  coupons = list("coupon");
  ASSERT_EQ(coupons["total"], 1);
  a = by_id(coupons, "couponid", "CPN-A");
  EXPECT_EQ(a["budget_spend"], "900.00");
  EXPECT_EQ(a["budget_percentage_used"], 90.0);
  EXPECT_EQ(a["redemptions"], 310);
  // The later report lists one product, so the earlier two are replaced by one.
  EXPECT_EQ(a["asindetail"].size(), 1u);
  promotions = list("promotions");
  ASSERT_EQ(promotions["total"], 2);
  p1 = by_id(promotions, "promotionid", "PRM-1");
  EXPECT_EQ(p1["status"], "Ended");
  EXPECT_EQ(p1["units_sold"], 260);
  EXPECT_EQ(by_id(promotions, "promotionid", "PRM-2")["units_sold"], 12) << "an activity the later report leaves out stays";
}

// CPN-X's two rows disagree on the budget and CPN-Y's share of 101 is out of range. All three rows
// are therefore invalid and nothing is imported.
TEST_F(PromotionApi, RowsOfOneActivityThatDisagreeAreRefused) {
  const std::string file = kCouponHeader +
                           "CPN-X,Lamp,US,,,USD,,,100.00,,,,,,,,B01,S1\n"
                           "CPN-X,Lamp,US,,,USD,,,120.00,,,,,,,,B02,S2\n"
                           "CPN-Y,Rug,US,,,USD,,,100.00,,,101,,,,,B03,S3\n";
  auto result = import_file(api(), seller.auth(), report("amazon_coupons", "bad.csv", file));
  ASSERT_EQ(result.preview.status, 200) << result.preview.body;
  EXPECT_EQ(result.preview.json["status"], "invalid");
  EXPECT_EQ(result.preview.json["summary"]["invalid"], 3) << "both rows of CPN-X, since neither can be told right" << result.preview.body;
  EXPECT_FALSE(result.ok());
}

TEST_F(PromotionFilters, EachTabFiltersByStoreMarketplaceAndSearchOnItsOwnActivities) {
  ASSERT_EQ(import_files(api(), seller.auth(),
                         {report("amazon_coupons", "coupons.csv", kCoupons),
                          report("amazon_coupons", "other.csv", kOtherAccountCoupons, "云帆旧账号"),
                          report("amazon_promotions", "promotions.csv", kPromotions)}),
            "");
  // The store's id is read from the list, so the group filter can be tested by id as well as by
  // name.
  const std::string store = list("coupon", {{"search", "CPN-A"}})["records"][0]["groupid"];
  struct Case {
    const char* tab;
    json filter;
    std::vector<std::string> ids;
  };
  // A groupid of spaces behaves as no filter, and a lowercase code still matches. "US" finds only
  // CPN-B, whose account matched no store and so kept the report text, while CPN-A stored the
  // resolved code. "PRM-1" finds nothing on the coupon tab. "100%_" finds nothing, so % and _ are
  // not treated as wildcards.
  for (const auto& c : std::vector<Case>{
           {"coupon", json::object(), {"CPN-A", "CPN-B"}},
           {"coupon", {{"groupid", store}}, {"CPN-A"}},
           {"coupon", {{"groupid", "云帆美国店"}}, {"CPN-A"}},
           {"coupon", {{"groupid", "   "}}, {"CPN-A", "CPN-B"}},
           {"coupon", {{"marketplaceid", "atvpdkikx0der"}}, {"CPN-A"}},
           {"coupon", {{"marketplaceid", "US"}}, {"CPN-B"}},
           {"coupon", {{"search", "clear"}}, {"CPN-B"}},
           {"coupon", {{"search", "PRM-1"}}, {}},
           {"promotions", {{"search", "PRM-1"}}, {"PRM-1"}},
           {"promotions", {{"search", "deal"}}, {"PRM-2"}},
           {"promotions", {{"groupid", store}, {"marketplaceid", "美国站"}}, {"PRM-1", "PRM-2"}},
           {"promotions", {{"search", "100%_"}}, {}},
       }) {
    json answer = list(c.tab, c.filter);
    std::vector<std::string> ids;
    // Each tab names its id field differently, so the key is picked by tab before the ids are
    // sorted for comparison.
    for (const auto& r : answer["records"]) ids.push_back(r.value(std::string(c.tab) == "coupon" ? "couponid" : "promotionid", ""));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, c.ids) << c.tab << " " << c.filter.dump();
    EXPECT_EQ(answer["total"], c.ids.size()) << c.tab << " " << c.filter.dump();
  }
  // Page 2 with a page size of 1 still reports the full total of two.
  json paged = list("coupon", {{"currentpage", 2}, {"pagesize", 1}});
  EXPECT_EQ(paged["total"], 2);
  EXPECT_EQ(paged["records"].size(), 1u);
}

// Sums the settlement lines of each promotion id across two settlements of the store. A
// demo-company line under the same id must not be counted.
TEST_F(PromotionApi, SettlementDiscountsOfAPromotionIdAddUpInItsOrganisationOnly) {
  ASSERT_EQ(import_files(api(), seller.auth(),
                         {report("amazon_promotions", "promotions.csv", kPromotions),
                          settlement("s1.csv", kPromotionLines, "云帆美国店"),
                          settlement("s2.csv", kOtherAccountLines, "云帆美国店")}),
            "");
  // The demo company's settlement under the same id is its own affair.
  SignedIn demo = demo_admin();
  ASSERT_EQ(import_files(api(), demo.auth(),
                         {settlement("demo.csv",
                                     "S-PM-DEMO\t2026-03-01 00:00:00 UTC\t2026-03-14 00:00:00 UTC\t2026-03-16 08:00:00 UTC\t-50.00\tUSD"
                                     "\t\t\t\t\t\t\t\t\t\t\n"
                                     "S-PM-DEMO\t\t\t\t\t\tOrder\t111-9\tAmazon.com\tPromotion\tPrincipal\t-50.00\t2026-03-08\tX\t\tPRM-1\n",
                                     "Tovrel Home 北美店")}),
            "");
  json promotions = list("promotions");
  json p1 = by_id(promotions, "promotionid", "PRM-1");
  // All three of PRM-1's lines are in USD, so they make a single entry.
  ASSERT_EQ(p1["settlementDiscounts"].size(), 1u) << p1.dump();
  EXPECT_EQ(p1["settlementDiscounts"][0]["currency"], "USD");
  EXPECT_EQ(p1["settlementDiscounts"][0]["amount"], "-16.24") << "-10.00 - 1.25 in one of the store's settlements, -4.99 in another";
  EXPECT_EQ(p1["settlementDiscounts"][0]["lines"], 3);
  json p2 = by_id(promotions, "promotionid", "PRM-2");
  ASSERT_EQ(p2["settlementDiscounts"].size(), 1u) << p2.dump();
  EXPECT_EQ(p2["settlementDiscounts"][0]["amount"], "-0.30");
}

// Checks the seeded demo data: each tab has at least four activities, and at least two of them
// carry settlement discounts.
TEST_F(PromotionApi, TheDemoCompanyHasActivitiesWithMatchingSettlementLines) {
  SignedIn demo = demo_admin();
  for (const char* tab : {"coupon", "promotions"}) {
    Reply r = client().post("finance/erp/rpt/performance/" + std::string(tab) + "/list", {{"currentpage", 1}, {"pagesize", 20}},
                            demo.auth());
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_GE(r.json["total"], 4) << tab;
    int matched = 0;
    // An activity counts as matched when it has any settlement discount entry at all.
    for (const auto& rec : r.json["records"]) matched += rec["settlementDiscounts"].empty() ? 0 : 1;
    EXPECT_GE(matched, 2) << tab << ": one per store";
  }
}

}  // namespace
}  // namespace tovrel::testing

// Against the service's own stand-in of Amazon, over loopback: what a connected store fetches,
// what it imports, and what it does when Amazon throttles or refuses the refresh token.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>

#include <unistd.h>

#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// The lambda runs once per process, on first call, and the same path is returned from then on. The
// process id in the name keeps test processes that run side by side apart. The reports
// subdirectory is created up front because the first test writes into it directly.
const std::filesystem::path& stand_in_dir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("tovrel-amazon-stand-in-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d / "reports");
    return d;
  }();
  return dir;
}

// Opens the file in binary mode and truncates it, so the text replaces whatever was there. An
// empty string yields an empty file, which the tests use where only the file's presence counts.
void write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// get() points TOVREL_AMAZON_STAND_IN at this process's directory, overwriting any inherited value
// (the final argument 1), and then returns default options. Everything the tests write into that
// directory is therefore what the service reads as Amazon's side.
struct StandInService {
  static ServiceOptions get() {
    ::setenv("TOVREL_AMAZON_STAND_IN", stand_in_dir().c_str(), 1);
    return {};
  }
};

// These three strings are the only values keep() and expect_clean_log() search for. A credential
// added to a test must also go into both lists, or a leak of it goes unnoticed.
const std::string kRefreshToken = "Atzr|IwEBIgood-refresh-token-for-the-north-america-store";
const std::string kRefusedToken = "Atzr|IwEBIrevoked-refresh-token-of-the-europe-store";
const std::string kClientSecret = "amzn1.oa2-cs.v1.stand-in-client-secret-value";

const std::string kSettlement =
    "settlement-id\tsettlement-start-date\tsettlement-end-date\tdeposit-date\ttotal-amount\tcurrency\ttransaction-type\t"
    "order-id\tamount-type\tamount-description\tamount\tposted-date\tsku\tquantity-purchased\n"
    "77001\t2036-04-05 00:00:00 UTC\t2036-04-19 00:00:00 UTC\t2036-04-21 00:00:00 UTC\t16.50\tUSD\t\t\t\t\t\t\t\t\n"
    "77001\t\t\t\t\t\tOrder\t114-1\tItemPrice\tPrincipal\t20.00\t2036-04-06\tNO-SUCH-SKU\t1\n"
    "77001\t\t\t\t\t\tOrder\t114-1\tItemFees\tCommission\t-3.00\t2036-04-06\tNO-SUCH-SKU\t\n"
    "77001\t\t\t\t\t\tOrder\t114-1\tItemFees\tFBAPerUnitFulfillmentFee\t-0.50\t2036-04-06\tNO-SUCH-SKU\t\n";

// The directory under stand_in_dir() is removed only in TearDownTestSuite. A file written by one
// test, such as reports/77001.txt, is still there in every later test unless that test removes it.
class AmazonFetch : public ServiceSuite<StandInService> {
 protected:
  // Looks the store up by shopName in the caller's connection list. With no match it records a
  // failure and returns an empty string, which connect() then sends as the shopId.
  std::string shop_id(const SignedIn& admin, const std::string& name) {
    auto list = client().get("finance/amazon/connections", admin.auth());
    EXPECT_EQ(list.status, 200) << list.body;
    for (const auto& s : list.json["data"])
      if (s["shopName"] == name) return s["shopId"];
    ADD_FAILURE() << "no store " << name << " in " << list.body;
    return "";
  }
  // Region, marketplace, client id and secret are fixed. Only the store and refresh token vary
  // between callers. The raw reply is returned, so each caller checks for 201 itself.
  Reply connect(const SignedIn& admin, const std::string& store, const std::string& refresh_token) {
    return client().post("finance/amazon/connections",
                         {{"shopId", shop_id(admin, store)},
                          {"region", "stand-in"},
                          {"marketplaceIds", {"ATVPDKIKX0DER"}},
                          {"clientId", "amzn1.application-oa2-client.standin"},
                          {"clientSecret", kClientSecret},
                          {"refreshToken", refresh_token}},
                         admin.auth());
  }
  // The base teardown runs before the directory is removed. The error_code overload reports a
  // failed removal through ec, which is ignored, instead of throwing.
  static void TearDownTestSuite() {
    ServiceSuite<StandInService>::TearDownTestSuite();
    std::error_code ec;
    std::filesystem::remove_all(stand_in_dir(), ec);
  }
  // Every answer the page gets, and the log, are looked through for the credentials it sent.
  Reply keep(Reply r) {
    // Each reply body is searched for all three credentials. The reply is returned unchanged, so a
    // call can be wrapped in keep() inline.
    for (const auto& secret : {kRefreshToken, kRefusedToken, kClientSecret})
      EXPECT_EQ(r.body.find(secret), std::string::npos) << r.body;
    return r;
  }
  // Called as the last step of a test, so it covers every request that test made. Each leaked
  // credential gives its own failure.
  void expect_clean_log() {
    for (const auto& leak : secrets_in_log(service().log_text(), {kRefreshToken, kRefusedToken, kClientSecret}))
      ADD_FAILURE() << "the service log shows " << leak;
  }
};

// Four files set the scene before the store is connected: the settlement report and three empty
// marker files. The throttle-once and expire-once markers are expected to be gone after the first
// fetch.
TEST_F(AmazonFetch, ANewSettlementIsFetchedAfterAThrottleAndImportedOnce) {
  auto admin = demo_admin();
  // The file name matches the settlement-id column, 77001, which the batch check below reads back.
  write(stand_in_dir() / "reports" / "77001.txt", kSettlement);
  write(stand_in_dir() / "gzip", "");
  write(stand_in_dir() / "throttle-once", "");
  write(stand_in_dir() / "expire-once", "");
  auto created = keep(connect(admin, "Tovrel Home 北美店", kRefreshToken));
  ASSERT_EQ(created.status, 201) << created.body;
  // The credentials come back only as "set", never as their values. This is also what keep()
  // enforces.
  EXPECT_EQ(created.json["refreshToken"], "set");
  EXPECT_EQ(created.json["clientSecret"], "set");
  const std::string id = created.json["id"];

  // The timing uses steady_clock, so a change of the wall clock during the fetch cannot shorten or
  // lengthen the measured wait.
  const auto started = std::chrono::steady_clock::now();
  auto first = keep(client().post("finance/amazon/connections/" + id + "/fetch", json::object(), admin.auth()));
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.json["imported"], 1) << first.body;
  EXPECT_EQ(first.json["error"], "") << first.body;
  // The 429 said to come back in a second; the fetch did, instead of failing or hammering.
  EXPECT_GE(waited, std::chrono::milliseconds(1000));
  // The service deletes a marker once it has served that condition. Both files being absent shows
  // the throttle and the expiry each happened during this fetch.
  EXPECT_FALSE(std::filesystem::exists(stand_in_dir() / "throttle-once"));
  EXPECT_FALSE(std::filesystem::exists(stand_in_dir() / "expire-once")) << "the expired address was asked for again";
  // One settlement report gives one migration batch.
  ASSERT_EQ(first.json["batches"].size(), 1u);

  // The batch is the migration's own: committed under the store, with every line in, so undo works as for a file.
  auto batch = client().get("finance/migration/batches/" + url_encode(first.json["batches"][0]), admin.auth());
  ASSERT_EQ(batch.status, 200) << batch.body;
  EXPECT_EQ(batch.json["status"], "committed");
  EXPECT_EQ(batch.json["sourceAccount"], "Tovrel Home 北美店");
  // The 4 is the four data lines of kSettlement, including the line that holds only totals.
  EXPECT_EQ(batch.json["summary"]["inserted"], 4) << batch.body;
  ASSERT_EQ(batch.json["settlements"].size(), 1u);
  EXPECT_EQ(batch.json["settlements"][0]["settlementId"], "77001");
  // The total comes back as the string "16.50" from the total-amount column, kept with its two
  // decimals.
  EXPECT_EQ(batch.json["settlements"][0]["total"], "16.50");

  // The report file is still in place, so Amazon's side offers the same settlement again. It must
  // count as already imported, yet the fetch is still stamped in lastFetchAt.
  auto second = keep(client().post("finance/amazon/connections/" + id + "/fetch", json::object(), admin.auth()));
  ASSERT_EQ(second.status, 200) << second.body;
  EXPECT_EQ(second.json["imported"], 0) << second.body;
  EXPECT_TRUE(second.json["batches"].empty()) << second.body;
  EXPECT_NE(second.json["connection"]["lastFetchAt"], nullptr);
  // The listing is requested only so keep() can scan its body for credentials.
  keep(client().get("finance/amazon/connections", admin.auth()));
  expect_clean_log();
}

TEST_F(AmazonFetch, ARefusedRefreshTokenMarksTheConnectionAndStopsItsSchedule) {
  auto admin = demo_admin();
  // Tokens listed one per line in this file are the ones the refresh is refused for.
  write(stand_in_dir() / "refused-tokens", kRefusedToken + "\n");
  auto created = keep(connect(admin, "Tovrel Home 欧洲店", kRefusedToken));
  ASSERT_EQ(created.status, 201) << created.body;
  // The schedule starts switched on, so its being off after the fetch can only come from the
  // refusal.
  EXPECT_TRUE(created.json["scheduleOn"].get<bool>());
  const std::string id = created.json["id"];

  // A refused token still gives status 200. The failure is reported in the connection's fields,
  // not as an error status.
  auto fetched = keep(client().post("finance/amazon/connections/" + id + "/fetch", json::object(), admin.auth()));
  ASSERT_EQ(fetched.status, 200) << fetched.body;
  EXPECT_EQ(fetched.json["imported"], 0);
  const auto& c = fetched.json["connection"];
  EXPECT_TRUE(c["needsReauth"].get<bool>()) << fetched.body;
  EXPECT_FALSE(c["scheduleOn"].get<bool>()) << fetched.body;
  // This request sends no Accept-Language, and the message is checked in Chinese. The English
  // request below reads the same stored problem.
  EXPECT_NE(c["lastError"].get<std::string>().find("重新授权"), std::string::npos) << fetched.body;
  // The schedule writes with no caller to take a language from: the stored problem is said in the reader's.
  auto english = keep(client().get("finance/amazon/connections", admin.auth(), {{"Accept-Language", "en-US"}}));
  ASSERT_EQ(english.status, 200) << english.body;
  // Only the store connected above is checked. Every other store in the list is passed over.
  for (const auto& s : english.json["data"]) {
    if (s["shopName"] == "Tovrel Home 欧洲店") {
      EXPECT_NE(s["connection"]["lastError"].get<std::string>().find("re-authorising"), std::string::npos) << english.body;
    }
  }

  // A new authorisation (only the token sent: the rest stays as stored) lets the schedule run again.
  auto mended = keep(client().put("finance/amazon/connections/" + id, {{"refreshToken", kRefreshToken + "-eu"}}, admin.auth()));
  ASSERT_EQ(mended.status, 200) << mended.body;
  // A new token clears all three marks the refusal set.
  EXPECT_FALSE(mended.json["needsReauth"].get<bool>());
  EXPECT_TRUE(mended.json["scheduleOn"].get<bool>());
  EXPECT_EQ(mended.json["lastError"], "");
  expect_clean_log();
}

// Amazon's own inventory report, which names neither its day nor its marketplace.
const std::string kInventory =
    "sku\tfnsku\tasin\tproduct-name\tcondition\tyour-price\tafn-listing-exists\tafn-warehouse-quantity\tafn-fulfillable-quantity\t"
    "afn-unsellable-quantity\tafn-reserved-quantity\tafn-total-quantity\tafn-inbound-working-quantity\tafn-inbound-shipped-quantity\t"
    "afn-inbound-receiving-quantity\n"
    "STAND-IN-TENT\tX00TENT\tB0TENT0001\tTent\tNew\t89.99\tYes\t42\t37\t0\t2\t42\t0\t10\t3\n";
// Tab-separated coupon report with one coupon row. It is imported as the one amazon_coupons row
// expected below.
const std::string kCoupons =
    "Coupon ID\tCoupon Name\tMarketplace\tDiscount Type\tDiscount Amount\tCurrency\tStart Date\tEnd Date\tBudget\tBudget Spent\t"
    "ASIN\tSKU\n"
    "CPN-STAND-IN-1\tTent 5 off\tATVPDKIKX0DER\tAmount off\t5.00\tUSD\t2036-05-01\t2036-05-31\t500.00\t120.00\tB0TENT0001\tSTAND-IN-TENT\n";

TEST_F(AmazonFetch, InventoryAndCouponReportsAreRequestedPerStoreAndImportedOnce) {
  auto admin = demo_admin();
  // This test reads the text forms of the reports, so any JSON forms left from other tests are
  // removed next. std::filesystem::remove returns false for a missing file rather than throwing.
  write(stand_in_dir() / "inventory.txt", kInventory);
  write(stand_in_dir() / "coupons.txt", kCoupons);
  for (const char* file : {"coupons.json", "promotions.json", "promotions.txt"})  // no promotions: Amazon cancels the report
    std::filesystem::remove(stand_in_dir() / file);
  // Two marketplaces, so two inventory reports are asked for against this one store.
  auto created = client().post("finance/amazon/connections",
                               {{"shopId", shop_id(admin, "Tovrel Outdoor 北美店")},
                                {"region", "stand-in"},
                                {"marketplaceIds", {"ATVPDKIKX0DER", "A2EUQ1WTGCTBG2"}},
                                {"clientId", "amzn1.application-oa2-client.standin"},
                                {"clientSecret", kClientSecret},
                                {"refreshToken", kRefreshToken}},
                               admin.auth());
  ASSERT_EQ(created.status, 201) << created.body;
  const std::string id = created.json["id"];

  // One inventory report per marketplace and one coupon report; each is still being made when first asked about.
  auto first = keep(client().post("finance/amazon/connections/" + id + "/fetch", json::object(), admin.auth()));
  ASSERT_EQ(first.status, 200) << first.body;
  // 3 = two inventory reports, one per marketplace, plus one coupon report. pending 0 means the
  // fetch waited out reports not ready when first asked about instead of leaving them for later.
  EXPECT_EQ(first.json["imported"], 3) << first.body;
  EXPECT_EQ(first.json["pending"], 0) << first.body;
  EXPECT_EQ(first.json["error"], "") << first.body;
  // Inserted rows are summed per dataset over all batches. The two inventory batches together must
  // give 2, one tent row per marketplace.
  std::map<std::string, int> inserted;
  for (const auto& b : first.json["batches"]) {
    auto batch = client().get("finance/migration/batches/" + url_encode(b), admin.auth());
    ASSERT_EQ(batch.status, 200) << batch.body;
    EXPECT_EQ(batch.json["status"], "committed") << batch.body;
    EXPECT_EQ(batch.json["sourceAccount"], "Tovrel Outdoor 北美店");
    inserted[batch.json["dataset"]] += batch.json["summary"]["inserted"].get<int>();
  }
  EXPECT_EQ(inserted, (std::map<std::string, int>{{"amazon_fba_inventory", 2}, {"amazon_coupons", 1}}));

  // The store's stock as the inventory data set keeps it: one row per marketplace asked for.
  auto stock = client().get("finance/migration/export/amazon_fba_inventory?format=csv", admin.auth());
  ASSERT_EQ(stock.status, 200) << stock.body;
  int tents = 0;
  // The loop steps from one occurrence of the SKU to the next until none is left.
  for (std::size_t at = stock.body.find("STAND-IN-TENT"); at != std::string::npos; at = stock.body.find("STAND-IN-TENT", at + 1)) {
    // Cuts out the whole line around the match. On the first line rfind gives npos, and npos + 1
    // wraps to 0, so the line starts at the beginning of the body. If the body lacks a final
    // newline, the length becomes huge and substr stops at the end.
    const std::string line = stock.body.substr(stock.body.rfind('\n', at) + 1, stock.body.find('\n', at) - stock.body.rfind('\n', at) - 1);
    // The report names no marketplace, so each row can only carry one because the service adds the
    // marketplace it asked for.
    EXPECT_TRUE(line.find("ATVPDKIKX0DER") != std::string::npos || line.find("A2EUQ1WTGCTBG2") != std::string::npos) << line;
    // 37 is the afn-fulfillable-quantity of the report row. The commas make it match a whole
    // field, not part of a longer number.
    EXPECT_NE(line.find(",37,"), std::string::npos) << line;
    ++tents;
  }
  EXPECT_EQ(tents, 2) << stock.body;

  // The same figures again are no news: nothing is imported twice.
  auto second = keep(client().post("finance/amazon/connections/" + id + "/fetch", json::object(), admin.auth()));
  ASSERT_EQ(second.status, 200) << second.body;
  EXPECT_EQ(second.json["imported"], 0) << second.body;
  EXPECT_EQ(second.json["skipped"], 3) << second.body;

  // Deleting gives 204. The connection then counts as absent both for fetching (404) and in the
  // store list (null).
  auto removed = client().del("finance/amazon/connections/" + id, admin.auth());
  EXPECT_EQ(removed.status, 204) << removed.body;
  EXPECT_EQ(client().post("finance/amazon/connections/" + id + "/fetch", json::object(), admin.auth()).status, 404);
  auto list = client().get("finance/amazon/connections", admin.auth());
  for (const auto& s : list.json["data"]) {
    if (s["shopName"] == "Tovrel Outdoor 北美店") {
      EXPECT_EQ(s["connection"], nullptr) << list.body;
    }
  }
  expect_clean_log();
}

// Amazon's own JSON documents of the two reports: times are UTC instants, money JSON numbers and
// the products a list under each activity. The store sells in Germany, where 23:30 UTC on 31 May is
// already 1 June; the share of the budget used has a third decimal, which a share does not keep.
const std::string kCouponsJson = R"json({
  "reportSpecification": {"reportType": "GET_COUPON_PERFORMANCE_REPORT", "marketplaceIds": ["A1PA6795UKMFR9"],
                          "reportOptions": {"couponStartDateFrom": "2036-05-01T00:00:00Z", "couponStartDateTo": "2036-06-30T00:00:00Z"}},
  "coupons": [{"couponId": "CPN-JSON-1", "merchantId": "A21MAFL4G6JTR3", "marketplaceId": "A1PA6795UKMFR9", "currencyCode": "EUR",
               "name": "Zelt 10 %", "startDateTime": "2036-05-31T23:30:00Z", "endDateTime": "2036-06-30T21:59:59Z",
               "customerSegment": "All (Default)", "discountType": "PERCENT_OFF_LIST_PRICE", "discountAmount": 10,
               "clips": 13, "redemptions": 2, "budget": 1000.00, "totalDiscount": 40.00, "budgetSpent": 42.29,
               "budgetRemaining": 957.71, "budgetPercentageUsed": 4.229, "sales": 62.10,
               "asins": [{"asin": "B0TENT0001"}, {"asin": "B0TENT0002"}]}]})json";
// One lightning deal with one included product. Its start instant lies well inside the same day in
// Germany, so its day is unchanged.
const std::string kPromotionsJson = R"json({
  "reportSpecification": {"reportType": "GET_PROMOTION_PERFORMANCE_REPORT", "marketplaceIds": ["A1PA6795UKMFR9"],
                          "reportOptions": {"promotionStartDateFrom": "2036-05-01T00:00:00Z", "promotionStartDateTo": "2036-06-30T00:00:00Z"}},
  "promotions": [{"promotionId": "16913551269", "promotionName": "Blitzangebot Zelt", "merchantId": "A21MAFL4G6JTR3",
                  "unitsSold": 121, "revenue": 32917.01, "revenueCurrencyCode": "EUR",
                  "startDateTime": "2036-06-02T08:00:00Z", "endDateTime": "2036-06-02T20:00:00Z", "type": "LIGHTNING_DEAL",
                  "status": "APPROVED", "creationChannel": "SELF-SERVICE", "marketplaceId": "A1PA6795UKMFR9", "glanceViews": 41084,
                  "createdDateTime": "2036-05-18T13:24:39Z", "lastUpdatedDateTime": "2036-06-03T13:24:39Z",
                  "includedProducts": [{"asin": "B0TENT0001", "productName": "Zelt", "productUnitsSold": 121,
                                        "productRevenue": 32917.01, "productRevenueCurrencyCode": "EUR"}]}]})json";

// Works on a different store from AmazonFetch's tests and connects it afresh in each test.
// TearDown removes that connection again, so the next test starts with the store unconnected.
class AmazonJsonReports : public AmazonFetch {
 protected:
  // Only the two performance reports have data, in the files given; inventory and settlements have none new.
  std::string connect_kitchen(const SignedIn& admin, const std::string& coupons, const std::string& promotions) {
    for (const char* file : {"inventory.txt", "coupons.txt", "promotions.txt", "coupons.json", "promotions.json"})
      std::filesystem::remove(stand_in_dir() / file);
    if (!coupons.empty()) write(stand_in_dir() / "coupons.json", coupons);
    if (!promotions.empty()) write(stand_in_dir() / "promotions.json", promotions);
    auto created = client().post("finance/amazon/connections",
                                 {{"shopId", shop_id(admin, "Tovrel Kitchen 欧洲店")},
                                  {"region", "stand-in"},
                                  {"marketplaceIds", {"A1PA6795UKMFR9"}},
                                  {"clientId", "amzn1.application-oa2-client.standin"},
                                  {"clientSecret", kClientSecret},
                                  {"refreshToken", kRefreshToken}},
                                 admin.auth());
    EXPECT_EQ(created.status, 201) << created.body;
    return created.json.value("id", "");
  }
  // A search may match more than the id given, so the first record whose id field equals it
  // exactly is returned. "coupon" selects couponid and any other kind promotionid. No match gives
  // a null JSON value.
  json activity(const SignedIn& admin, const std::string& kind, const std::string& id) {
    auto list = client().post("finance/erp/rpt/performance/" + kind + "/list", {{"search", id}}, admin.auth());
    EXPECT_EQ(list.status, 200) << list.body;
    for (const auto& r : list.json["records"])
      if (r.value(kind == "coupon" ? "couponid" : "promotionid", "") == id) return r;
    return nullptr;
  }
  // The listing is read per test, and only the store's connection is deleted, if it has one.
  void TearDown() override {
    auto admin = demo_admin();
    auto list = client().get("finance/amazon/connections", admin.auth());
    for (const auto& s : list.json["data"])
      if (s["shopName"] == "Tovrel Kitchen 欧洲店" && !s["connection"].is_null())
        client().del("finance/amazon/connections/" + s["connection"]["id"].get<std::string>(), admin.auth());
  }
};

TEST_F(AmazonJsonReports, CouponAndPromotionReportsInAmazonsJsonAreImportedWithTheirFigures) {
  auto admin = demo_admin();
  const std::string id = connect_kitchen(admin, kCouponsJson, kPromotionsJson);
  ASSERT_FALSE(id.empty());
  auto fetched = keep(client().post("finance/amazon/connections/" + id + "/fetch", json::object(), admin.auth()));
  ASSERT_EQ(fetched.status, 200) << fetched.body;
  EXPECT_EQ(fetched.json["error"], "") << fetched.body;
  // 2 = the coupon document and the promotion document, each one batch.
  EXPECT_EQ(fetched.json["imported"], 2) << fetched.body;

  auto coupon = activity(admin, "coupon", "CPN-JSON-1");
  ASSERT_FALSE(coupon.is_null()) << "the coupon was not imported";
  EXPECT_EQ(coupon["sellerAccount"], "Tovrel Kitchen 欧洲店");
  EXPECT_EQ(coupon["currency"], "EUR");
  EXPECT_EQ(coupon["discount_type"], "PERCENT_OFF_LIST_PRICE");
  // The JSON number 10 comes back as "10.00", and the other money fields likewise as strings with
  // two decimals.
  EXPECT_EQ(coupon["discount_amount"], "10.00");
  EXPECT_EQ(coupon["budget"], "1000.00");
  EXPECT_EQ(coupon["budget_spend"], "42.29");
  EXPECT_EQ(coupon["budget_remaining"], "957.71");
  EXPECT_EQ(coupon["total_discount"], "40.00");
  EXPECT_EQ(coupon["sales"], "62.10");
  // Counts stay integers, unlike the money fields.
  EXPECT_EQ(coupon["clips"], 13);
  EXPECT_EQ(coupon["redemptions"], 2);
  // The days are Germany's: the coupon started on 1 June there.
  EXPECT_EQ(coupon["start_date_time"], "2036-06-01");
  // The end instant, 21:59:59 UTC, falls just before midnight in Germany's summer time, so its day
  // does not move on as the start's did.
  EXPECT_EQ(coupon["end_date_time"], "2036-06-30");
  // The products are kept in the document's order, so index 1 is the second ASIN listed.
  ASSERT_EQ(coupon["asindetail"].size(), 2u) << coupon.dump();
  EXPECT_EQ(coupon["asindetail"][1]["asin"], "B0TENT0002");

  // The path uses the plural "promotions". activity() therefore matches on promotionid.
  auto promotion = activity(admin, "promotions", "16913551269");
  ASSERT_FALSE(promotion.is_null()) << "the promotion was not imported";
  EXPECT_EQ(promotion["type"], "LIGHTNING_DEAL");
  EXPECT_EQ(promotion["status"], "APPROVED");
  EXPECT_EQ(promotion["currency"], "EUR");
  EXPECT_EQ(promotion["revenue"], "32917.01");
  EXPECT_EQ(promotion["units_sold"], 121);
  EXPECT_EQ(promotion["glance_views"], 41084);
  EXPECT_EQ(promotion["start_date_time"], "2036-06-02");
  ASSERT_EQ(promotion["asindetail"].size(), 1u) << promotion.dump();

  // The batch keeps Amazon's document as it came, under its own kind of name.
  for (const auto& b : fetched.json["batches"]) {
    auto batch = client().get("finance/migration/batches/" + url_encode(b), admin.auth());
    ASSERT_EQ(batch.status, 200) << batch.body;
    EXPECT_EQ(batch.json["status"], "committed") << batch.body;
    EXPECT_TRUE(batch.json["fileName"].get<std::string>().ends_with(".json")) << batch.body;
  }
  auto again = keep(client().post("finance/amazon/connections/" + id + "/fetch", json::object(), admin.auth()));
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(again.json["imported"], 0) << again.body;
  // 2 = the same two documents, now recognised as already imported.
  EXPECT_EQ(again.json["skipped"], 2) << again.body;
}

TEST_F(AmazonJsonReports, AMalformedJsonReportIsNamedOnTheConnectionAndImportsNothing) {
  auto admin = demo_admin();
  // Cutting the text just before "clips" leaves a JSON document that stops mid-object.
  std::string broken = kCouponsJson.substr(0, kCouponsJson.find("\"clips\""));
  // "CPN-JSON-1" is exactly 10 characters long, so the whole id is replaced. The new id cannot
  // match the coupon the previous test imported.
  broken.replace(broken.find("CPN-JSON-1"), 10, "CPN-JSON-BROKEN");
  // The empty promotions argument leaves no promotions file, so the coupon document is the only
  // report offered.
  const std::string id = connect_kitchen(admin, broken, "");
  ASSERT_FALSE(id.empty());
  // en-US makes the stored error come back in English, which the checks below expect.
  auto fetched = keep(client().post("finance/amazon/connections/" + id + "/fetch", json::object(), admin.auth(),
                                    {{"Accept-Language", "en-US"}}));
  ASSERT_EQ(fetched.status, 200) << fetched.body;
  EXPECT_EQ(fetched.json["imported"], 0) << fetched.body;
  EXPECT_TRUE(fetched.json["batches"].empty()) << fetched.body;
  const std::string error = fetched.json["connection"]["lastError"];
  // The message names the failed report and the byte where parsing stopped.
  EXPECT_NE(error.find("Report coupons-"), std::string::npos) << error;
  EXPECT_NE(error.find("JSON document cannot be parsed at byte"), std::string::npos) << error;
  // The broken document imported no coupon, not even the rows before the cut.
  EXPECT_TRUE(activity(admin, "coupon", "CPN-JSON-BROKEN").is_null());
}

TEST_F(AmazonFetch, ConnectionsAreOnlyTheCallersOrganisations) {
  // Connections made under the demo admin must not appear in another organisation's list.
  auto other = second_admin();
  auto list = keep(client().get("finance/amazon/connections", other.auth()));
  ASSERT_EQ(list.status, 200) << list.body;
  for (const auto& s : list.json["data"]) EXPECT_EQ(s["connection"], nullptr) << list.body;
  // A connection outside the caller's organisation gets the same 404 as the deleted one in the
  // inventory test.
  auto fetched = client().post("finance/amazon/connections/1/fetch", json::object(), other.auth());
  EXPECT_EQ(fetched.status, 404) << fetched.body;
}

}  // namespace
}  // namespace tovrel::testing

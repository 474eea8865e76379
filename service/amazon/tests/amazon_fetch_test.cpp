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

const std::filesystem::path& stand_in_dir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("tovrel-amazon-stand-in-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d / "reports");
    return d;
  }();
  return dir;
}

void write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct StandInService {
  static ServiceOptions get() {
    ::setenv("TOVREL_AMAZON_STAND_IN", stand_in_dir().c_str(), 1);
    return {};
  }
};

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

class AmazonFetch : public ServiceSuite<StandInService> {
 protected:
  std::string shop_id(const SignedIn& admin, const std::string& name) {
    auto list = client().get("finance/amazon/connections", admin.auth());
    EXPECT_EQ(list.status, 200) << list.body;
    for (const auto& s : list.json["data"])
      if (s["shopName"] == name) return s["shopId"];
    ADD_FAILURE() << "no store " << name << " in " << list.body;
    return "";
  }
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
  static void TearDownTestSuite() {
    ServiceSuite<StandInService>::TearDownTestSuite();
    std::error_code ec;
    std::filesystem::remove_all(stand_in_dir(), ec);
  }
  // Every answer the page gets, and the log, are looked through for the credentials it sent.
  Reply keep(Reply r) {
    for (const auto& secret : {kRefreshToken, kRefusedToken, kClientSecret})
      EXPECT_EQ(r.body.find(secret), std::string::npos) << r.body;
    return r;
  }
  void expect_clean_log() {
    for (const auto& leak : secrets_in_log(service().log_text(), {kRefreshToken, kRefusedToken, kClientSecret}))
      ADD_FAILURE() << "the service log shows " << leak;
  }
};

TEST_F(AmazonFetch, ANewSettlementIsFetchedAfterAThrottleAndImportedOnce) {
  auto admin = demo_admin();
  write(stand_in_dir() / "reports" / "77001.txt", kSettlement);
  write(stand_in_dir() / "gzip", "");
  write(stand_in_dir() / "throttle-once", "");
  write(stand_in_dir() / "expire-once", "");
  auto created = keep(connect(admin, "Tovrel Home 北美店", kRefreshToken));
  ASSERT_EQ(created.status, 201) << created.body;
  EXPECT_EQ(created.json["refreshToken"], "set");
  EXPECT_EQ(created.json["clientSecret"], "set");
  const std::string id = created.json["id"];

  const auto started = std::chrono::steady_clock::now();
  auto first = keep(client().post("finance/amazon/connections/" + id + "/fetch", json::object(), admin.auth()));
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.json["imported"], 1) << first.body;
  EXPECT_EQ(first.json["error"], "") << first.body;
  // The 429 said to come back in a second; the fetch did, instead of failing or hammering.
  EXPECT_GE(waited, std::chrono::milliseconds(1000));
  EXPECT_FALSE(std::filesystem::exists(stand_in_dir() / "throttle-once"));
  EXPECT_FALSE(std::filesystem::exists(stand_in_dir() / "expire-once")) << "the expired address was asked for again";
  ASSERT_EQ(first.json["batches"].size(), 1u);

  // The batch is the migration's own: committed under the store, with every line in, so undo works as for a file.
  auto batch = client().get("finance/migration/batches/" + url_encode(first.json["batches"][0]), admin.auth());
  ASSERT_EQ(batch.status, 200) << batch.body;
  EXPECT_EQ(batch.json["status"], "committed");
  EXPECT_EQ(batch.json["sourceAccount"], "Tovrel Home 北美店");
  EXPECT_EQ(batch.json["summary"]["inserted"], 4) << batch.body;
  ASSERT_EQ(batch.json["settlements"].size(), 1u);
  EXPECT_EQ(batch.json["settlements"][0]["settlementId"], "77001");
  EXPECT_EQ(batch.json["settlements"][0]["total"], "16.50");

  auto second = keep(client().post("finance/amazon/connections/" + id + "/fetch", json::object(), admin.auth()));
  ASSERT_EQ(second.status, 200) << second.body;
  EXPECT_EQ(second.json["imported"], 0) << second.body;
  EXPECT_TRUE(second.json["batches"].empty()) << second.body;
  EXPECT_NE(second.json["connection"]["lastFetchAt"], nullptr);
  keep(client().get("finance/amazon/connections", admin.auth()));
  expect_clean_log();
}

TEST_F(AmazonFetch, ARefusedRefreshTokenMarksTheConnectionAndStopsItsSchedule) {
  auto admin = demo_admin();
  write(stand_in_dir() / "refused-tokens", kRefusedToken + "\n");
  auto created = keep(connect(admin, "Tovrel Home 欧洲店", kRefusedToken));
  ASSERT_EQ(created.status, 201) << created.body;
  EXPECT_TRUE(created.json["scheduleOn"].get<bool>());
  const std::string id = created.json["id"];

  auto fetched = keep(client().post("finance/amazon/connections/" + id + "/fetch", json::object(), admin.auth()));
  ASSERT_EQ(fetched.status, 200) << fetched.body;
  EXPECT_EQ(fetched.json["imported"], 0);
  const auto& c = fetched.json["connection"];
  EXPECT_TRUE(c["needsReauth"].get<bool>()) << fetched.body;
  EXPECT_FALSE(c["scheduleOn"].get<bool>()) << fetched.body;
  EXPECT_NE(c["lastError"].get<std::string>().find("重新授权"), std::string::npos) << fetched.body;
  // The schedule writes with no caller to take a language from: the stored problem is said in the reader's.
  auto english = keep(client().get("finance/amazon/connections", admin.auth(), {{"Accept-Language", "en-US"}}));
  ASSERT_EQ(english.status, 200) << english.body;
  for (const auto& s : english.json["data"]) {
    if (s["shopName"] == "Tovrel Home 欧洲店") {
      EXPECT_NE(s["connection"]["lastError"].get<std::string>().find("re-authorising"), std::string::npos) << english.body;
    }
  }

  // A new authorisation (only the token sent: the rest stays as stored) lets the schedule run again.
  auto mended = keep(client().put("finance/amazon/connections/" + id, {{"refreshToken", kRefreshToken + "-eu"}}, admin.auth()));
  ASSERT_EQ(mended.status, 200) << mended.body;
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
const std::string kCoupons =
    "Coupon ID\tCoupon Name\tMarketplace\tDiscount Type\tDiscount Amount\tCurrency\tStart Date\tEnd Date\tBudget\tBudget Spent\t"
    "ASIN\tSKU\n"
    "CPN-STAND-IN-1\tTent 5 off\tATVPDKIKX0DER\tAmount off\t5.00\tUSD\t2036-05-01\t2036-05-31\t500.00\t120.00\tB0TENT0001\tSTAND-IN-TENT\n";

TEST_F(AmazonFetch, InventoryAndCouponReportsAreRequestedPerStoreAndImportedOnce) {
  auto admin = demo_admin();
  write(stand_in_dir() / "inventory.txt", kInventory);
  write(stand_in_dir() / "coupons.txt", kCoupons);
  std::filesystem::remove(stand_in_dir() / "promotions.txt");  // no promotions: Amazon cancels the report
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
  EXPECT_EQ(first.json["imported"], 3) << first.body;
  EXPECT_EQ(first.json["pending"], 0) << first.body;
  EXPECT_EQ(first.json["error"], "") << first.body;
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
  for (std::size_t at = stock.body.find("STAND-IN-TENT"); at != std::string::npos; at = stock.body.find("STAND-IN-TENT", at + 1)) {
    const std::string line = stock.body.substr(stock.body.rfind('\n', at) + 1, stock.body.find('\n', at) - stock.body.rfind('\n', at) - 1);
    EXPECT_TRUE(line.find("ATVPDKIKX0DER") != std::string::npos || line.find("A2EUQ1WTGCTBG2") != std::string::npos) << line;
    EXPECT_NE(line.find(",37,"), std::string::npos) << line;
    ++tents;
  }
  EXPECT_EQ(tents, 2) << stock.body;

  // The same figures again are no news: nothing is imported twice.
  auto second = keep(client().post("finance/amazon/connections/" + id + "/fetch", json::object(), admin.auth()));
  ASSERT_EQ(second.status, 200) << second.body;
  EXPECT_EQ(second.json["imported"], 0) << second.body;
  EXPECT_EQ(second.json["skipped"], 3) << second.body;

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

TEST_F(AmazonFetch, ConnectionsAreOnlyTheCallersOrganisations) {
  auto other = second_admin();
  auto list = keep(client().get("finance/amazon/connections", other.auth()));
  ASSERT_EQ(list.status, 200) << list.body;
  for (const auto& s : list.json["data"]) EXPECT_EQ(s["connection"], nullptr) << list.body;
  auto fetched = client().post("finance/amazon/connections/1/fetch", json::object(), other.auth());
  EXPECT_EQ(fetched.status, 404) << fetched.body;
}

}  // namespace
}  // namespace tovrel::testing

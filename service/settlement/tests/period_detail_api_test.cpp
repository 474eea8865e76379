// The period detail against the real service, over a small fixture of the second company (March
// 2023; posted dates without a time are midnight UTC, which is the afternoon before in Los Angeles):
//
//   S-PD-1  云帆美国店 on Amazon.com, USD: 03-02 YF-MUG-US principal 100.00 and commission -15.00,
//           03-03 YF-CUP-US principal 50.00, 03-05 advertising -20.00, and one line with no posted date
//   S-PD-2  云帆欧洲旧账号 on Amazon.de, EUR: 03-04 principal 40.00, FBA fee -5.00
//
// The demo company holds a USD line on 03-02 that must never show.
#include "tests/http/service_fixture.h"
#include "tests/support/migration_import.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// Each test posts to the period endpoint as the second company's admin, over one fixture imported
// by the first test of the run and shared by all later ones.
class PeriodDetailApi : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    seller = second_admin();
    // The seller is signed in before this early return, so every test has it even when the import
    // is skipped; prepared is static and so survives from one test to the next.
    if (prepared) return;
    ApiClient api = client();
    // The listings give the US seller SKUs their ASINs, the stores file adds the German store with
    // its currency, and the S-PD-1 reserve line of 1.00 has no posted date.
    const std::vector<ImportFile> files = {
        {"listings", "listings.csv",
         "源记录 ID,店铺,站点,平台 SKU,本地 SKU,ASIN,分类,负责人\n"
         "l1,云帆美国店,US,YF-MUG-US,YF-MUG,B0YFMUG001,杯具,周敏\n"
         "l2,云帆美国店,US,YF-CUP-US,YF-CUP,B0YFCUP001,杯具,林涛\n"},
        {"stores", "stores.csv", "源记录 ID,店铺名称,站点编码,站点名称,国家,币种\nst1,云帆欧洲旧账号,A1PA6795UKMFR9,德国站,DE,EUR\n"},
        settlement_report("s1.csv",
            "S-PD-1\t2023-03-01 00:00:00 UTC\t2023-03-14 00:00:00 UTC\t2023-03-16 08:00:00 UTC\t116.00\tUSD\t\t\t\t\t\t\t\t\t\n"
            "S-PD-1\t\t\t\t\t\tOrder\t111-1\tAmazon.com\tItemPrice\tPrincipal\t100.00\t2023-03-02\tYF-MUG-US\t2\n"
            "S-PD-1\t\t\t\t\t\tOrder\t111-1\tAmazon.com\tItemFees\tCommission\t-15.00\t2023-03-02\tYF-MUG-US\t\n"
            "S-PD-1\t\t\t\t\t\tOrder\t111-2\tAmazon.com\tItemPrice\tPrincipal\t50.00\t2023-03-03\tYF-CUP-US\t1\n"
            "S-PD-1\t\t\t\t\t\tServiceFee\t\t\tCost of Advertising\tTransactionTotalAmount\t-20.00\t2023-03-05\t\t\n"
            "S-PD-1\t\t\t\t\t\tOther\t\t\tother-transaction\tReserve\t1.00\t\t\t\n",
            "云帆美国店"),
        settlement_report("s2.csv",
            "S-PD-2\t01.03.2023 00:00:00 UTC\t14.03.2023 00:00:00 UTC\t16.03.2023 08:00:00 UTC\t35,00\tEUR\t\t\t\t\t\t\t\t\t\n"
            "S-PD-2\t\t\t\t\t\tOrder\t302-1\tAmazon.de\tItemPrice\tPrincipal\t40,00\t04.03.2023\tYF-X-DE\t1\n"
            "S-PD-2\t\t\t\t\t\tOrder\t302-1\tAmazon.de\tItemFees\tFBAPerUnitFulfillmentFee\t-5,00\t04.03.2023\tYF-X-DE\t\n",
            "云帆欧洲旧账号"),
    };
    // Any text returned by the import fails the setup here, before prepared is set, so the next
    // test tries the import again.
    ASSERT_EQ(import_files(api, seller.auth(), files), "");
    SignedIn demo = demo_admin();
    // This line falls on the same day and currency as the fixture's first lines but belongs to
    // another organisation, so a missing organisation filter would show up as order 111-9.
    const ImportFile demo_file = settlement_report("demo.csv",
        "S-PD-D1\t2023-03-01 00:00:00 UTC\t2023-03-14 00:00:00 UTC\t2023-03-16 08:00:00 UTC\t1000.00\tUSD\t\t\t\t\t\t\t\t\t\n"
        "S-PD-D1\t\t\t\t\t\tOrder\t111-9\tAmazon.com\tItemPrice\tPrincipal\t1000.00\t2023-03-02\tTX-DASH-US\t1\n",
        "Tovrel Home 北美店");
    ASSERT_EQ(import_files(api, demo.auth(), {demo_file}), "");
    prepared = true;
  }

  Reply period(json body) { return client().post("finance/erp/settlementSummarySkuMonth/period", body, seller.auth()); }
  // The keys in more overwrite or join the March UTC defaults; for example, utc({{"from",
  // "2023-04-01"}}) gives a from after to.
  static json utc(json more = json::object()) {
    json body = {{"from", "2023-03-01"}, {"to", "2023-03-31"}, {"dateBasis", "utc"}, {"timezone", "UTC"}};
    body.update(more);
    return body;
  }
  // Only the first marketplace in the tree is searched; if no shop there has that name, the result
  // is empty.
  std::string store_id() {
    Reply tree = client().get("marketplaces/tree", seller.auth());
    EXPECT_EQ(tree.status, 200) << tree.body;
    for (const auto& shop : tree.json[0]["shops"])
      if (shop["name"] == "云帆美国店") return shop["id"];
    return "";
  }

  SignedIn seller;
  static inline bool prepared = false;
};

// Keying by currency makes the comparison independent of the order of the summary entries.
json sums_by_currency(const json& summary) {
  json out = json::object();
  for (const auto& s : summary) out[s["currency"].get<std::string>()] = {s["net_amount"], s["credits"], s["debits"], s["line_count"]};
  return out;
}

TEST_F(PeriodDetailApi, SumsEachCurrencyApartAndListsTheOrganisationsOwnLinesOnly) {
  Reply r = period(utc());
  ASSERT_EQ(r.status, 200) << r.body;
  // USD: credits 100 + 50, debits 15 + 20, net 115.00 over four lines, the undated 1.00 taking no
  // part; EUR: 40 − 5 = 35.00.
  EXPECT_EQ(sums_by_currency(r.json["summary"]), json({{"EUR", {"35.00", "40.00", "5.00", 2}}, {"USD", {"115.00", "150.00", "35.00", 4}}}));
  EXPECT_EQ(r.json["total"], 6);
  // The undated line shows only in this count: the six records are the four dated USD lines and
  // the two EUR ones.
  EXPECT_EQ(r.json["unallocatedCount"], 1);
  EXPECT_EQ(r.json["period"]["timezone"], "UTC");
  ASSERT_EQ(r.json["records"].size(), 6u);
  const json& first = r.json["records"][0];
  EXPECT_EQ(first["posted_date"], "2023-03-02T00:00:00.000Z");
  EXPECT_EQ(first["order_id"], "111-1");
  EXPECT_EQ(first["asin"], "B0YFMUG001");
  EXPECT_EQ(first["currency"], "USD");
  for (const auto& line : r.json["records"]) EXPECT_NE(line["order_id"], "111-9") << "another organisation's line";
}

TEST_F(PeriodDetailApi, SiteDatesFollowEachMarketplacesOwnZone) {
  // 03-03 00:00 UTC is 03-02 in Los Angeles, and 03-02 00:00 UTC is 03-01 there.
  Reply r = period({{"from", "2023-03-02"}, {"to", "2023-03-02"}, {"dateBasis", "site"}});
  ASSERT_EQ(r.status, 200) << r.body;
  // Only the YF-CUP-US principal lands on 03-02 in Los Angeles; the German lines of 03-04 stay
  // outside.
  EXPECT_EQ(sums_by_currency(r.json["summary"]), json({{"USD", {"50.00", "50.00", "0.00", 1}}}));
  // The site basis reports no single zone here and gives each marketplace's own zone in
  // marketplacePeriods instead.
  EXPECT_EQ(r.json["period"]["timezone"], "");
  bool us_zone = false;
  for (const auto& m : r.json["period"]["marketplacePeriods"]) us_zone |= m["id"] == "ATVPDKIKX0DER" && m["zone"] == "America/Los_Angeles";
  EXPECT_TRUE(us_zone) << r.json["period"].dump();
}

TEST_F(PeriodDetailApi, StoreProductCurrencyAndTheLast24HoursNarrowTheLines) {
  const std::string shop = store_id();
  struct Case {
    json body;
    std::int64_t total;
  };
  // The 24-hour window, as of 03-03 12:00 UTC, keeps the 03-03 midnight cup line and leaves out
  // the 03-02 midnight lines just before it; a SKU matches the principal and commission of 111-1,
  // and an ASIN is matched through the listing.
  const Case cases[] = {
      {utc({{"shopId", shop}}), 4},
      {utc({{"shopId", "no-such-store"}}), 0},
      {utc({{"sku", "YF-MUG-US"}}), 2},
      {utc({{"asin", "B0YFCUP001"}}), 1},
      {utc({{"currency", "EUR"}}), 2},
      {utc({{"marketplace", "ATVPDKIKX0DER"}}), 4},
      {utc({{"range", "24h"}, {"asOf", "2023-03-03T12:00:00Z"}}), 1},
  };
  for (const auto& c : cases) {
    Reply r = period(c.body);
    ASSERT_EQ(r.status, 200) << c.body.dump() << r.body;
    EXPECT_EQ(r.json["total"], c.total) << c.body.dump();
  }
}

TEST_F(PeriodDetailApi, PagesOfTheLinesAndRefusals) {
  // Page 2 of size 4 holds records five and six, and the last of them is the 03-05 advertising
  // line, after the EUR lines of 03-04.
  Reply second = period(utc({{"page", 2}, {"pageSize", 4}}));
  ASSERT_EQ(second.status, 200) << second.body;
  EXPECT_EQ(second.json["total"], 6);
  ASSERT_EQ(second.json["records"].size(), 2u);
  EXPECT_EQ(second.json["records"][1]["posted_date"], "2023-03-05T00:00:00.000Z");

  // The three bodies are refused for an unknown zone, a from after to, and a date not written as
  // YYYY-MM-DD.
  for (const json& bad : {utc({{"timezone", "Mars/Olympus"}}), utc({{"from", "2023-04-01"}}), utc({{"to", "2023-3-1"}})})
    EXPECT_EQ(period(bad).status, 400) << bad.dump();
}

}  // namespace
}  // namespace tovrel::testing

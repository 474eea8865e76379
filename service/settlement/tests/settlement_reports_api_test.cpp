// The settlement reports against the real service. The fixture goes into the second company,
// whose books hold no settlements of their own, so every figure below is the fixture's alone;
// it is imported through the data migration as a seller would, in dollars and euros, with these
// day rates (yuan per unit):
//
//   USD: 2023-06-01 7.0   2023-06-10 7.2          EUR: 2023-06-01 8.0   2023-06-10 7.92
//   (so one euro is 8/7 dollars on 06-01 and exactly 1.10 dollars from 06-10)
//
//   US S-RP-US-1 (deposit 2023-06-12, total 12.01 USD):
//     Order  111-9   Principal 100.00, Tax 8.00, MarketplaceFacilitatorTax-Principal -8.00  on 06-01
//     Order  111-10  Principal 60.00                                                       on 06-05
//     other-transaction  Subscription Fee -39.99                                           on 06-02
//     Refund 111-9   Principal -100.00, Tax -8.00                                          on 06-10
//   DE S-RP-DE-1 (deposit 2023-06-12, total 39.50 EUR):
//     Order  302-9   Principal 50.00, Tax 9.50                                             on 06-01
//     Refund 302-9   Principal -20.00                                                      on 06-10
//
// Deferred in dollars: -100 - 8 - 39.99 - 20 × 1.10 = -169.99.
// Taxes in dollars: 8 - 8 - 8 + 9.50 × 8/7 (10.857… → 10.86) = 2.86.
#include "money.h"
#include "tests/http/service_fixture.h"
#include "tests/support/migration_import.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// Shared fixture for the second company: every test signs in as its admin, but the rates and both
// reports are imported only once per process.
class SettlementReportsApi : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    seller = second_admin();
    if (imported) return;
    // The German report writes dates as dd.mm.yyyy and decimals with a comma, so the importer has
    // to read both notations.
    const std::vector<ImportFile> files = {
        {"exchange_rates", "rates.csv",
         "源记录 ID,币种,日期,汇率\nr1,USD,2023-06-01,7\nr2,USD,2023-06-10,7.2\nr3,EUR,2023-06-01,8\nr4,EUR,2023-06-10,7.92\n"},
        settlement_report("us.csv",
            "S-RP-US-1\t2023-05-31 00:00:00 UTC\t2023-06-11 00:00:00 UTC\t2023-06-12 08:00:00 UTC\t12.01\tUSD\t\t\t\t\t\t\t\t\t\n"
            "S-RP-US-1\t\t\t\t\t\tOrder\t111-9\tAmazon.com\tItemPrice\tPrincipal\t100.00\t2023-06-01\tRP-MUG-US\t1\n"
            "S-RP-US-1\t\t\t\t\t\tOrder\t111-9\tAmazon.com\tItemPrice\tTax\t8.00\t2023-06-01\tRP-MUG-US\t\n"
            "S-RP-US-1\t\t\t\t\t\tOrder\t111-9\tAmazon.com\tItemWithheldTax\tMarketplaceFacilitatorTax-Principal\t-8.00\t2023-06-01\t"
            "RP-MUG-US\t\n"
            "S-RP-US-1\t\t\t\t\t\tOrder\t111-10\tAmazon.com\tItemPrice\tPrincipal\t60.00\t2023-06-05\tRP-LAMP-US\t1\n"
            "S-RP-US-1\t\t\t\t\t\tother-transaction\t\t\tother-transaction\tSubscription Fee\t-39.99\t2023-06-02\t\t\n"
            "S-RP-US-1\t\t\t\t\t\tRefund\t111-9\tAmazon.com\tItemPrice\tPrincipal\t-100.00\t2023-06-10\tRP-MUG-US\t\n"
            "S-RP-US-1\t\t\t\t\t\tRefund\t111-9\tAmazon.com\tItemPrice\tTax\t-8.00\t2023-06-10\tRP-MUG-US\t\n",
            "云帆美国店"),
        settlement_report("de.csv",
            "S-RP-DE-1\t31.05.2023 00:00:00 UTC\t11.06.2023 00:00:00 UTC\t12.06.2023 08:00:00 UTC\t39,50\tEUR\t\t\t\t\t\t\t\t\t\n"
            "S-RP-DE-1\t\t\t\t\t\tOrder\t302-9\tAmazon.de\tItemPrice\tPrincipal\t50,00\t01.06.2023\tRP-MUG-DE\t1\n"
            "S-RP-DE-1\t\t\t\t\t\tOrder\t302-9\tAmazon.de\tItemPrice\tTax\t9,50\t01.06.2023\tRP-MUG-DE\t\n"
            "S-RP-DE-1\t\t\t\t\t\tRefund\t302-9\tAmazon.de\tItemPrice\tPrincipal\t-20,00\t10.06.2023\tRP-MUG-DE\t\n",
            "云帆美国店"),
    };
    ApiClient api = client();
    ASSERT_EQ(import_files(api, seller.auth(), files), "");
    imported = true;
  }

  // Without a who argument the call is made as the second company's admin; passing another sign-in
  // queries that company's books instead.
  Reply post(const std::string& path, const json& body, const SignedIn* who = nullptr) {
    return client().post("finance/erp/" + path, body, (who ? *who : seller).auth());
  }

  SignedIn seller;
  static inline bool imported = false;
};

TEST_F(SettlementReportsApi, DeferredTransactionsAreRefundsAndOtherTransactionsInDollars) {
  struct Case {
    const char* name;
    json filter;
    int count;
    const char* total;
  };
  // Worked totals: refunds −100 − 8 − 20 × 1.10 = −130.00; the order 302-9 gives −22.00 because
  // only its refund is deferred, not the order; RP-MUG-US gives −100 − 8 = −108.00; search and
  // type are ANDed, so 111-9 has no other-transaction and yields 0.
  const std::vector<Case> cases = {
      {"every deferred type", json::object(), 4, "-169.99"},
      {"refunds, in both currencies", {{"transactionType", "Refund"}}, 3, "-130.00"},
      {"the page's name for the report's other-transaction", {{"transactionType", "OtherTransaction"}}, 1, "-39.99"},
      {"an order number", {{"search", "302-9"}}, 1, "-22.00"},
      {"a seller SKU", {{"search", "RP-MUG-US"}}, 2, "-108.00"},
      {"search and type together", {{"search", "111-9"}, {"transactionType", "OtherTransaction"}}, 0, "0.00"},
      {"a search with a LIKE wildcard matches only itself", {{"search", "%"}}, 0, "0.00"},
  };
  // Each filter is sent twice: to the paged list with page and limit added, and unpaged to the
  // summary.
  for (const auto& c : cases) {
    json list_body = c.filter;
    list_body["page"] = 1;
    list_body["limit"] = 20;
    auto list = post("deferred-transactions/list", list_body);
    ASSERT_EQ(list.status, 200) << c.name << ": " << list.body;
    EXPECT_EQ(list.json["total"], c.count) << c.name;
    // With 20 per page and at most four matches, one page holds every record, so the record count
    // equals the total.
    EXPECT_EQ(list.json["records"].size(), static_cast<std::size_t>(c.count)) << c.name;
    auto summary = post("deferred-transactions/summary", c.filter);
    ASSERT_EQ(summary.status, 200) << c.name << ": " << summary.body;
    EXPECT_EQ(summary.json["txCount"], c.count) << c.name;
    EXPECT_EQ(summary.json["totalAmount"], c.total) << c.name;
  }

  auto all = post("deferred-transactions/summary", json::object());
  std::map<std::string, std::pair<int, std::string>> by_type;
  // byType keys by the report's raw type, other-transaction, even though the filter spells it
  // OtherTransaction.
  for (const auto& t : all.json["byType"]) by_type[t["transactionType"]] = {t["cnt"].get<int>(), t["total"].get<std::string>()};
  EXPECT_EQ(by_type["Refund"], std::make_pair(3, std::string("-130.00")));
  EXPECT_EQ(by_type["other-transaction"], std::make_pair(1, std::string("-39.99")));

  // Newest first; the line keeps its own currency and the report's own fields.
  auto euros = post("deferred-transactions/list", {{"search", "302-9"}});
  ASSERT_EQ(euros.status, 200) << euros.body;
  const auto& line = euros.json["records"][0];
  EXPECT_EQ(line["postedDate"], "2023-06-10");
  EXPECT_EQ(line["transactionType"], "Refund");
  EXPECT_EQ(line["amazonOrderId"], "302-9");
  EXPECT_EQ(line["sku"], "RP-MUG-DE");
  EXPECT_EQ(line["marketplaceName"], "Amazon.de");
  // The line keeps its own −20.00 in euros; only the totals are converted.
  EXPECT_EQ(line["amount"], "-20.00");
  EXPECT_EQ(line["currency"], "EUR");
}

// Tax lines: 8, −8 (refund), −8 (facilitator tax) and 9.50 € at 8/7, which is 10.86, for a total
// of 2.86.
TEST_F(SettlementReportsApi, TaxReportGroupsTaxLinesByTheTax) {
  auto summary = post("tax-report/summary", json::object());
  ASSERT_EQ(summary.status, 200) << summary.body;
  EXPECT_EQ(summary.json["txCount"], 4);
  EXPECT_EQ(summary.json["totalAmount"], "2.86");
  std::map<std::string, std::pair<int, std::string>> by_type;
  for (const auto& t : summary.json["byType"]) by_type[t["transactionType"]] = {t["cnt"].get<int>(), t["total"].get<std::string>()};
  // The grouping is by amount description, so the refund's Tax and the order's Tax share one
  // group.
  EXPECT_EQ(by_type.size(), 2u) << summary.body;
  EXPECT_EQ(by_type["Tax"], std::make_pair(3, std::string("10.86"))) << "8 - 8 + 10.86, a refund's tax given back included";
  EXPECT_EQ(by_type["MarketplaceFacilitatorTax-Principal"], std::make_pair(1, std::string("-8.00")));

  struct Case {
    const char* name;
    json filter;
    int count;
  };
  // Order 111-9 holds three tax lines: Tax 8, facilitator tax −8 and the refund's Tax −8;
  // RP-LAMP-US has only a principal.
  for (const auto& c : std::vector<Case>{{"every tax line", json::object(), 4},
                                         {"one order's", {{"search", "111-9"}}, 3},
                                         {"a SKU with no tax of its own", {{"search", "RP-LAMP-US"}}, 0}}) {
    json body = c.filter;
    body["page"] = 1;
    body["limit"] = 20;
    auto list = post("tax-report/list", body);
    ASSERT_EQ(list.status, 200) << c.name << ": " << list.body;
    EXPECT_EQ(list.json["total"], c.count) << c.name;
    // Every line listed must be a tax line by its amount description.
    for (const auto& l : list.json["records"])
      EXPECT_NE(l["amountDescription"].get<std::string>().find("Tax"), std::string::npos) << c.name << ": " << l.dump();
  }
}

TEST_F(SettlementReportsApi, SettlementSummaryListsSettlementsAndMonthsInDollars) {
  auto list = post("settlement-summary/list", {{"page", 1}, {"limit", 20}});
  ASSERT_EQ(list.status, 200) << list.body;
  ASSERT_EQ(list.json["total"], 2) << list.body;
  std::map<std::string, json> by_id;
  for (const auto& s : list.json["records"]) by_id[s["amazonSettlementId"]] = s;
  const auto& de = by_id["S-RP-DE-1"];
  // The German report's dd.mm.yyyy period comes back in ISO form.
  EXPECT_EQ(de["periodStart"], "2023-05-31");
  EXPECT_EQ(de["periodEnd"], "2023-06-11");
  EXPECT_EQ(de["marketplaceName"], "Amazon.de");
  EXPECT_EQ(de["totalAmount"], "39.50");
  EXPECT_EQ(de["payoutAmount"], "39.50") << "deposited in 2023, so paid out";
  EXPECT_EQ(de["currency"], "EUR");
  // Unposted settlements carry the unposted label; after posting, the label changes to the posted
  // one checked below.
  EXPECT_EQ(de["status"], "未入账");
  EXPECT_EQ(by_id["S-RP-US-1"]["totalAmount"], "12.01");

  // Posted as a voucher, the settlement reads as booked.
  ASSERT_EQ(client().get("finance/accounting/periods/initByYear?year=2023", seller.auth()).status, 200);
  auto posted = post("settlement/post", {{"settlementId", "S-RP-US-1"}});
  ASSERT_EQ(posted.status, 200) << posted.body;
  // The search narrows the list to the settlement that was just posted.
  auto after = post("settlement-summary/list", {{"search", "S-RP-US-1"}});
  ASSERT_EQ(after.json["total"], 1) << after.body;
  EXPECT_EQ(after.json["records"][0]["status"], "已入账");

  struct Case {
    const char* search;
    int count;
  };
  // The search matches settlement ids and marketplace names by part, so "Amazon" finds both and
  // S-RP-FR finds neither.
  for (const auto& c : std::vector<Case>{{"S-RP-US", 1}, {"Amazon.de", 1}, {"Amazon", 2}, {"S-RP-FR", 0}}) {
    auto found = post("settlement-summary/list", {{"search", c.search}});
    ASSERT_EQ(found.status, 200) << c.search << ": " << found.body;
    EXPECT_EQ(found.json["total"], c.count) << c.search;
  }

  auto monthly = post("settlement-summary/monthly", json::object());
  ASSERT_EQ(monthly.status, 200) << monthly.body;
  std::map<std::string, json> months;
  // Rows are keyed by month and marketplace, so each marketplace gets its own row for June.
  for (const auto& m : monthly.json["records"]) months[m["month"].get<std::string>() + " " + m["marketplaceName"].get<std::string>()] = m;
  ASSERT_EQ(months.size(), 2u) << monthly.body;
  EXPECT_EQ(months["2023-06 Amazon.com"]["settlementCount"], 1);
  // The dollar settlement needs no conversion and keeps its 12.01.
  EXPECT_EQ(months["2023-06 Amazon.com"]["totalAmount"], "12.01");
  // The euros at the deposit day's rates (06-10's, the latest before 06-12): 39.50 × 1.10.
  EXPECT_EQ(months["2023-06 Amazon.de"]["totalAmount"], "43.45");
  EXPECT_EQ(months["2023-06 Amazon.de"]["payoutAmount"], "43.45");
  // The row id joins month and marketplace with a hyphen.
  EXPECT_EQ(months["2023-06 Amazon.de"]["id"], "2023-06-Amazon.de");
}

// Shipments belong to the demo company alone; every call here except the last group passes the
// demo sign-in.
TEST_F(SettlementReportsApi, ShipmentsComeFromTheDemoStepAndStayWithTheirCompany) {
  auto demo = demo_admin();
  auto list = post("ship-settlement/list", {{"page", 1}, {"limit", 20}}, &demo);
  ASSERT_EQ(list.status, 200) << list.body;
  EXPECT_EQ(list.json["total"], 6) << list.body;
  auto summary = post("ship-settlement/summary", json::object(), &demo);
  ASSERT_EQ(summary.status, 200) << summary.body;
  EXPECT_EQ(summary.json["shipmentCount"], 6);
  EXPECT_EQ(summary.json["totalQuantity"], 6460);
  // Freight and customs meet in yuan; the settlement is both.
  auto freight = Money::parse(summary.json["totalFreight"].get<std::string>());
  auto customs = Money::parse(summary.json["totalCustoms"].get<std::string>());
  auto settled = Money::parse(summary.json["totalSettlement"].get<std::string>());
  ASSERT_TRUE(freight && customs && settled) << summary.body;
  // The settlement total must equal freight plus customs, in cents, once both are in yuan.
  EXPECT_EQ(settled->cents, freight->cents + customs->cents);
  EXPECT_GT(freight->cents, 6911000) << "above the 69 110.00 yuan of freight paid in yuan: the dollar freight converted and added";

  struct Case {
    const char* search;
    int count, quantity;
  };
  // Each search is checked on both the list count and the summary's quantity, which must agree.
  for (const auto& c : std::vector<Case>{{"Matson", 2, 2700}, {"空运", 2, 560}, {"FBA-SH-2404", 1, 800}, {"nothing", 0, 0}}) {
    auto found = post("ship-settlement/list", {{"search", c.search}}, &demo);
    ASSERT_EQ(found.status, 200) << c.search;
    EXPECT_EQ(found.json["total"], c.count) << c.search;
    auto s = post("ship-settlement/summary", {{"search", c.search}}, &demo);
    ASSERT_EQ(s.status, 200) << c.search;
    EXPECT_EQ(s.json["totalQuantity"], c.quantity) << c.search;
  }
  auto usd = post("ship-settlement/list", {{"search", "FBA-SH-2404"}}, &demo);
  const auto& row = usd.json["records"][0];
  // At row level the freight stays in its own currency, 980.00 USD, unconverted.
  EXPECT_EQ(row["freightAmount"], "980.00");
  EXPECT_EQ(row["freightCurrency"], "USD");
  EXPECT_EQ(row["status"], "已到港");
  EXPECT_TRUE(row["actualShipAt"].is_string());

  // The second company has no shipments; the demo company sees none of the second's settlements.
  auto other = post("ship-settlement/summary", json::object());
  // Called without a sign-in argument, so this reads the second company, which has no shipments.
  ASSERT_EQ(other.status, 200);
  EXPECT_EQ(other.json["shipmentCount"], 0);
  EXPECT_EQ(other.json["totalFreight"], "0.00");
  // These three queries run as the demo company and must find none of the second company's
  // settlement, deferred or tax lines.
  EXPECT_EQ(post("settlement-summary/list", {{"search", "S-RP-"}}, &demo).json["total"], 0);
  EXPECT_EQ(post("deferred-transactions/list", {{"search", "RP-MUG"}}, &demo).json["total"], 0);
  EXPECT_EQ(post("tax-report/list", {{"search", "RP-MUG"}}, &demo).json["total"], 0);
}

TEST_F(SettlementReportsApi, AnAsinFindsTheLinesOfItsListing) {
  // The demo company lists its US lamp as B000040001; its refunds carry only the seller SKU.
  auto demo = demo_admin();
  // Refund lines carry no ASIN, so the match has to come through the listing that joins the ASIN
  // to the SKU.
  auto found = post("deferred-transactions/list", {{"search", "B000040001"}, {"transactionType", "Refund"}}, &demo);
  ASSERT_EQ(found.status, 200) << found.body;
  ASSERT_GT(found.json["total"].get<int>(), 0) << found.body;
  for (const auto& line : found.json["records"]) {
    EXPECT_EQ(line["asin"], "B000040001") << line.dump();
    EXPECT_EQ(line["sku"], "TH-LAMP-01-US") << line.dump();
    EXPECT_EQ(line["currency"], "USD") << line.dump();
  }
}

// Each case is a filter the service cannot read: an unknown type, a numeric type, page 0, an
// oversized limit and a 200-character search.
TEST_F(SettlementReportsApi, RefusesWhatItCannotRead) {
  struct Case {
    const char* path;
    json body;
    int status;
  };
  for (const auto& c : std::vector<Case>{{"deferred-transactions/list", {{"transactionType", "Chargeback"}}, 400},
                                         {"deferred-transactions/summary", {{"transactionType", 3}}, 400},
                                         {"tax-report/list", {{"page", 0}}, 400},
                                         {"settlement-summary/list", {{"limit", 100000}}, 400},
                                         {"ship-settlement/list", {{"search", std::string(200, 'x')}}, 400}}) {
    auto r = post(c.path, c.body);
    EXPECT_EQ(r.status, c.status) << c.path << " " << c.body.dump() << ": " << r.body;
  }
  // Without credentials every report is refused with 401.
  EXPECT_EQ(client().post("finance/erp/tax-report/summary", json::object()).status, 401);
}

}  // namespace
}  // namespace tovrel::testing

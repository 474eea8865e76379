// The monthly profit report against the real service, over a small hand-worked fixture: a US
// settlement in March 2022 (the year before) and, in March 2023, a US one in dollars and a German
// one in euros, with the day rates below.
//
//   USD: 2022-03-02 6.5  2022-03-17 6.5  2023-03-02 7.0  03-05 7.2  03-17 7.1  03-20 7.0
//   EUR: 2023-03-02 8.0  03-03 8.1  03-17 8.05
//
//   US S-US-0 (deposit 2022-03-17, total 50.00): order 50.00 on 2022-03-02
//   US S-US-1 (deposit 03-17, total 57.00):  order 100.00, commission -15.00, FBA -8.00 on 03-02;
//                                            advertising -20.00 on 03-05
//   DE S-DE-1 (deposit 03-17, total 32.50):  order 50.00, commission -7.50 on 03-02; refund -10.00 on 03-03
//   An advertising invoice of 30.00 USD issued 2023-03-20.
//   US S-US-2 (deposit 2024-06-10, total 52.01), all on 06-05 at 7.0: order 80.00; among the "other"
//                                            lines a reimbursement of 12.00 and a subscription of -39.99
//
// By posted day, in yuan, March 2023: sales 700 + 400 = 1 100.00 (a year before 325.00: +238.46 %);
// commission 165.00; FBA 56.00; advertising 144.00 (13.09 % of sales); refunds 81.00; costs 446.00;
// settlements 654.00; paid out 57 × 7.1 + 32.50 × 8.05 = 666.33; invoiced 30 × 7.0 = 210.00.
// By deposit day every line takes the 03-17 rate: sales 710.00 + 402.50 = 1 112.50, advertising 142.00.
#include "tests/http/service_fixture.h"
#include "tests/support/migration_import.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// Every test runs against the running service over HTTP, as the demo company's admin unless
// another signed-in user is passed.
class MonthlyProfitApi : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    admin = demo_admin();
    other = second_admin();
    // imported is static, so the fixture is loaded once and later tests read the same data.
    if (imported) return;
    // The rates file has ten rows. 2024-06-05 at 7.0 is the only rate the June 2024 settlement can
    // use. The German report uses dd.mm.yyyy dates and decimal commas.
    const std::vector<ImportFile> files = {
        {"exchange_rates", "rates.csv",
         "源记录 ID,币种,日期,汇率\nr1,USD,2022-03-02,6.5\nr2,USD,2022-03-17,6.5\nr3,USD,2023-03-02,7\nr4,USD,2023-03-05,7.2\n"
         "r5,USD,2023-03-17,7.1\nr6,USD,2023-03-20,7\nr7,EUR,2023-03-02,8\nr8,EUR,2023-03-03,8.1\nr9,EUR,2023-03-17,8.05\n"
         "r10,USD,2024-06-05,7\n"},
        settlement_report("us0.csv",
            "S-US-0\t2022-03-01 00:00:00 UTC\t2022-03-15 00:00:00 UTC\t2022-03-17 08:00:00 UTC\t50.00\tUSD\t\t\t\t\t\t\t\t\t\n"
            "S-US-0\t\t\t\t\t\tOrder\t111-0\tAmazon.com\tItemPrice\tPrincipal\t50.00\t2022-03-02\tTX-LAMP-01-US\t1\n",
            "Tovrel Home 北美店"),
        settlement_report("us1.csv",
            "S-US-1\t2023-03-01 00:00:00 UTC\t2023-03-15 00:00:00 UTC\t2023-03-17 08:00:00 UTC\t57.00\tUSD\t\t\t\t\t\t\t\t\t\n"
            "S-US-1\t\t\t\t\t\tOrder\t111-1\tAmazon.com\tItemPrice\tPrincipal\t100.00\t2023-03-02\tTX-LAMP-01-US\t2\n"
            "S-US-1\t\t\t\t\t\tOrder\t111-1\tAmazon.com\tItemFees\tCommission\t-15.00\t2023-03-02\tTX-LAMP-01-US\t\n"
            "S-US-1\t\t\t\t\t\tOrder\t111-1\tAmazon.com\tItemFees\tFBAPerUnitFulfillmentFee\t-8.00\t2023-03-02\tTX-LAMP-01-US\t\n"
            "S-US-1\t\t\t\t\t\tServiceFee\t\t\tCost of Advertising\tTransactionTotalAmount\t-20.00\t2023-03-05\t\t\n",
            "Tovrel Home 北美店"),
        settlement_report("de.csv",
            "S-DE-1\t01.03.2023 00:00:00 UTC\t15.03.2023 00:00:00 UTC\t17.03.2023 08:00:00 UTC\t32,50\tEUR\t\t\t\t\t\t\t\t\t\n"
            "S-DE-1\t\t\t\t\t\tOrder\t302-1\tAmazon.de\tItemPrice\tPrincipal\t50,00\t02.03.2023\tTX-LAMP-01-DE\t1\n"
            "S-DE-1\t\t\t\t\t\tOrder\t302-1\tAmazon.de\tItemFees\tCommission\t-7,50\t02.03.2023\tTX-LAMP-01-DE\t\n"
            "S-DE-1\t\t\t\t\t\tRefund\t302-1\tAmazon.de\tItemPrice\tPrincipal\t-10,00\t03.03.2023\tTX-LAMP-01-DE\t\n",
            "Tovrel Home 欧洲店"),
        settlement_report("us2.csv",
            "S-US-2\t2024-06-01 00:00:00 UTC\t2024-06-08 00:00:00 UTC\t2024-06-10 08:00:00 UTC\t52.01\tUSD\t\t\t\t\t\t\t\t\t\n"
            "S-US-2\t\t\t\t\t\tOrder\t111-5\tAmazon.com\tItemPrice\tPrincipal\t80.00\t2024-06-05\tTX-LAMP-01-US\t1\n"
            "S-US-2\t\t\t\t\t\tother-transaction\t\t\tother-transaction\tREVERSAL_REIMBURSEMENT\t12.00\t2024-06-05\t\t\n"
            "S-US-2\t\t\t\t\t\tother-transaction\t\t\tother-transaction\tSubscription Fee\t-39.99\t2024-06-05\t\t\n",
            "Tovrel Home 北美店"),
    };
    ApiClient api = client();
    // import_files returns an empty string on success and a message otherwise, so the message
    // shows when the assertion fails.
    ASSERT_EQ(import_files(api, admin.auth(), files), "");
    // The 30.00 USD advertising invoice of 2023-03-20 becomes out_adv_invoice: 30 × 7.0 = 210.00.
    ASSERT_EQ(post("ad-invoice/save", {{"invoiceNumber", "INV-2023-03"}, {"marketplaceName", "Tovrel Home 北美店"},
                                       {"issueDate", "2023-03-20"}, {"amount", "30.00"}, {"currency", "USD"}})
                  .status,
              200);
    imported = true;
  }

  // Paths are relative to finance/erp/. A null who means the demo admin.
  Reply post(const std::string& path, const json& body, const SignedIn* who = nullptr) {
    return client().post("finance/erp/" + path, body, (who ? *who : admin).auth());
  }
  Reply monthly(const json& body, const SignedIn* who = nullptr) { return post("settlement/getSummaryMonth", body, who); }

  SignedIn admin, other;
  // This is static inline so the flag is shared across every test of the suite.
  static inline bool imported = false;
};

// Posted-day figures in yuan for February and March 2023, with growth against March 2022 and the
// invoices beside them.
TEST_F(MonthlyProfitApi, MarchByPostedDayInYuanWithTheYearBeforeAndTheInvoices) {
  auto r = monthly({{"currency", "CNY"}, {"datetype", ""}, {"fromDate", "2023-02"}, {"endDate", "2023-03"}});
  ASSERT_EQ(r.status, 200) << r.body;
  // times starts with all, followed by each month of the range written as yy-mm.
  EXPECT_EQ(r.json["times"], json::array({"all", "23-02", "23-03"}));
  EXPECT_EQ(r.json["currency"], "CNY");
  const auto& m = r.json["maps"];
  // out_sum is 165 + 56 + 144 + 81 = 446 and leaves out the 210.00 invoice. Growth is (1100 - 325)
  // / 325 = 238.46 %. The advertising share is 144 / 1100 = 13.09 %.
  const std::map<std::string, std::string> march = {
      {"in_sum", "1100.00"},     {"in_principal", "1100.00"},   {"out_sum", "446.00"},       {"out_adv", "144.00"},
      {"out_adv_invoice", "210.00"}, {"out_commission", "165.00"}, {"out_fba", "56.00"},     {"out_refund", "81.00"},
      {"out_other", "0.00"},     {"in_other", "0.00"},         {"converted_total", "654.00"}, {"accountconverted_total", "666.33"},
      {"in_principalRate", "238.46"}, {"out_advRate", "13.09"}};
  for (const auto& [metric, value] : march) {
    EXPECT_EQ(m[metric]["23-03"], value) << metric;
    EXPECT_EQ(m[metric]["all"], value) << metric << ": February adds nothing to the total";
  }
  EXPECT_EQ(m["in_principal"]["23-02"], "0.00");
  // February 2022 had no sales, so growth would mean dividing by zero, and the month is left out
  // rather than shown as 0.
  EXPECT_FALSE(m["in_principalRate"].contains("23-02")) << "February 2022 sold nothing, so there is no growth";
  EXPECT_FALSE(m["out_advRate"].contains("23-02")) << "no sales, no share";
}

TEST_F(MonthlyProfitApi, OtherIncomeIsShownApartFromTheOtherCosts) {
  // The reimbursement is income of its own; netted into the subscription it would read as 27.99 of cost.
  struct Case {
    std::string currency, datetype;
    std::map<std::string, std::string> june;
  };
  // June at 7.0: 80 → 560, 12 → 84, and -39.99 → 279.93. The net of 364.07 equals the payout 52.01
  // × 7.0.
  const std::map<std::string, std::string> in_yuan = {{"in_sum", "644.00"},  {"in_principal", "560.00"},   {"in_other", "84.00"},
                                                      {"out_sum", "279.93"}, {"out_other", "279.93"},      {"converted_total", "364.07"}};
  // Posted and deposit days agree here because the deposit day 06-10 has only the 06-05 rate of
  // 7.0 to use. market shows the dollars unconverted.
  for (const auto& c : std::vector<Case>{
           {"CNY", "", in_yuan},
           {"CNY", "acc", in_yuan},
           {"market", "", {{"in_sum", "92.00"}, {"in_principal", "80.00"}, {"in_other", "12.00"}, {"out_sum", "39.99"},
                           {"out_other", "39.99"}, {"converted_total", "52.01"}}},
       }) {
    auto r = monthly({{"currency", c.currency}, {"datetype", c.datetype}, {"fromDate", "2024-06"}, {"endDate", "2024-06"}});
    ASSERT_EQ(r.status, 200) << r.body;
    for (const auto& [metric, value] : c.june) EXPECT_EQ(r.json["maps"][metric]["24-06"], value) << c.currency << c.datetype << " " << metric;
  }
}

TEST_F(MonthlyProfitApi, ByTransferDayEveryLineTakesItsPayoutDay) {
  // datetype acc converts by deposit day: every line takes the 03-17 rate, 7.1 for USD and 8.05
  // for EUR.
  auto r = monthly({{"currency", "CNY"}, {"datetype", "acc"}, {"fromDate", "2023-03"}, {"endDate", "2023-03"}});
  ASSERT_EQ(r.status, 200) << r.body;
  const auto& m = r.json["maps"];
  EXPECT_EQ(m["in_principal"]["23-03"], "1112.50");
  EXPECT_EQ(m["out_adv"]["23-03"], "142.00");
  // The refund of 10.00 EUR × 8.05 = 80.50, compared with 81.00 at the 03-03 rate when going by
  // posted day.
  EXPECT_EQ(m["out_refund"]["23-03"], "80.50");
  EXPECT_EQ(m["accountconverted_total"]["23-03"], "666.33");
  // (1112.50 - 325.00) / 325.00 = 242.31 %.
  EXPECT_EQ(m["in_principalRate"]["23-03"], "242.31");  // against 50.00 × 6.5 paid out in March 2022
}

// market reports the marketplaces' own currency and works only while all selected settlements
// share one currency.
TEST_F(MonthlyProfitApi, DollarsAndTheMarketplacesOwnCurrencyWhenThereIsOnlyOne) {
  auto usd = monthly({{"currency", "USD"}, {"datetype", ""}, {"fromDate", "2022-03"}, {"endDate", "2022-03"}});
  ASSERT_EQ(usd.status, 200) << usd.body;
  EXPECT_EQ(usd.json["currency"], "USD");
  EXPECT_EQ(usd.json["maps"]["in_principal"]["22-03"], "50.00");

  auto market = monthly({{"currency", "market"}, {"datetype", ""}, {"fromDate", "2022-03"}, {"endDate", "2022-03"}});
  ASSERT_EQ(market.status, 200) << market.body;
  // With only USD settlements in March 2022, the reported currency comes back as USD.
  EXPECT_EQ(market.json["currency"], "USD");
  EXPECT_EQ(market.json["maps"]["converted_total"]["22-03"], "50.00");

  // Dollars and euros cannot add up in one column.
  auto mixed = monthly({{"currency", "market"}, {"datetype", ""}, {"fromDate", "2023-03"}, {"endDate", "2023-03"}});
  EXPECT_EQ(mixed.status, 400) << mixed.body;
  // The refusal names every currency found, in alphabetical order.
  EXPECT_NE(mixed.message().find("EUR, USD"), std::string::npos) << mixed.body;
}

TEST_F(MonthlyProfitApi, RefusesWhatItCannotAnswer) {
  // Each case changes one key of a valid request. Going by the test, each must be refused with a
  // non-empty message.
  const json base = {{"currency", "CNY"}, {"datetype", ""}, {"fromDate", "2023-03"}, {"endDate", "2023-03"}};
  // EUR is not an accepted target, market is matched case-sensitively, deposit is not a datetype,
  // a start after the end is refused, and so are 2013 and month 13.
  for (const auto& [key, value] : std::vector<std::pair<std::string, json>>{{"currency", "EUR"},
                                                                            {"currency", "Market"},
                                                                            {"datetype", "deposit"},
                                                                            {"fromDate", "2023-04"},
                                                                            {"fromDate", "2013-03"},
                                                                            {"endDate", "2023-13"}}) {
    json body = base;
    body[key] = value;
    auto r = monthly(body);
    EXPECT_EQ(r.status, 400) << body.dump();
    EXPECT_FALSE(r.message().empty()) << body.dump();
  }
}

TEST_F(MonthlyProfitApi, AnotherOrganisationSeesNoneOfItAndItsOwnLocalFeesOnly) {
  // The second admin's organisation has no settlements, so its maps are empty.
  auto theirs = monthly({{"currency", "CNY"}, {"datetype", ""}, {"fromDate", "2023-03"}, {"endDate", "2023-03"}}, &other);
  ASSERT_EQ(theirs.status, 200) << theirs.body;
  EXPECT_EQ(theirs.json["maps"], json::object()) << "no settlement of the demo company shows";

  // A fee paid from the other company's own account is its local fee, and the demo company's report lacks it.
  std::string method;
  // The payment method is looked up by name, and its id is needed to open an account.
  Reply methods = client().get("finance/erp/account/getPaymentMethod", other.auth());
  for (const auto& m : methods.json)
    if (m.value("name", "") == "银行卡") method = m.value("id", "");
  ASSERT_FALSE(method.empty()) << methods.body;
  Reply account = post("account/saveAccount", {{"name", "月报测试户"}, {"paymeth", method}}, &other);
  ASSERT_EQ(account.status, 201) << account.body;
  Reply item = post("project/saveProject", {{"name", "月报测试费"}}, &other);
  ASSERT_EQ(item.status, 201) << item.body;
  // 500.00 goes in and 120.50 goes out on the same fee item. Only the outgoing amount may show as
  // a local fee.
  ASSERT_EQ(post("journal/save", {{"ftype", "in"}, {"projectid", item.json["id"]}, {"amount", "500.00"}, {"acct", account.json["id"]}}, &other).status, 200);
  ASSERT_EQ(post("journal/save", {{"ftype", "out"}, {"projectid", item.json["id"]}, {"amount", "120.50"}, {"acct", account.json["id"]}}, &other).status, 200);

  // Without fromDate and endDate the report covers one month, so localmaps holds that month and
  // all.
  const json now = {{"currency", "CNY"}, {"datetype", ""}};
  auto own = monthly(now, &other);
  ASSERT_EQ(own.status, 200) << own.body;
  ASSERT_EQ(own.json["localName"], json::array({"月报测试费"})) << "only what went out counts";
  EXPECT_EQ(own.json["localmaps"]["月报测试费"]["all"], "120.50");
  EXPECT_EQ(own.json["localmaps"]["月报测试费"].size(), 2u) << own.body;  // this month and the total

  // The demo company's report must not show the other organisation's fee item.
  auto demo = monthly(now);
  ASSERT_EQ(demo.status, 200) << demo.body;
  for (const auto& name : demo.json["localName"]) EXPECT_NE(name, "月报测试费");
  EXPECT_FALSE(demo.json["localmaps"].contains("月报测试费"));
}

}  // namespace
}  // namespace tovrel::testing

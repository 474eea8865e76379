// The settlement centre against the real service, over a small hand-worked fixture in two
// currencies imported through the data migration: a US settlement in dollars and a German one in
// euros, both in March 2023, with the day rates below.
//
//   USD: 03-02 7.0   03-05 7.2   03-17 7.1        EUR: 03-02 8.0   03-03 8.1   03-17 8.05
//
//   US S-US-1 (deposit 03-17, total 57.00):  order 100.00 (2 units), commission -15.00, FBA -8.00 on 03-02;
//                                            advertising -20.00 on 03-05 (no SKU)
//   DE S-DE-1 (deposit 03-17, total 32.50):  order 50.00 (1 unit), commission -7.50 on 03-02; refund -10.00 on 03-03
//
// In yuan: sales 700 + 400 = 1 100.00; commission 105 + 60 = 165.00; FBA 56.00; advertising 144.00;
// refunds 81.00; settlement income 654.00; received 0.00: both were deposited, but no receipt or platform
// record has matched a payout yet.
#include "tests/http/service_fixture.h"
#include "tests/support/migration_import.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

class SettlementApi : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    admin = demo_admin();
    if (imported) return;
    ASSERT_EQ(client().get("finance/accounting/periods/initByYear?year=2023", admin.auth()).status, 200);
    const std::vector<ImportFile> files = {
        {"exchange_rates", "rates.csv",
         "源记录 ID,币种,日期,汇率\nr1,USD,2023-03-02,7\nr2,USD,2023-03-05,7.2\nr3,USD,2023-03-17,7.1\n"
         "r4,EUR,2023-03-02,8\nr5,EUR,2023-03-03,8.1\nr6,EUR,2023-03-17,8.05\n"},
        {"products", "products.csv", "源记录 ID,SKU,品名,单位成本,币种\np1,TX-LAMP-01,台灯,48.50,CNY\n"},
        {"listings", "listings.csv",
         "源记录 ID,店铺,站点,平台 SKU,本地 SKU,ASIN,分类,负责人\n"
         "l1,Tovrel Home 北美店,US,TX-LAMP-01-US,TX-LAMP-01,B0LAMP0001,灯具,张伟\n"
         "l2,Tovrel Home 欧洲店,DE,TX-LAMP-01-DE,TX-LAMP-01,B0LAMP0002,灯具,李娜\n"},
        settlement_report("us.csv",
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
    };
    ApiClient api = client();
    ASSERT_EQ(import_files(api, admin.auth(), files), "");
    imported = true;
  }

  Reply post(const std::string& path, const json& body) { return client().post("finance/erp/" + path, body, admin.auth()); }

  SignedIn admin;
  static inline bool imported = false;
};

TEST_F(SettlementApi, BoardShowsTheMonthInYuanDayByDay) {
  auto r = post("settlement/getSummaryMonth", {{"fromDate", "2023-03"}, {"endDate", "2023-03"}});
  ASSERT_EQ(r.status, 200) << r.body;
  ASSERT_EQ(r.json["times"], json::array({"2023-03"}));
  const auto& m = r.json["maps"];
  const std::map<std::string, std::string> expected = {
      {"in_principal", "1100.00"}, {"out_commission", "165.00"}, {"out_fba", "56.00"},         {"out_adv", "144.00"},
      {"out_other", "81.00"},      {"out_sum", "446.00"},        {"in_sum", "1100.00"},        {"converted_total", "654.00"},
      {"accountconverted_total", "0.00"}};
  for (const auto& [metric, value] : expected) EXPECT_EQ(m[metric]["2023-03"], value) << metric;
  // Without months the service picks the twelve up to the latest settled day.
  auto open = post("settlement/getSummaryMonth", json::object());
  ASSERT_EQ(open.status, 200) << open.body;
  EXPECT_EQ(open.json["times"].size(), 12u);
}

TEST_F(SettlementApi, SummaryBySkuAndMonthWithATotalRow) {
  auto r = post("settlementSummarySkuMonth/list",
                {{"charttype", "sku"}, {"fromDate", "2023-03"}, {"endDate", "2023-03"}, {"currentpage", 1}, {"pagesize", 20}});
  ASSERT_EQ(r.status, 200) << r.body;
  ASSERT_EQ(r.json["total"], 2) << r.body;  // the lamp, and the store-level advertising without a SKU
  const auto& lamp = r.json["records"][0];
  EXPECT_EQ(lamp["dimension"], "TX-LAMP-01") << "both marketplaces' seller SKUs meet in the local SKU";
  EXPECT_EQ(lamp["orderAmount"], 2);
  EXPECT_EQ(lamp["sales"], 3);
  EXPECT_EQ(lamp["principal"], "1100.00");
  EXPECT_EQ(lamp["commission"], "165.00");
  EXPECT_EQ(lamp["refund"], "81.00");
  EXPECT_EQ(lamp["setincome"], "798.00");
  EXPECT_EQ(lamp["profit"], "652.50");  // less 3 × 48.50 of product cost
  EXPECT_EQ(r.json["records"][1]["dimension"], "");
  EXPECT_EQ(r.json["records"][1]["setincome"], "-144.00");
  EXPECT_EQ(r.json["totalRow"]["setincome"], "654.00");

  auto by_owner = post("settlementSummarySkuMonth/list", {{"charttype", "owner"}, {"fromDate", "2023-03"}, {"endDate", "2023-03"}});
  ASSERT_EQ(by_owner.status, 200);
  std::map<std::string, std::string> owners;
  for (const auto& row : by_owner.json["records"]) owners[row["dimension"]] = row["principal"];
  EXPECT_EQ(owners["张伟"], "700.00");
  EXPECT_EQ(owners["李娜"], "400.00");
  EXPECT_EQ(post("settlementSummarySkuMonth/list", {{"charttype", "colour"}}).status, 400);
}

TEST_F(SettlementApi, SummaryFollowsTheCompanysOwnRateSetLater) {
  auto principal = [&] {
    auto r = post("settlementSummarySkuMonth/list", {{"charttype", "month"}, {"fromDate", "2023-03"}, {"endDate", "2023-03"}});
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json["records"][0]["principal"].get<std::string>();
  };
  EXPECT_EQ(principal(), "1100.00");
  // The bank's rate for the day of the US sale: 100 dollars at 7.5 instead of 7.0.
  ASSERT_EQ(post("exchangeRate/saveMyCurrencyRate", {{"name", "USD"}, {"myprice", "7.5"}, {"byday", "2023-03-02"}}).status, 204);
  EXPECT_EQ(principal(), "1150.00") << "figures built before the rate changed are not shown again";
}

TEST_F(SettlementApi, TransactionsFilterByDayKindAndText) {
  struct Case {
    json filter;
    int total;
  };
  for (const auto& c : std::vector<Case>{{{{"fromDate", "2023-03-01"}, {"toDate", "2023-03-31"}}, 7},
                                         {{{"fromDate", "2023-03-03"}, {"toDate", "2023-03-05"}}, 2},
                                         {{{"transactionKind", "Refund"}}, 1},
                                         {{{"search", "TX-LAMP-01-DE"}}, 3},
                                         {{{"search", "B0LAMP0001"}}, 3},  // the ASIN, through the listing
                                         {{{"search", "111-1"}}, 3}}) {
    // March 2023 holds only the fixture; the demo company's own settlements are of the last two years.
    json body = {{"fromDate", "2023-03-01"}, {"toDate", "2023-03-31"}};
    body.update(c.filter);
    body["page"] = 1;
    body["limit"] = 20;
    auto r = post("settlement-transactions/list", body);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json["total"], c.total) << c.filter.dump();
  }
  auto refund = post("settlement-transactions/list", {{"transactionKind", "Refund"}, {"toDate", "2023-03-31"}});
  const auto& t = refund.json["records"][0];
  EXPECT_EQ(t["postedDate"], "2023-03-03");
  EXPECT_EQ(t["amount"], "-10.00");
  EXPECT_EQ(t["currency"], "EUR");
  EXPECT_EQ(t["asin"], "B0LAMP0002");
}

TEST_F(SettlementApi, ASettlementBecomesOneBalancedDraftVoucherOnce) {
  auto posted = post("settlement/post", {{"settlementId", "S-US-1"}});
  ASSERT_EQ(posted.status, 200) << posted.body;
  auto voucher = client().get("finance/accounting/vouchers/" + posted.json["voucherId"].get<std::string>(), admin.auth());
  ASSERT_EQ(voucher.status, 200) << voucher.body;
  EXPECT_EQ(voucher.json["voucherStatus"], 1) << "pending review";
  EXPECT_EQ(voucher.json["voucherDate"], "2023-03-17");
  EXPECT_EQ(voucher.json["originalDocNo"], "S-US-1");
  // At the deposit day's 7.1: sales 710.00 against commission 106.50, FBA 56.80, advertising 142.00
  // and the payout 404.70 to the receivable.
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> lines;  // subject → debit, credit cents
  for (const auto& e : voucher.json["entries"]) lines[e["subjectCode"]] = {e["debitCents"], e["creditCents"]};
  const std::map<std::string, std::pair<std::int64_t, std::int64_t>> expected = {
      {"112201", {404'70, 0}}, {"6001", {0, 710'00}}, {"660101", {106'50, 0}}, {"660102", {56'80, 0}}, {"660103", {142'00, 0}}};
  EXPECT_EQ(lines, expected);

  auto again = post("settlement/post", {{"settlementId", "S-US-1"}});
  EXPECT_EQ(again.status, 409);
  EXPECT_NE(again.message().find(posted.json["voucherLabel"].get<std::string>()), std::string::npos) << again.body;
  auto listed = post("settlement/settlements", json::object());
  ASSERT_EQ(listed.status, 200);
  for (const auto& s : listed.json["records"])
    if (s["settlementId"] == "S-US-1") EXPECT_EQ(s["voucherLabel"], posted.json["voucherLabel"]);
  // Another organisation cannot post or see it.
  auto other = second_admin();
  EXPECT_EQ(client().post("finance/erp/settlement/post", {{"settlementId", "S-DE-1"}}, other.auth()).status, 404);
}

// A deleted draft frees its settlement, and its id never names a later voucher: the settlement
// would otherwise open that unrelated voucher and refuse a new posting in its name.
TEST_F(SettlementApi, DeletingTheDraftFreesTheSettlementAndItsIdIsNeverGivenAgain) {
  auto posted = post("settlement/post", {{"settlementId", "S-DE-1"}});
  ASSERT_EQ(posted.status, 200) << posted.body;
  const std::string draft = posted.json["voucherId"];
  ASSERT_EQ(client().del("finance/accounting/vouchers/" + draft, admin.auth()).status, 204);

  std::map<std::string, std::string> subject;
  for (const auto& s : client().get("finance/accounting/subjects/list", admin.auth()).json) subject[s["subjectCode"]] = s["subjectId"];
  json entries = {{{"summary", "收款"}, {"subjectId", subject["100201"]}, {"debitAmount", "1.00"}},
                  {{"summary", "收入"}, {"subjectId", subject["6001"]}, {"creditAmount", "1.00"}}};
  auto next = client().post("finance/accounting/vouchers",
                            {{"voucherType", "转"}, {"voucherNo", "1"}, {"voucherDate", "2023-03-20"}, {"voucherStatus", 1},
                             {"entries", entries}},
                            admin.auth());
  ASSERT_EQ(next.status, 201) << next.body;
  EXPECT_NE(next.json["voucherId"], draft) << "the deleted draft's id was given to another voucher";

  for (const auto& s : post("settlement/settlements", json::object()).json["records"])
    if (s["settlementId"] == "S-DE-1") EXPECT_TRUE(s["voucherLabel"].is_null() || s["voucherLabel"] == "") << s.dump();
  auto again = post("settlement/post", {{"settlementId", "S-DE-1"}});
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_NE(again.json["voucherId"], draft);
  EXPECT_NE(again.json["voucherId"], next.json["voucherId"]);
}

TEST_F(SettlementApi, SubjectMappingTakesOnlyEnabledLeafSubjects) {
  auto shown = client().get("finance/erp/settlement/subject-map", admin.auth());
  ASSERT_EQ(shown.status, 200);
  EXPECT_EQ(shown.json[0]["bucket"], "receivable");
  EXPECT_EQ(shown.json[0]["subjectCode"], "112201");
  EXPECT_EQ(post("settlement/subject-map", {{"subjects", {{"fba", "6601"}}}}).status, 400) << "6601 has sub-subjects";
  EXPECT_EQ(post("settlement/subject-map", {{"subjects", {{"fba", "660104"}}}}).status, 204);
  auto changed = client().get("finance/erp/settlement/subject-map", admin.auth());
  for (const auto& row : changed.json)
    if (row["bucket"] == "fba") EXPECT_EQ(row["subjectCode"], "660104");
}

// Posting numbers its voucher as the books number every new one: from the code rule VOUCHER while
// that setting is on. A suite of its own (and a service of its own), so the setting meets no other test.
class SettlementNumbering : public SettlementApi {
 protected:
  static void SetUpTestSuite() {
    SettlementApi::SetUpTestSuite();
    imported = false;
  }
  Reply settings(const json& body) { return client().put("finance/accounting/vouchers/settings", body, admin.auth()); }
};

TEST_F(SettlementNumbering, APostedSettlementTakesTheRulesNumberWhileTheSettingIsOn) {
  ASSERT_EQ(settings({{"voucherNoFromRule", true}}).status, 200);
  // On without an enabled rule: refused, naming the rule, and nothing is posted.
  auto refused = post("settlement/post", {{"settlementId", "S-US-1"}});
  EXPECT_EQ(refused.status, 409) << refused.body;
  EXPECT_NE(refused.message().find("VOUCHER"), std::string::npos) << refused.body;

  auto rule = client().post("finance/code/rule",
                            {{"ruleCode", "VOUCHER"}, {"ruleName", "凭证号"}, {"ruleType", "VOUCHER"}, {"ruleStructure", "SEQ"},
                             {"separator", ""}, {"prefix", ""}, {"suffix", ""}, {"currentValue", "40"}},
                            admin.auth());
  ASSERT_EQ(rule.status, 204) << rule.body;
  auto posted = post("settlement/post", {{"settlementId", "S-US-1"}});
  ASSERT_EQ(posted.status, 200) << posted.body;
  auto logged = client().get("finance/code/log/list?ruleCode=VOUCHER", admin.auth());
  ASSERT_EQ(logged.status, 200) << logged.body;
  ASSERT_EQ(logged.json["rows"].size(), 1u) << logged.body;
  EXPECT_EQ(logged.json["rows"][0]["generatedCode"], "0041");
  EXPECT_EQ(posted.json["voucherLabel"], "记-041") << "the period's own numbering would give 记-001";

  // Off again: the period's own next number.
  ASSERT_EQ(settings({{"voucherNoFromRule", false}}).status, 200);
  auto own = post("settlement/post", {{"settlementId", "S-DE-1"}});
  ASSERT_EQ(own.status, 200) << own.body;
  EXPECT_EQ(own.json["voucherLabel"], "记-042");
  auto next = client().get("finance/code/log/list?ruleCode=VOUCHER", admin.auth());
  EXPECT_EQ(next.json["rows"].size(), 1u) << "nothing issued with the setting off";
}

}  // namespace
}  // namespace tovrel::testing

// The receivable report against the real service, over settlements of the second company imported
// through the data migration and receipts confirmed against them:
//
//   rates (yuan per unit): USD 7.0 and EUR 7.7 on 2022-12-20, 2023-03-15 and 2023-03-20
//
//   S-RV-A  USD 100.00, period end 2023-03-15: receipt USD 40.00 on 03-20    → paid 40.00, owes 60.00, part paid
//   S-RV-B  EUR  50.00, period end 2023-03-15: receipts EUR 30.00 and USD 33.00 (= EUR 30.00) on 03-20
//                                              → paid 60.00, owes 0, paid (over-paid)
//   S-RV-C  USD  20.00, period end 2023-01-01: nothing                        → owes 20.00, unpaid, 95 days on 2023-04-06
//
//   S-RV-D  USD  -8.00, period end 2023-02-15: charged to the seller           → receivable 0, paid
//
// In dollars at each period end: total 100 + 55 + 20 + 0 = 175.00; paid against it 40 + 55 = 95.00 (the
// over-payment of S-RV-B covers nothing more); outstanding 60 + 20 = 80.00, aged 22 days (0-30) and
// 95 days (90+) on 2023-04-06.
#include "tests/http/service_fixture.h"
#include "tests/support/migration_import.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// The receivable report suite, signed in as the second company's admin, over data imported once
// for all of its tests.
class ReceivableApi : public ServiceSuite<DefaultService> {
 protected:
  // Each test gets a new fixture object, so seller is set on every run, while the static prepared
  // flag makes the import and receipts happen only on the first.
  void SetUp() override {
    seller = second_admin();
    if (prepared) return;
    // One rates file and four settlement reports; S-RV-B's report writes days as dd.mm.yyyy and
    // amounts with a decimal comma, and the list test expects them read as 2023-03-15 and 50.00.
    const std::vector<ImportFile> files = {
        {"exchange_rates", "rates.csv",
         "源记录 ID,币种,日期,汇率\nr1,USD,2022-12-20,7\nr2,EUR,2022-12-20,7.7\nr3,USD,2023-03-15,7\nr4,EUR,2023-03-15,7.7\n"
         "r5,USD,2023-03-20,7\nr6,EUR,2023-03-20,7.7\n"},
        settlement_report("a.csv",
            "S-RV-A\t2023-03-01 00:00:00 UTC\t2023-03-15 00:00:00 UTC\t2023-03-17 08:00:00 UTC\t100.00\tUSD\t\t\t\t\t\t\t\t\t\n"
            "S-RV-A\t\t\t\t\t\tOrder\t111-1\tAmazon.com\tItemPrice\tPrincipal\t100.00\t2023-03-02\tRV-MUG-US\t1\n",
            "云帆美国店"),
        settlement_report("b.csv",
            "S-RV-B\t01.03.2023 00:00:00 UTC\t15.03.2023 00:00:00 UTC\t17.03.2023 08:00:00 UTC\t50,00\tEUR\t\t\t\t\t\t\t\t\t\n"
            "S-RV-B\t\t\t\t\t\tOrder\t302-1\tAmazon.de\tItemPrice\tPrincipal\t50,00\t02.03.2023\tRV-MUG-DE\t1\n",
            "云帆美国店"),
        settlement_report("c.csv",
            "S-RV-C\t2022-12-18 00:00:00 UTC\t2023-01-01 00:00:00 UTC\t2023-01-03 08:00:00 UTC\t20.00\tUSD\t\t\t\t\t\t\t\t\t\n"
            "S-RV-C\t\t\t\t\t\tOrder\t111-2\tAmazon.com\tItemPrice\tPrincipal\t20.00\t2022-12-20\tRV-MUG-US\t1\n",
            "云帆美国店"),
        settlement_report("d.csv",
            "S-RV-D\t2023-02-01 00:00:00 UTC\t2023-02-15 00:00:00 UTC\t2023-02-17 08:00:00 UTC\t-8.00\tUSD\t\t\t\t\t\t\t\t\t\n"
            "S-RV-D\t\t\t\t\t\tOrder\t111-3\tAmazon.com\tItemFees\tFBAPerUnitFulfillmentFee\t-8.00\t2023-02-02\tRV-MUG-US\t1\n",
            "云帆美国店"),
    };
    ApiClient api = client();
    // An empty reply text means every file went in; any other text is shown as the failure.
    ASSERT_EQ(import_files(api, seller.auth(), files), "");
    // Confirming books the receipt into an account: the company's only one.
    Reply accounts = api.get("finance/erp/account/getAccountAll", seller.auth());
    ASSERT_EQ(accounts.status, 200) << accounts.body;
    // The id is read from the first account the list returns; it is empty when that account
    // carries none.
    const std::string account = accounts.json.at(0).value("id", "");
    // A pending and a void receipt name S-RV-C too: only confirmed money counts.
    for (const auto& [settlement, amount, currency, confirm] :
         std::vector<std::tuple<std::string, std::string, std::string, bool>>{{"S-RV-A", "40.00", "USD", true},
                                                                              {"S-RV-B", "30.00", "EUR", true},
                                                                              {"S-RV-B", "33.00", "USD", true},
                                                                              {"S-RV-C", "20.00", "USD", false}}) {
      // Each receipt names its settlement by number; the fourth one, towards S-RV-C, is left
      // pending and so must not count as paid.
      Reply made = post("receipt/save", {{"source", "amazon-settlement"}, {"amount", amount}, {"currency", currency},
                                         {"receiptDate", "2023-03-20"}, {"settlementId", settlement}, {"accountId", account}});
      ASSERT_EQ(made.status, 200) << made.body;
      if (confirm) {
        ASSERT_EQ(post("receipt/confirm", {{"id", made.json["id"]}}).status, 204);
      }
    }
    // A receipt saved without an account and then voided, so S-RV-C still has nothing paid towards
    // it.
    Reply voided = post("receipt/save", {{"source", "amazon-settlement"}, {"amount", "5.00"}, {"currency", "USD"},
                                         {"receiptDate", "2023-03-20"}, {"settlementId", "S-RV-C"}});
    ASSERT_EQ(voided.status, 200) << voided.body;
    ASSERT_EQ(post("receipt/void", {{"id", voided.json["id"]}}).status, 204);
    // Set only after every step passed; a failed assertion above returns early and leaves it
    // false.
    prepared = true;
  }

  // Posts under "finance/erp/" as the seller unless another signed-in user is given.
  Reply post(const std::string& path, const json& body, const SignedIn* who = nullptr) {
    return client().post("finance/erp/" + path, body, (who ? *who : seller).auth());
  }

  SignedIn seller;
  static inline bool prepared = false;
};

// Checks every figure of each row against the header's table.
TEST_F(ReceivableApi, OneRowPerSettlementWithPaymentsInItsCurrency) {
  Reply r = post("receivable-report/list", {{"page", 1}, {"limit", 20}});
  ASSERT_EQ(r.status, 200) << r.body;
  // The total counts S-RV-D too, though nothing of it is receivable.
  EXPECT_EQ(r.json["total"], 4);
  ASSERT_EQ(r.json["records"].size(), 4u);
  // Latest period end first.
  EXPECT_EQ(r.json["records"][3]["amazonSettlementId"], "S-RV-C");
  struct Expected {
    std::string marketplace, currency, total, paid, outstanding, status, period_end, deposit;
  };
  const std::map<std::string, Expected> expected = {
      {"S-RV-A", {"Amazon.com", "USD", "100.00", "40.00", "60.00", "部分回款", "2023-03-15", "2023-03-17"}},
      {"S-RV-B", {"Amazon.de", "EUR", "50.00", "60.00", "0.00", "已回款", "2023-03-15", "2023-03-17"}},
      {"S-RV-C", {"Amazon.com", "USD", "20.00", "0.00", "20.00", "未回款", "2023-01-01", "2023-01-03"}},
      {"S-RV-D", {"Amazon.com", "USD", "0.00", "0.00", "0.00", "已回款", "2023-02-15", "2023-02-17"}}};
  // Rows are looked up by settlement number, so the order of S-RV-A and S-RV-B, which share a
  // period end, does not matter here.
  for (const auto& row : r.json["records"]) {
    const std::string id = row["amazonSettlementId"];
    ASSERT_TRUE(expected.contains(id)) << id;
    const auto& e = expected.at(id);
    EXPECT_EQ(row["marketplaceName"], e.marketplace) << id;
    EXPECT_EQ(row["currency"], e.currency) << id;
    // S-RV-D's imported total of -8.00 comes back as 0.00: the row shows the receivable, not the
    // raw settlement total.
    EXPECT_EQ(row["totalAmount"], e.total) << id;
    EXPECT_EQ(row["payoutAmount"], e.paid) << id;
    EXPECT_EQ(row["outstanding"], e.outstanding) << id;
    EXPECT_EQ(row["status"], e.status) << id;
    EXPECT_EQ(row["periodEnd"], e.period_end) << id;
    // The deposit day is the day part of the report's third timestamp, for S-RV-A 2023-03-17
    // 08:00:00 UTC giving 2023-03-17.
    EXPECT_EQ(row["depositDate"], e.deposit) << id;
  }
}

// The same list asked for with an English Accept-Language header returns the statuses in English.
TEST_F(ReceivableApi, StatusFollowsTheCallersLanguage) {
  Reply r = client().post("finance/erp/receivable-report/list", {{"page", 1}, {"limit", 20}}, seller.auth(),
                          {{"Accept-Language", "en-US"}});
  ASSERT_EQ(r.status, 200) << r.body;
  std::map<std::string, std::string> status;
  for (const auto& row : r.json["records"]) status[row["amazonSettlementId"]] = row["status"];
  EXPECT_EQ(status, (std::map<std::string, std::string>{
                        {"S-RV-A", "Partly paid"}, {"S-RV-B", "Paid"}, {"S-RV-C", "Unpaid"}, {"S-RV-D", "Paid"}}));
}

TEST_F(ReceivableApi, SearchNarrowsTheListOnly) {
  struct Case {
    std::string search;
    std::vector<std::string> ids;
  };
  // A marketplace name, a part of the number, a literal "%" that matches no number because it is
  // no wildcard, and an empty search that keeps all four.
  for (const auto& c : std::vector<Case>{{"Amazon.de", {"S-RV-B"}}, {"RV-C", {"S-RV-C"}}, {"S-RV-%", {}}, {"", {"S-RV-A", "S-RV-B", "S-RV-C", "S-RV-D"}}}) {
    Reply r = post("receivable-report/list", {{"search", c.search}, {"page", 1}, {"limit", 20}});
    ASSERT_EQ(r.status, 200) << r.body;
    std::vector<std::string> ids;
    for (const auto& row : r.json["records"]) ids.push_back(row["amazonSettlementId"]);
    // Sorted first, since rows with the same period end come back in no order the test relies on.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, c.ids) << c.search;
    // The total follows the search, so the pager counts only the matching rows.
    EXPECT_EQ(r.json["total"], c.ids.size()) << c.search;
  }
  // With three rows a page, the second page holds only the fourth and oldest row, S-RV-C (period
  // end 2023-01-01), while the total stays 4.
  Reply paged = post("receivable-report/list", {{"page", 2}, {"limit", 3}});
  ASSERT_EQ(paged.status, 200) << paged.body;
  ASSERT_EQ(paged.json["records"].size(), 1u);
  EXPECT_EQ(paged.json["records"][0]["amazonSettlementId"], "S-RV-C");
  EXPECT_EQ(paged.json["total"], 4);
}

TEST_F(ReceivableApi, SummaryAndAgingInDollars) {
  // The search is sent on purpose: the summary still covers all four settlements, so the search
  // narrows only the list.
  Reply r = post("receivable-report/summary", {{"asOf", "2023-04-06"}, {"search", "S-RV-A"}});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["totalAmount"], "175.00");
  EXPECT_EQ(r.json["payoutAmount"], "95.00");
  EXPECT_EQ(r.json["outstanding"], "80.00");
  EXPECT_EQ(r.json["count"], 4);
  // Only S-RV-C has received nothing; S-RV-A is part paid and is not counted.
  EXPECT_EQ(r.json["unpaidCount"], 1);
  EXPECT_EQ(r.json["aging"], json({{"0-30", "60.00"}, {"31-60", "0.00"}, {"61-90", "0.00"}, {"90+", "20.00"}}));
  // Seen a month later, the part-paid settlement moves on a bucket.
  Reply later = post("receivable-report/summary", {{"asOf", "2023-05-06"}});
  ASSERT_EQ(later.status, 200) << later.body;
  EXPECT_EQ(later.json["aging"], json({{"0-30", "0.00"}, {"31-60", "60.00"}, {"61-90", "0.00"}, {"90+", "20.00"}}));
  // A month of 13 is no day, so the summary refuses it.
  EXPECT_EQ(post("receivable-report/summary", {{"asOf", "2023-13-01"}}).status, 400);
}

TEST_F(ReceivableApi, OtherCompaniesSeeNoneOfIt) {
  // Signed in as the demo company's admin, whose organisation holds none of these settlements, so
  // even a matching search finds nothing.
  Reply r = client().post("finance/erp/receivable-report/list", {{"search", "S-RV"}, {"page", 1}, {"limit", 20}}, demo_admin().auth());
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["total"], 0);
}

}  // namespace
}  // namespace tovrel::testing

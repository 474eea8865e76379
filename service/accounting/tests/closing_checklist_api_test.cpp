// The closing checklist against the real service, on March 2023 of the demo company (no other
// voucher there): one dollar settlement S-CHK-1 deposited 2023-03-17 (one demo lamp, which has a
// unit cost, sold for 100.00, commission -15.00, posted 2023-03-02; deposit 85.00), its payout
// mapped to a bank subject kept in dollars.
// The month is walked from "nothing done" to "every item passes", each fix clearing its own item.
#include <map>

#include "tests/http/service_fixture.h"
#include "tests/support/migration_import.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

class ClosingChecklistApi : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    ServiceSuite::SetUp();
    admin = demo_admin();
    // The 2023 periods have to exist before the import and before the March period id is looked up
    // below.
    ASSERT_EQ(get("accounting/periods/initByYear?year=2023").status, 200);
    ApiClient api = client();
    // An empty result is expected from a successful import.
    ASSERT_EQ(import_files(api, admin.auth(),
                           {settlement_report(
                               "chk.csv",
                               "S-CHK-1\t2023-03-01 00:00:00 UTC\t2023-03-15 00:00:00 UTC\t2023-03-17 08:00:00 UTC\t85.00\tUSD\t\t\t\t\t\t\t\t\t\n"
                               "S-CHK-1\t\t\t\t\t\tOrder\t111-9\tAmazon.com\tItemPrice\tPrincipal\t100.00\t2023-03-02\tTH-LAMP-01-US\t1\n"
                               "S-CHK-1\t\t\t\t\t\tOrder\t111-9\tAmazon.com\tItemFees\tCommission\t-15.00\t2023-03-02\tTH-LAMP-01-US\t\n",
                               "Tovrel Home 北美店")}),
              "");
    // march stays empty if no 202303 period is listed.
    for (const auto& p : get("accounting/periods/list?pageNum=1&pageSize=1000").json)
      if (p["periodCode"] == "202303") march = p["periodId"];
  }

  Reply get(const std::string& path) { return client().get("finance/" + path, admin.auth()); }
  Reply post(const std::string& path, const json& body) { return client().post("finance/" + path, body, admin.auth()); }
  // Asserts 200 non-fatally, so a test continues and reads whatever JSON came back.
  json checklist() {
    Reply r = get("accounting/closing/checklist?periodId=" + march);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json;
  }
  // Maps each month-end voucher kind to its state, e.g. {"revaluation": "missing"}. A kind the
  // response lacks reads back as an empty string through operator[].
  static std::map<std::string, std::string> month_end(const json& list) {
    std::map<std::string, std::string> out;
    for (const auto& v : list["monthEnd"]["vouchers"]) out[v["kind"]] = v["state"];
    return out;
  }
  void own_rate(const std::string& day, const std::string& rate) {
    // Sets the company's own USD rate for one day. The route answers 204 on success.
    ASSERT_EQ(post("erp/exchangeRate/saveMyCurrencyRate", {{"name", "USD"}, {"myprice", rate}, {"byday", day}}).status, 204);
  }
  std::string subject_id(const std::string& code) {
    for (const auto& s : get("accounting/subjects/list?subjectCode=" + code).json)
      if (s["subjectCode"] == code) return s["subjectId"];
    return "";
  }
  // Approves one voucher and then posts it; each call takes an array of ids.
  void pass(const json& id) {
    ASSERT_EQ(post("accounting/vouchers/approve", json::array({id})).status, 200);
    ASSERT_EQ(post("accounting/vouchers/passVouchers", json::array({id})).status, 200);
  }

  SignedIn admin;
  std::string march;
};

TEST_F(ClosingChecklistApi, EachItemFailsUntilTheMonthIsDoneAndThenPasses) {
  // A dollar bank subject under 1002 is bound to USD and set as the receivable mapping, so the
  // settlement's deposit posts to it and its balance is kept in dollars.
  auto bank = post("accounting/subjects", {{"subjectName", "花旗美元户"}, {"parentCode", "1002"}, {"subjectType", 1}, {"direction", 1}, {"status", 1}});
  ASSERT_EQ(bank.status, 201) << bank.body;
  ASSERT_EQ(client().put("finance/accounting/subjectCurrencies", {{"subjectId", bank.json["subjectId"]}, {"currency", "USD"}}, admin.auth()).status,
            200);
  ASSERT_EQ(post("erp/settlement/subject-map", {{"subjects", {{"receivable", bank.json["subjectCode"]}}}}).status, 204);

  json list = checklist();
  EXPECT_EQ(list["periodCode"], "202303");
  EXPECT_EQ(list["settlements"]["count"], 1);
  EXPECT_EQ(list["settlements"]["month"], "2023-03");
  // The sale's day (the profit figures and the cost of goods convert there) and the deposit day.
  EXPECT_EQ(list["rates"]["missing"], json::parse(R"([{"currency":"USD","days":["2023-03-02","2023-03-17"]}])"));
  EXPECT_EQ(list["unpostedVouchers"]["ok"], true);
  EXPECT_EQ(list["funds"]["available"], false) << "the fund side's own call compares them; not passed here";
  EXPECT_TRUE(list["funds"]["ok"].is_null());

  // With rates for both the sale day and the deposit day, the settlement can be posted.
  own_rate("2023-03-02", "7.1");
  own_rate("2023-03-17", "7");
  auto posted = post("erp/settlement/post", {{"settlementId", "S-CHK-1"}});
  ASSERT_EQ(posted.status, 200) << posted.body;
  list = checklist();
  EXPECT_EQ(list["settlements"]["ok"], true);
  // The posted settlement voucher waits at status 1 until it is passed.
  EXPECT_EQ(list["unpostedVouchers"]["count"], 1);
  EXPECT_EQ(list["unpostedVouchers"]["vouchers"][0]["voucherLabel"], posted.json["voucherLabel"]);
  EXPECT_EQ(list["unpostedVouchers"]["statuses"], json::array({1}));
  // The dollar balance needs the period-end rate, which the deposit day's is too old to stand in for.
  EXPECT_EQ(list["rates"]["missing"], json::parse(R"([{"currency":"USD","days":["2023-03-31"]}])"));
  EXPECT_EQ(month_end(list)["profit_and_loss"], "notNeeded") << "only posted vouchers are carried over";

  pass(posted.json["voucherId"]);
  // After passing, revaluation still reports noRate until a rate for the 31st exists.
  EXPECT_EQ(month_end(checklist())["revaluation"], "noRate");
  own_rate("2023-03-31", "7.25");
  list = checklist();
  EXPECT_EQ(list["unpostedVouchers"]["ok"], true);
  EXPECT_EQ(list["rates"]["ok"], true);
  // Once every rate is in place, all three month-end vouchers report missing.
  EXPECT_EQ(month_end(list)["revaluation"], "missing");
  EXPECT_EQ(month_end(list)["profit_and_loss"], "missing");
  EXPECT_EQ(month_end(list)["cost_of_goods"], "missing");

  // Generating again names the unposted voucher it replaces.
  const json period = {{"periodId", march}};
  // The first generation replaces nothing. The second replaces the first, which is still unposted,
  // and reports its label.
  auto first = post("accounting/closing/revaluation", period);
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_TRUE(first.json["replacedLabel"].is_null());
  auto again = post("accounting/closing/revaluation", period);
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(again.json["replacedLabel"], first.json["voucherLabel"]);
  list = checklist();
  EXPECT_EQ(month_end(list)["revaluation"], "unposted");
  EXPECT_EQ(list["monthEnd"]["ok"], false);
  pass(again.json["voucherId"]);

  // Kinds use the route spelling. A response without a string voucherId had nothing to generate,
  // so only real ids are passed.
  for (const std::string kind : {"costOfGoods", "profit-and-loss"}) {
    auto made = post("accounting/closing/" + kind, period);
    ASSERT_EQ(made.status, 200) << kind << made.body;
    if (made.json["voucherId"].is_string()) pass(made.json["voucherId"]);
  }
  list = checklist();
  // States are keyed by snake_case kinds, which differ from the route spellings above.
  EXPECT_EQ(month_end(list), (std::map<std::string, std::string>{
                                 {"cost_of_goods", "posted"},
                                 {"revaluation", "posted"},
                                 {"profit_and_loss", "posted"}}));
  // failing counts the checklist items that do not pass, so 0 means the whole month is done.
  EXPECT_EQ(list["failing"], 0) << list.dump();

  // A later posted sale leaves income behind the carry-over: it must be generated again.
  auto sale = post("accounting/vouchers",
                   {{"voucherType", "记"},
                    {"voucherNo", post("accounting/vouchers/nextVoucherNo", {{"voucherType", "记"}, {"voucherDate", "2023-03-30"}}).json.value("voucherNo", "")},
                    {"voucherDate", "2023-03-30"}, {"voucherStatus", 1},
                    {"entries", {{{"summary", "补记收入"}, {"subjectId", client().get("finance/accounting/subjects/list?subjectCode=1001", admin.auth()).json[0]["subjectId"]}, {"debitAmount", "10.00"}},
                                 {{"summary", "补记收入"}, {"subjectId", client().get("finance/accounting/subjects/list?subjectCode=6001", admin.auth()).json[0]["subjectId"]}, {"creditAmount", "10.00"}}}}});
  // The sale gets the next free number for 30 March and status 1, debiting 1001 and crediting 6001
  // by 10.00. Once it is passed, it is newer than the carry-over.
  ASSERT_EQ(sale.status, 201) << sale.body;
  pass(sale.json["voucherId"]);
  list = checklist();
  // Only profit and loss falls back to missing, so exactly one item fails.
  EXPECT_EQ(month_end(list)["profit_and_loss"], "missing");
  EXPECT_EQ(list["failing"], 1);
}

TEST_F(ClosingChecklistApi, APeriodIsNamedByItsIdWithinTheCompany) {
  // A missing id or a non-numeric id gets 400, and an unknown number gets 404.
  for (auto [query, status] : std::vector<std::pair<std::string, int>>{{"", 400}, {"?periodId=abc", 400}, {"?periodId=999999", 404}})
    EXPECT_EQ(get("accounting/closing/checklist" + query).status, status) << query;
  // Another company's existing period is also answered as 404, the same as an unknown one.
  EXPECT_EQ(client().get("finance/accounting/closing/checklist?periodId=" + march, second_admin().auth()).status, 404)
      << "another company's period";
}

}  // namespace
}  // namespace tovrel::testing

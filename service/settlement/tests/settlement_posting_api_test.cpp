// Settlement vouchers against the money that arrived, over a hand-worked fixture in dollars at the
// deposit day's 5.1234:
//
//   S-RSV-1 (deposit 2023-03-17, total 517.56): sale 100.03, commission -15.00, a successful charge
//   to the seller's card +32.09, the previous reserve released +820.44, the current reserve held -420.00.
//
//   Deposit 517.56 × 5.1234 = 2 651.666904 → 2 651.67 on the receivable. Kind by kind: sale 512.49,
//   commission 76.85, card 164.41, reserves 400.44 → 2 051.61; together 2 651.66, so 0.01 is left to
//   exchange gains and losses (credit).
//
//   S-JAN-1 (deposit 2023-01-20, total 50.00): one sale; January is closed before it is posted.
#include "tests/http/service_fixture.h"
#include "tests/support/migration_import.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;
using Lines = std::map<std::string, std::pair<std::int64_t, std::int64_t>>;  // subject → debit, credit cents

// Shared fixture: every test signs in as the demo admin, but the rates and both settlement reports
// are imported only once per process, as the static flag records.
class SettlementPosting : public ServiceSuite<DefaultService> {
 protected:
  // An ASSERT failure here returns from SetUp before the flag is set, so the next test tries the
  // import again.
  void SetUp() override {
    admin = demo_admin();
    if (imported) return;
    ASSERT_EQ(client().get("finance/accounting/periods/initByYear?year=2023", admin.auth()).status, 200);
    // The 2023-01-20 rate of 7 is the one S-JAN-1 is booked at: 50.00 × 7 = 350.00. In each report
    // the first row carries the period start and end, the deposit time, the total and the
    // currency, and the later rows are detail lines.
    const std::vector<ImportFile> files = {
        {"exchange_rates", "rates.csv",
         "源记录 ID,币种,日期,汇率\nr1,USD,2023-01-20,7\nr2,USD,2023-03-17,5.1234\n"},
        settlement_report("rsv.csv",
            "S-RSV-1\t2023-03-01 00:00:00 UTC\t2023-03-15 00:00:00 UTC\t2023-03-17 08:00:00 UTC\t517.56\tUSD\t\t\t\t\t\t\t\t\t\n"
            "S-RSV-1\t\t\t\t\t\tOrder\t111-1\tAmazon.com\tItemPrice\tPrincipal\t100.03\t2023-03-02\tTX-LAMP-01-US\t1\n"
            "S-RSV-1\t\t\t\t\t\tOrder\t111-1\tAmazon.com\tItemFees\tCommission\t-15.00\t2023-03-02\tTX-LAMP-01-US\t\n"
            "S-RSV-1\t\t\t\t\t\tOther\t\t\tother-transaction\tSuccessful charge\t32.09\t2023-03-03\t\t\n"
            "S-RSV-1\t\t\t\t\t\tTransfer\t\t\tOther\tPrevious Reserve Amount Balance\t820.44\t2023-03-01\t\t\n"
            "S-RSV-1\t\t\t\t\t\tTransfer\t\t\tOther\tCurrent Reserve Amount\t-420.00\t2023-03-15\t\t\n",
            "Tovrel Home 北美店"),
        settlement_report("jan.csv",
            "S-JAN-1\t2023-01-01 00:00:00 UTC\t2023-01-15 00:00:00 UTC\t2023-01-20 08:00:00 UTC\t50.00\tUSD\t\t\t\t\t\t\t\t\t\n"
            "S-JAN-1\t\t\t\t\t\tOrder\t111-2\tAmazon.com\tItemPrice\tPrincipal\t50.00\t2023-01-02\tTX-LAMP-01-US\t1\n",
            "Tovrel Home 北美店"),
    };
    ApiClient api = client();
    // import_files returns an empty string on success and an error text otherwise, which the
    // assertion then prints.
    ASSERT_EQ(import_files(api, admin.auth(), files), "");
    imported = true;
  }

  // Every settlement route lives under finance/erp/ and is called with the admin's credentials.
  Reply post(const std::string& path, const json& body) { return client().post("finance/erp/" + path, body, admin.auth()); }
  // Uses EXPECT rather than ASSERT, so a failed fetch still returns its body and the caller's
  // checks then fail on it; get<std::string> throws if the id is not a string.
  json voucher(const json& id) {
    auto v = client().get("finance/accounting/vouchers/" + id.get<std::string>(), admin.auth());
    EXPECT_EQ(v.status, 200) << v.body;
    return v.json;
  }
  // Keyed by subject code, so a second entry on the same subject would overwrite the first.
  static Lines lines_of(const json& v) {
    Lines out;
    for (const auto& e : v["entries"]) out[e["subjectCode"]] = {e["debitCents"], e["creditCents"]};
    return out;
  }
  // Ids come back in the order the service lists them, and the comparisons below depend on that
  // order.
  std::vector<std::string> listed(const json& filter) {
    std::vector<std::string> ids;
    auto r = post("settlement/settlements", filter);
    EXPECT_EQ(r.status, 200) << r.body;
    for (const auto& s : r.json["records"]) ids.push_back(s["settlementId"]);
    return ids;
  }

  SignedIn admin;
  static inline bool imported = false;
};

TEST_F(SettlementPosting, TheBankLineIsTheDepositAndEveryKindIsBooked) {
  using V = std::vector<std::string>;
  EXPECT_EQ(listed({{"month", "2023-03"}, {"notPosted", true}}), (V{"S-RSV-1"}));
  EXPECT_EQ(listed({{"month", "2023-01"}, {"notPosted", true}}), (V{"S-JAN-1"}));
  // A month without a leading zero is refused rather than read as March.
  EXPECT_EQ(post("settlement/settlements", {{"month", "2023-3"}}).status, 400);

  // In one batch, the second posting of the same settlement and an unknown one are each named.
  auto batch = post("settlement/post-batch", {{"settlementIds", {"S-RSV-1", "S-RSV-1", "S-NONE"}}});
  // The batch returns 200 even when items fail; each item's outcome is reported in results, in
  // request order.
  ASSERT_EQ(batch.status, 200) << batch.body;
  EXPECT_EQ(batch.json["posted"], 1);
  EXPECT_EQ(batch.json["failed"], 2);
  const auto& results = batch.json["results"];
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0]["settlementId"], "S-RSV-1");
  // The duplicate's error must name the voucher label that the first posting produced.
  EXPECT_NE(results[1]["error"].get<std::string>().find(results[0]["voucherLabel"].get<std::string>()), std::string::npos)
      << results[1];
  EXPECT_EQ(results[2]["settlementId"], "S-NONE");
  EXPECT_TRUE(results[2].contains("error")) << results[2];

  const json v = voucher(results[0]["voucherId"]);
  EXPECT_EQ(v["voucherStatus"], 1) << "pending review, so the list's batch review takes it";
  EXPECT_EQ(v["voucherDate"], "2023-03-17");
  EXPECT_EQ(v["source"]["kind"], "settlement") << "the voucher opens its settlement";
  EXPECT_EQ(v["source"]["ref"], "S-RSV-1");
  // The voucher balances: debits 2 651.67 + 76.85 = 2 728.52, and credits 512.49 + 164.41 + 2
  // 051.61 + 0.01 = 2 728.52.
  const Lines expected = {{"112201", {2651'67, 0}}, {"6001", {0, 512'49}}, {"660101", {76'85, 0}},
                          {"2241", {0, 164'41}},    {"1221", {0, 2051'61}}, {"660302", {0, 1}}};
  EXPECT_EQ(lines_of(v), expected);
  // The approve route takes a JSON array of voucher ids.
  EXPECT_EQ(client().post("finance/accounting/vouchers/approve", json::array({results[0]["voucherId"]}), admin.auth()).status, 200);

  // Once posted, the settlement drops out of the notPosted list but stays in the month's full
  // list.
  EXPECT_EQ(listed({{"month", "2023-03"}, {"notPosted", true}}), V{});
  EXPECT_EQ(listed({{"month", "2023-03"}}), (V{"S-RSV-1"}));
}

TEST_F(SettlementPosting, ASettlementOfAClosedMonthGoesToTheNextOpenPeriod) {
  // Closing January answers 204, after which posting the January deposit has to move into
  // February.
  ASSERT_EQ(client().get("finance/accounting/periods/closing?period=202301", admin.auth()).status, 204);
  auto posted = post("settlement/post", {{"settlementId", "S-JAN-1"}});
  ASSERT_EQ(posted.status, 200) << posted.body;
  EXPECT_NE(posted.json["note"].get<std::string>().find("202302"), std::string::npos) << posted.body;
  const json v = voucher(posted.json["voucherId"]);
  EXPECT_EQ(v["voucherDate"], "2023-02-01");
  // February 1 has no rate of its own, and the figures stay at 50.00 × 7.
  EXPECT_EQ(lines_of(v), (Lines{{"112201", {350'00, 0}}, {"6001", {0, 350'00}}})) << "still at the deposit day's rate";
}

TEST_F(SettlementPosting, AKindWithoutAUsableSubjectIsRefusedByName) {
  // A disabled subject books nothing. (The demo books hold entries on 1221, so it cannot be made a
  // parent instead.)
  json reserve;
  // The list may return codes other than 1221, so only the exact match is kept.
  for (const auto& s : client().get("finance/accounting/subjects/list?subjectCode=1221", admin.auth()).json)
    if (s["subjectCode"] == "1221") reserve = s;
  ASSERT_TRUE(reserve.is_object());
  // The whole subject object is sent back with status 0, which disables it.
  reserve["status"] = 0;
  auto disabled = client().put("finance/accounting/subjects", reserve, admin.auth());
  ASSERT_EQ(disabled.status, 200) << disabled.body;
  auto refused = post("settlement/post", {{"settlementId", "S-RSV-1"}});
  EXPECT_EQ(refused.status, 400);
  // The refusal must name both the kind's display name and its subject code.
  EXPECT_NE(refused.message().find("预留金"), std::string::npos) << refused.body;
  EXPECT_NE(refused.message().find("1221"), std::string::npos) << refused.body;
  // The settlement is still listed as not posted, which shows the refusal booked nothing.
  EXPECT_EQ(listed({{"notPosted", true}, {"search", "S-RSV-1"}}).size(), 1u) << "nothing was booked";

  // Mapped to a usable subject, it posts.
  auto other = client().post("finance/accounting/subjects",
                             {{"subjectName", "亚马逊预留金"}, {"parentCode", "0"}, {"subjectCode", "1229"}, {"subjectType", 1},
                              {"direction", 1}, {"status", 1}},
                             admin.auth());
  ASSERT_EQ(other.status, 201) << other.body;
  // Maps the reserve kind to the new subject 1229; the call answers 204.
  ASSERT_EQ(post("settlement/subject-map", {{"subjects", {{"reserve", "1229"}}}}).status, 204);
  auto posted = post("settlement/post", {{"settlementId", "S-RSV-1"}});
  ASSERT_EQ(posted.status, 200) << posted.body;
  // The reserve credit moves to 1229 with the same 2 051.61.
  EXPECT_EQ(lines_of(voucher(posted.json["voucherId"]))["1229"], (std::pair<std::int64_t, std::int64_t>{0, 2051'61}));
}

TEST_F(SettlementPosting, ABankSubjectKeptInTheSettlementsCurrencyCarriesTheDeposit) {
  // Creates a child subject of 1002, fixes its currency, and returns the code the service
  // assigned, or "" if none came back.
  auto kept_in = [&](const std::string& name, const std::string& currency) {
    auto made = client().post("finance/accounting/subjects",
                              {{"subjectName", name}, {"parentCode", "1002"}, {"subjectType", 1}, {"direction", 1}, {"status", 1}},
                              admin.auth());
    EXPECT_EQ(made.status, 201) << made.body;
    auto set = client().put("finance/accounting/subjectCurrencies", {{"subjectId", made.json["subjectId"]}, {"currency", currency}},
                            admin.auth());
    EXPECT_EQ(set.status, 200) << set.body;
    return made.json.value("subjectCode", "");
  };
  const std::string euro = kept_in("欧元户", "EUR");
  // A euro account cannot take a dollar deposit, so the posting is refused with a message that
  // names EUR.
  ASSERT_EQ(post("settlement/subject-map", {{"subjects", {{"receivable", euro}}}}).status, 204);
  auto refused = post("settlement/post", {{"settlementId", "S-RSV-1"}});
  EXPECT_EQ(refused.status, 400) << refused.body;
  EXPECT_NE(refused.message().find("EUR"), std::string::npos) << refused.body;

  const std::string dollars = kept_in("美元户", "USD");
  ASSERT_EQ(post("settlement/subject-map", {{"subjects", {{"receivable", dollars}}}}).status, 204);
  auto posted = post("settlement/post", {{"settlementId", "S-RSV-1"}});
  ASSERT_EQ(posted.status, 200) << posted.body;
  const json v = voucher(posted.json["voucherId"]);
  // Only the receivable entry carries the foreign currency, the original 517.56 and the rate, all
  // as strings; every other entry has a null currency.
  EXPECT_EQ(lines_of(v)[dollars], (std::pair<std::int64_t, std::int64_t>{2651'67, 0}));
  for (const auto& e : v["entries"]) {
    if (e["subjectCode"] == dollars) {
      EXPECT_EQ(e["currency"], "USD");
      EXPECT_EQ(e["originalAmount"], "517.56");
      EXPECT_EQ(e["rate"], "5.1234");
    } else {
      EXPECT_TRUE(e["currency"].is_null()) << e;
    }
  }
}

}  // namespace
}  // namespace tovrel::testing

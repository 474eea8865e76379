// The payment-platform calls against the real service binary and a fresh database. The demo
// company starts with platform accounts of its own, so figures are compared before and after.
//
// The service runs in a time zone whose date differs from UTC's when the suite starts, so that a
// record posted "today" shows which of the two days the service took.
#include <cstdlib>
#include <ctime>

#include "date.h"
#include "tests/http/service_fixture.h"
#include "tests/support/migration_import.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// Formats a broken-down time as YYYY-MM-DD; tm_year counts from 1900 and tm_mon from 0, so tm_year
// 126, tm_mon 0, tm_mday 5 gives "2026-01-05".
std::string day_text(const std::tm& tm) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return text;
}
// Reads the date in the process's current zone, which ZonedService::get has replaced with the
// shifted TZ by the time the tests run.
std::string local_today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return day_text(tm);
}
// Reads the date in UTC whatever TZ holds, to compare against the local date.
std::string utc_today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  return day_text(tm);
}

// Options provider for ServiceSuite: get changes the process's TZ as a side effect and returns
// default ServiceOptions, keeping the earlier TZ so TearDownTestSuite can put it back.
struct ZonedService {
  // Stays empty when TZ was unset at the start; teardown then unsets TZ instead of restoring a
  // value.
  static inline std::optional<std::string> saved_zone;
  static ServiceOptions get() {
    if (const char* tz = std::getenv("TZ")) saved_zone = tz;
    // Twelve hours west of UTC before 11:00 UTC, fourteen east after: either way the local date is
    // not UTC's for the next hour at least. POSIX zone names count hours west as positive.
    const std::time_t now = std::time(nullptr);
    // Example: at 10:30 UTC the zone is UTC-12, local 22:30 of the previous day, and it remains
    // the previous day until 12:00 UTC; at 11:00 UTC it is UTC+14, local 01:00 of the next day.
    std::tm utc{};
    gmtime_r(&now, &utc);
    setenv("TZ", utc.tm_hour < 11 ? "WST+12" : "EST-14", 1);
    // Without tzset the C library may keep using the zone it loaded earlier, and localtime_r would
    // not see the new TZ.
    tzset();
    return {};
  }
};

// Fixture for the payment-platform endpoints; each helper signs requests as the demo admin unless
// a SignedIn is passed.
class PlatformApi : public ServiceSuite<ZonedService> {
 protected:
  // The suites after this one (in the same test program) start their services in the usual zone.
  static void TearDownTestSuite() {
    // The base teardown runs first, then the zone is restored, so that later suites start in the
    // usual zone.
    ServiceSuite::TearDownTestSuite();
    if (ZonedService::saved_zone) setenv("TZ", ZonedService::saved_zone->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  void SetUp() override {
    ServiceSuite::SetUp();
    // A fresh demo admin sign-in for every test; helpers fall back to it when who is null.
    admin = demo_admin();
  }

  Reply post(const std::string& path, const json& body, const SignedIn* who = nullptr) {
    // Every path is relative to the payment-platform prefix; a null who means the demo admin's
    // token.
    return client().post("finance/erp/payment-platform/" + path, body, (who ? *who : admin).auth());
  }
  // The defaults form a valid active USD account with zero balance; update replaces any top-level
  // key given in fields. Returns "" when the reply has no id, after a non-fatal expectation
  // failure.
  std::string add_account(const json& fields, const SignedIn* who = nullptr) {
    json body = {{"platform", "pingpong"}, {"accountName", "测试账号"}, {"currency", "USD"}, {"balance", 0}, {"status", "active"}};
    body.update(fields);
    Reply r = post("accounts/save", body, who);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json.value("id", "");
  }
  // Defaults to an unmatched 100 USD record; returns the whole Reply so callers can check
  // refusals.
  Reply add_record(const std::string& account, const json& fields = json::object(), const SignedIn* who = nullptr) {
    json body = {{"accountId", account}, {"amount", 100}, {"currency", "USD"}, {"reconcileStatus", "unmatched"}};
    body.update(fields);
    return post("records/save", body, who);
  }
  // Looks through every page: the demo's own payouts fill the first ones.
  json find(const std::string& what, const std::string& id, const SignedIn* who = nullptr) {
    // Pages of 100 from page 1 until a page comes back empty; returns a JSON null when no row has
    // the id, which callers test with is_null.
    for (int page = 1;; ++page) {
      Reply r = post(what + "/list", {{"page", page}, {"limit", 100}}, who);
      EXPECT_EQ(r.status, 200) << r.body;
      const json rows = r.json.value("records", json::array());
      if (rows.empty()) return nullptr;
      for (const auto& row : rows)
        if (row["id"] == id) return row;
    }
  }
  json summary(const SignedIn* who = nullptr) {
    Reply r = post("summary", json::object(), who);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json;
  }
  // Turns a two-decimal amount text into whole cents: "1500.25" gives 150000 + 25 = 150025, and
  // "-0.50" gives 0 - 50 = -50, because the sign of the whole string is applied to the fraction.
  // Expects a string with a point and exactly two digits after it.
  static std::int64_t cents(const json& text) {
    const std::string t = text.get<std::string>();
    const auto point = t.find('.');
    return std::stoll(t.substr(0, point)) * 100 + (t[0] == '-' ? -1 : 1) * std::stoll(t.substr(point + 1));
  }

  SignedIn admin;
};

TEST_F(PlatformApi, ARecordAndAnAccountMoveTheSummaryAndShowInTheirLists) {
  const json before = summary();
  // The demo company already has accounts, so every figure below is compared as a difference
  // between two summaries.
  EXPECT_GE(before["accounts"].size(), 2u) << "the demo company starts with platform accounts";
  // The balance is sent as text, so the value can be checked to the cent in the summary and the
  // list.
  const std::string acct = add_account({{"accountName", "连连美元"}, {"platform", "lianlian"}, {"balance", "1500.25"}, {"accountNo", "LL-01"}});
  Reply saved = add_record(acct, {{"amount", "320.10"}, {"recordNo", "LL20260101"}, {"postedAt", "2026-01-05"}, {"remark", "回款"}});
  ASSERT_EQ(saved.status, 200) << saved.body;
  EXPECT_EQ(saved.json["reconcileStatus"], "unmatched") << "no settlement payout of 100.00 is near today";
  // A numeric 79.9 is accepted, and an explicitly matched record counts toward matchedCount while
  // the first one counts as unmatched.
  ASSERT_EQ(add_record(acct, {{"amount", 79.9}, {"reconcileStatus", "matched"}}).status, 200);

  const json after = summary();
  // Digit separators: 1500'25 is 150025 cents, the new account's balance.
  EXPECT_EQ(cents(after["totalBalance"]) - cents(before["totalBalance"]), 1500'25);
  EXPECT_EQ(cents(after["recordTotal"]) - cents(before["recordTotal"]), 320'10 + 79'90);
  EXPECT_EQ(after["matchedCount"].get<int>() - before["matchedCount"].get<int>(), 1);
  EXPECT_EQ(after["unmatchedCount"].get<int>() - before["unmatchedCount"].get<int>(), 1);
  bool offered = false;
  // The account must appear in the summary's accounts list with its platform and name, not just
  // add to the totals.
  for (const auto& a : after["accounts"]) offered |= a["id"] == acct && a["platform"] == "lianlian" && a["accountName"] == "连连美元";
  EXPECT_TRUE(offered) << after["accounts"].dump();

  json account = find("accounts", acct);
  EXPECT_EQ(account["balance"], "1500.25");
  EXPECT_EQ(account["accountNo"], "LL-01");
  EXPECT_EQ(account["status"], "active");
  json record = find("records", saved.json["id"]);
  ASSERT_FALSE(record.is_null());
  EXPECT_EQ(record["amount"], "320.10");
  EXPECT_EQ(record["currency"], "USD");
  // A date-only postedAt is stored as midnight and listed with its time part.
  EXPECT_EQ(record["postedAt"], "2026-01-05 00:00:00");
  EXPECT_EQ(record["settlementId"], nullptr);
  EXPECT_EQ(record["recordNo"], "LL20260101");
}

TEST_F(PlatformApi, AnAccountWithRecordsIsNotDeletedAndOneWithoutIs) {
  const std::string used = add_account({{"accountName", "有流水的账号"}});
  ASSERT_EQ(add_record(used).status, 200);
  Reply refused = post("accounts/delete", {{"id", used}});
  EXPECT_EQ(refused.status, 409) << refused.body;
  // The refusal message must carry the record count, which is 1 here.
  EXPECT_NE(refused.message().find("1"), std::string::npos) << "the refusal says how many records: " << refused.message();
  EXPECT_FALSE(find("accounts", used).is_null()) << "the account and its record stay";

  const std::string unused = add_account({{"accountName", "空账号"}});
  // An account without records is deleted with 204; a second delete then finds nothing (404), and
  // a body without an id is a 400.
  EXPECT_EQ(post("accounts/delete", {{"id", unused}}).status, 204);
  EXPECT_TRUE(find("accounts", unused).is_null());
  EXPECT_EQ(post("accounts/delete", {{"id", unused}}).status, 404);
  EXPECT_EQ(post("accounts/delete", json::object()).status, 400);
}

TEST_F(PlatformApi, WholeObjectBodiesSetOnlyWhatAUserMayChange) {
  const std::string acct = add_account({{"accountName", "伪造测试"}, {"balance", 10}});
  const json before = summary();
  // The account as listed, with fields a caller may not set: an organisation, record figures.
  json forged = find("accounts", acct);
  // Both the camelCase and the snake_case spelling of the organisation are forged, together with a
  // creation time.
  forged["orgId"] = "999";
  forged["org_id"] = 999;
  forged["createdAt"] = 0;
  forged["accountName"] = "改名后";
  forged["status"] = "inactive";
  // The listed object is posted back as it is; with an id present the save edits that account
  // rather than adding one.
  Reply edited = post("accounts/save", forged);
  ASSERT_EQ(edited.status, 200) << edited.body;
  EXPECT_EQ(edited.json["id"], acct);
  json now = find("accounts", acct);
  EXPECT_EQ(now["accountName"], "改名后");
  EXPECT_EQ(now["status"], "inactive");

  // Saved again without a status, as a form that does not edit it would: it stays inactive.
  now.erase("status");
  // A missing status keeps the stored value instead of falling back to the "active" default.
  ASSERT_EQ(post("accounts/save", now).status, 200);
  EXPECT_EQ(find("accounts", acct)["status"], "inactive");

  // A record claiming a settlement link, an id of another record and an organisation.
  Reply first = add_record(acct, {{"amount", "5.00"}});
  ASSERT_EQ(first.status, 200);
  // The body's id points at the first record, but a record save adds a new row whatever id it
  // carries.
  Reply second = add_record(acct, {{"amount", "7.00"}, {"settlementId", "S-FAKE"}, {"id", first.json["id"]}, {"orgId", "999"}});
  ASSERT_EQ(second.status, 200) << second.body;
  EXPECT_NE(second.json["id"], first.json["id"]) << "a record save always adds";
  EXPECT_EQ(find("records", first.json["id"])["amount"], "5.00");
  json added = find("records", second.json["id"]);
  EXPECT_EQ(added["settlementId"], nullptr);
  EXPECT_EQ(added["reconcileStatus"], "unmatched");
  // 5.00 + 7.00 = 12.00 shows both rows were stored and the first was not overwritten.
  EXPECT_EQ(cents(summary()["recordTotal"]) - cents(before["recordTotal"]), 12'00);

  // The organisation comes from the token: the second company sees none of it.
  const SignedIn other = second_admin();
  EXPECT_TRUE(find("accounts", acct, &other).is_null());
  EXPECT_TRUE(find("records", second.json["id"], &other).is_null());
}

TEST_F(PlatformApi, AmountsWithAThirdDecimalAreRefusedAsNumberOrTextAndNothingIsStored) {
  const std::string acct = add_account({{"accountName", "金额校验"}});
  const json before = summary();
  // Three decimals as text or as a number, a negative value, an empty string, text, null and an
  // array are each refused with a message.
  for (const json& amount : {json("12.345"), json(12.345), json("-1"), json(""), json("abc"), json(nullptr), json::array()}) {
    Reply r = add_record(acct, {{"amount", amount}});
    EXPECT_EQ(r.status, 400) << amount.dump();
    EXPECT_FALSE(r.message().empty()) << amount.dump();
  }
  // The "1,000" case shows that a thousands separator is refused too.
  for (const json& balance : {json("0.001"), json(99.999), json("1,000")}) {
    Reply r = post("accounts/save", {{"accountName", "三位小数余额"}, {"balance", balance}});
    EXPECT_EQ(r.status, 400) << balance.dump();
  }
  // An edit with a bad balance changes nothing: the account keeps the 0.00 it was created with.
  Reply edit = post("accounts/save", {{"id", acct}, {"accountName", "金额校验"}, {"balance", "3.141"}});
  EXPECT_EQ(edit.status, 400);
  EXPECT_EQ(find("accounts", acct)["balance"], "0.00");
  const json after = summary();
  // No record and no account were added by the refused saves.
  EXPECT_EQ(after["recordTotal"], before["recordTotal"]);
  EXPECT_EQ(after["accounts"].size(), before["accounts"].size());
}

TEST_F(PlatformApi, OtherValuesAreRefusedWithAReason) {
  const std::string acct = add_account({{"accountName", "取值校验"}});
  struct Case {
    std::string path;
    json body;
    int status;
  };
  // An unknown id gives 404; a bad value, a blank name or a missing accountId gives 400.
  const Case cases[] = {
      {"accounts/save", {{"accountName", "  "}}, 400},
      {"accounts/save", {{"accountName", "x"}, {"platform", "paypal"}}, 400},
      {"accounts/save", {{"accountName", "x"}, {"status", "frozen"}}, 400},
      {"accounts/save", {{"accountName", "x"}, {"currency", "dollar"}}, 400},
      {"accounts/save", {{"id", "987654321"}, {"accountName", "x"}}, 404},
      {"records/save", {{"amount", 1}}, 400},
      {"records/save", {{"accountId", "987654321"}, {"amount", 1}}, 404},
      {"records/save", {{"accountId", acct}, {"amount", 1}, {"reconcileStatus", "pending"}}, 400},
      {"records/save", {{"accountId", acct}, {"amount", 1}, {"postedAt", "2026-13-01"}}, 400},
      {"records/save", {{"accountId", acct}, {"amount", 1}, {"currency", "EUR"}}, 400},
  };
  for (const auto& c : cases) {
    Reply r = post(c.path, c.body);
    EXPECT_EQ(r.status, c.status) << c.path << " " << c.body.dump() << ": " << r.body;
    EXPECT_FALSE(r.message().empty()) << c.body.dump();
  }
}

TEST_F(PlatformApi, AnotherOrganisationCanNeitherSeeNorChangeTheAccounts) {
  const std::string acct = add_account({{"accountName", "本公司账号"}, {"balance", "77.00"}});
  const SignedIn other = second_admin();
  const json theirs = summary(&other);
  for (const auto& a : theirs["accounts"]) EXPECT_NE(a["id"], acct);
  // A foreign organisation gets 404, not 403, for another company's account on save, delete and
  // record add alike.
  EXPECT_EQ(post("accounts/save", {{"id", acct}, {"accountName", "被改了"}}, &other).status, 404);
  EXPECT_EQ(post("accounts/delete", {{"id", acct}}, &other).status, 404);
  EXPECT_EQ(add_record(acct, json::object(), &other).status, 404);
  EXPECT_EQ(find("accounts", acct)["accountName"], "本公司账号");
  // The other company's summary is unchanged by all these attempts.
  EXPECT_EQ(summary(&other), theirs) << "nothing of the demo company reaches the other's summary";
  EXPECT_EQ(post("summary", json::object(), &other).status, 200);

  const SignedIn viewer = second_viewer();
  // A user without the finance product is refused the summary with 403.
  EXPECT_EQ(post("summary", json::object(), &viewer).status, 403) << "no finance product, no platform data";
}

TEST_F(PlatformApi, ARecordWithoutAPostingDateIsPostedOnTheServicesLocalDay) {
  const std::string acct = add_account({{"accountName", "今日入账"}});
  const std::string local = local_today(), utc = utc_today();
  // If the dates matched, the test could not tell which day the service used.
  ASSERT_NE(local, utc) << "the zone was chosen so that the two dates differ";
  Reply r = add_record(acct, {{"amount", "1.00"}});
  ASSERT_EQ(r.status, 200) << r.body;
  const std::string posted = find("records", r.json["id"])["postedAt"];
  // The first ten characters of "YYYY-MM-DD HH:MM:SS" are the date.
  EXPECT_EQ(posted.substr(0, 10), local) << "UTC's day would be " << utc;
}

TEST_F(PlatformApi, ForeignCurrencyCountsInUsdOnlyAtARateAndIsNamedUntilThen) {
  // Francs: the books keep no rate for them, so only the page's own dollar rate counts them.
  const std::string acct = add_account({{"accountName", "瑞郎账号"}, {"currency", "chf"}, {"balance", "1000.00"}});
  // A lower-case currency code is stored in upper case.
  EXPECT_EQ(find("accounts", acct)["currency"], "CHF");
  // An empty currency falls back to the account's currency.
  Reply rec = add_record(acct, {{"amount", "200.00"}, {"currency", ""}});
  ASSERT_EQ(rec.status, 200) << rec.body;
  EXPECT_EQ(find("records", rec.json["id"])["currency"], "CHF") << "a record without a currency takes its account's";

  const json without = summary();
  EXPECT_EQ(without["unconvertedCurrencies"], json::array({"CHF"}));
  ASSERT_EQ(post("usd-rates/save", {{"currency", "CHF"}, {"usdRate", "1.08"}}).status, 204);
  const json with = summary();
  EXPECT_EQ(with["unconvertedCurrencies"], json::array());
  // 1000.00 × 1.08 = 1080.00 added to the USD balance total; 200.00 × 1.08 = 216.00 to the record
  // total.
  EXPECT_EQ(cents(with["totalBalance"]) - cents(without["totalBalance"]), 1080'00);
  EXPECT_EQ(cents(with["recordTotal"]) - cents(without["recordTotal"]), 216'00);
  EXPECT_EQ(post("usd-rates/list", json::object()).json, json::array({{{"currency", "CHF"}, {"usdRate", "1.08"}}}));

  // A rate with nine decimals and a rate for USD itself are both refused.
  EXPECT_EQ(post("usd-rates/save", {{"currency", "CHF"}, {"usdRate", "1.123456789"}}).status, 400);
  EXPECT_EQ(post("usd-rates/save", {{"currency", "USD"}, {"usdRate", "2"}}).status, 400);
  // Once an account has records, changing its currency is refused with 409.
  EXPECT_EQ(post("accounts/save", {{"id", acct}, {"accountName", "瑞郎账号"}, {"currency", "GBP"}}).status, 409)
      << "an account with records keeps its currency";
  const SignedIn other = second_admin();
  EXPECT_EQ(post("usd-rates/list", json::object(), &other).json, json::array()) << "rates belong to one organisation";
  // An empty rate removes the CHF rate, and CHF is listed as unconverted again.
  ASSERT_EQ(post("usd-rates/save", {{"currency", "CHF"}, {"usdRate", ""}}).status, 204);
  EXPECT_EQ(summary()["unconvertedCurrencies"], json::array({"CHF"}));
}

TEST_F(PlatformApi, ACurrencyTheBooksRateCountsAtTodaysExchangeRates) {
  // The company's own rates of today win over the official ones: euros at 8 yuan, dollars at 7.
  const std::string today = today_local().to_string();
  // Both rates are saved for today's date, so they apply to the summary taken next.
  for (const auto& [currency, yuan] : {std::pair{"EUR", "8"}, std::pair{"USD", "7"}})
    ASSERT_EQ(client().post("finance/erp/exchangeRate/saveMyCurrencyRate", {{"name", currency}, {"myprice", yuan}, {"byday", today}}, admin.auth()).status, 204);
  const json before = summary();
  const std::string acct = add_account({{"accountName", "欧元账号"}, {"currency", "EUR"}, {"balance", "1000.00"}});
  ASSERT_EQ(add_record(acct, {{"amount", "70.00"}, {"currency", ""}}).status, 200);
  const json after = summary();
  EXPECT_EQ(after["unconvertedCurrencies"], before["unconvertedCurrencies"]) << after;
  // 1000 EUR × 8 / 7 = 1142.857…, rounded to 1142.86; the 70 EUR record is 70 × 8 / 7 = 80.00.
  EXPECT_EQ(cents(after["totalBalance"]) - cents(before["totalBalance"]), 1142'86);  // 1000 × 8 / 7, to the cent
  EXPECT_EQ(cents(after["recordTotal"]) - cents(before["recordTotal"]), 80'00);
}

// Three dollar payouts of 80.00 of the second company, deposited on 05-01, 05-10 and 05-12 (UTC).
// Records of 80.00 arrive one by one; each takes the nearest payout no record holds yet, within
// three days, and the receivable report then counts it as paid.
TEST_F(PlatformApi, RecordsAreMatchedToTheNearestOpenSettlementPayoutAndCountAsPaid) {
  const SignedIn seller = second_admin();
  ApiClient api = client();
  std::string rows;
  // Each settlement contributes a summary row carrying its deposit date and an 80.00 USD total,
  // then one 80.00 order line.
  for (const auto& [id, deposit] : std::vector<std::pair<std::string, std::string>>{
           {"S-PM-1", "2023-05-10"}, {"S-PM-2", "2023-05-12"}, {"S-PM-3", "2023-05-01"}}) {
    rows += id + "\t2023-04-15 00:00:00 UTC\t2023-04-29 00:00:00 UTC\t" + deposit + " 08:00:00 UTC\t80.00\tUSD\t\t\t\t\t\t\t\t\t\n";
    rows += id + "\t\t\t\t\t\tOrder\t111-" + id + "\tAmazon.com\tItemPrice\tPrincipal\t80.00\t2023-04-16\tPM-SKU\t1\n";
  }
  auto imported = import_file(api, seller.auth(), settlement_report("pm.csv", rows, "云帆美国店"));
  ASSERT_TRUE(imported.ok()) << imported.why();

  // Accounts of the second company, which owns the imported payouts.
  const std::string usd = add_account({{"accountName", "匹配账号"}}, &seller);
  const std::string eur = add_account({{"accountName", "匹配欧元"}, {"currency", "EUR"}}, &seller);
  struct Case {
    std::string account, currency, posted;
    json settlement;  // null: left unmatched
    std::string why;
  };
  // Order matters: each case sees the payouts taken by earlier cases. 05-20 is eight days from
  // 05-12; 05-11 is one day from both 05-10 and 05-12, and the tie goes to S-PM-1.
  const std::vector<Case> cases = {
      {usd, "USD", "2023-05-20 10:00:00", nullptr, "eight days after the nearest payout"},
      {eur, "EUR", "2023-05-10 10:00:00", nullptr, "no euro payout"},
      {usd, "USD", "2023-05-11 10:00:00", "S-PM-1", "one day from 05-10 and 05-12: the earlier settlement id"},
      {usd, "USD", "2023-05-11 10:00:00", "S-PM-2", "S-PM-1 is taken"},
      {usd, "USD", "2023-05-11 10:00:00", nullptr, "05-01 is ten days away, the others are taken"},
      {usd, "USD", "2023-05-03 10:00:00", "S-PM-3", "two days after 05-01"},
  };
  for (const auto& c : cases) {
    // Every record is 80.00, so the amount agrees with each payout, and only currency and date
    // decide the match.
    Reply r = add_record(c.account, {{"amount", "80.00"}, {"currency", c.currency}, {"postedAt", c.posted}}, &seller);
    ASSERT_EQ(r.status, 200) << r.body;
    const json row = find("records", r.json["id"], &seller);
    EXPECT_EQ(row["settlementId"], c.settlement) << c.why;
    EXPECT_EQ(row["reconcileStatus"], c.settlement.is_null() ? "unmatched" : "matched") << c.why;
  }

  // The search narrows the receivable report to the imported settlements.
  Reply receivable = client().post("finance/erp/receivable-report/list", {{"page", 1}, {"limit", 50}, {"search", "S-PM"}}, seller.auth());
  ASSERT_EQ(receivable.status, 200) << receivable.body;
  int seen = 0;
  for (const auto& row : receivable.json["records"]) {
    // rfind with position 0 is a starts-with test on the settlement id.
    if (row["amazonSettlementId"].get<std::string>().rfind("S-PM-", 0) != 0) continue;
    ++seen;
    EXPECT_EQ(row["payoutAmount"], "80.00") << row.dump();
    EXPECT_EQ(row["status"], "已回款") << row.dump();
  }
  // All three payouts were taken by a record, so each is reported as paid.
  EXPECT_EQ(seen, 3);
}

}  // namespace
}  // namespace tovrel::testing

// Receipts against the real service: numbering, the pending-only transitions, confirmation into
// the fund journal at the day's rate (cents rounded half away from zero), the refusal of a foreign
// receipt without a rate, and the demo company's receipts.
#include <set>
#include <thread>

#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// Every test acts as the demo company's admin unless a helper is handed another `SignedIn`. The
// helpers wrap the service's HTTP calls under the `finance/erp/` prefix and check each call's
// expected status as they go.
class ReceiptApi : public ServiceSuite<DefaultService> {
 protected:
  // The base suite's `SetUp` runs first so the service is up before `demo_admin` signs in.
  void SetUp() override {
    ServiceSuite::SetUp();
    admin = demo_admin();
  }

  // A null `who` means the call goes out with `admin`'s credentials; passing a pointer lets a test
  // speak as another company.
  Reply post(const std::string& path, const json& body, const SignedIn* who = nullptr) {
    return client().post("finance/erp/" + path, body, (who ? *who : admin).auth());
  }
  Reply get(const std::string& path, const SignedIn* who = nullptr) {
    return client().get("finance/erp/" + path, (who ? *who : admin).auth());
  }

  // A fresh yuan account of this test, so balances move only by what the test does.
  std::string add_account(const std::string& name) {
    // `method` stays empty if no payment method is named 银行卡, and the account is then saved with
    // an empty `paymeth`.
    std::string method;
    for (const auto& m : get("account/getPaymentMethod").json)
      if (m["name"] == "银行卡") method = m["id"];
    // Account creation must answer 201; on failure the returned id is "", so later calls name no
    // real account.
    Reply r = post("account/saveAccount", {{"name", name}, {"paymeth", method}});
    EXPECT_EQ(r.status, 201) << r.body;
    return r.json.value("id", "");
  }
  // Returns the balance text as the account list reports it, or "?" when the account is not
  // listed, so a comparison fails visibly.
  std::string balance(const std::string& account) {
    for (const auto& a : get("account/getAccountAll").json)
      if (a["id"] == account) return a["balance"];
    return "?";
  }
  // The same rate is sent as both `price` and `myprice`. The `ASSERT_EQ` here returns only from
  // this helper, not from the calling test.
  void set_rate(const std::string& currency, const std::string& day, const std::string& rate) {
    Reply r = post("exchangeRate/saveMyCurrencyRate", {{"name", currency}, {"symbol", currency}, {"price", rate},
                                                       {"myprice", rate}, {"byday", day}});
    ASSERT_EQ(r.status, 204) << r.body;
  }
  // A save without an `id` creates a new receipt; the expected answer is 200 with the new id, else
  // "" is returned.
  std::string create(json body) {
    Reply r = post("receipt/save", body);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json.value("id", "");
  }
  json detail(const std::string& id, const SignedIn* who = nullptr) {
    Reply r = get("receipt/getdetail?id=" + id, who);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json;
  }
  // The filter is copied and `limit` forced to 200 so a test's own receipt is not pushed off the
  // first page by the demo company's receipts.
  json list(const json& filter) {
    json body = filter;
    body["limit"] = 200;
    Reply r = post("receipt/list", body);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json;
  }

  // Set in `SetUp` before each test.
  SignedIn admin;
};

// Each case creates a pending receipt on one account, confirms it, and checks three things: the
// detail's yuan amount and rate, the journal posting it links to, and the account's movement.
TEST_F(ReceiptApi, ConfirmBooksTheYuanAmountAtTheDaysRateRoundedHalfAwayFromZero) {
  const std::string account = add_account("收款测试户");
  set_rate("USD", "2020-06-01", "7.1");
  set_rate("JPY", "2020-06-01", "0.048123");
  set_rate("EUR", "2020-05-28", "7.8");  // an earlier day stands in for a day without a rate
  struct Case {
    const char* amount;
    const char* currency;
    const char* day;
    const char* cny;    // booked
    const char* rate;   // recorded on the receipt
  };
  // Worked rows: 1250.00 × 7.1 = 8875.00. The EUR receipt is dated 2020-06-01 but the only EUR
  // rate is on 2020-05-28, giving 100.00 × 7.8 = 780.00. A CNY receipt books its own amount with
  // rate "1".
  for (const auto& c : std::vector<Case>{
           {"1250.00", "USD", "2020-06-01", "8875.00", "7.1"},
           {"0.05", "USD", "2020-06-01", "0.36", "7.1"},              // 0.355 → 0.36
           {"12345.67", "JPY", "2020-06-01", "594.11", "0.048123"},   // 594.1107… → 594.11
           {"100.00", "EUR", "2020-06-01", "780.00", "7.8"},
           {"99.99", "CNY", "2020-06-01", "99.99", "1"},
       }) {
    // The account collects every case's booking, so only the change across this case is compared.
    const std::string before = balance(account);
    const std::string id = create({{"accountId", account}, {"amount", c.amount}, {"currency", c.currency},
                                   {"receiptDate", c.day}, {"source", "amazon-settlement"}});
    Reply confirmed = post("receipt/confirm", {{"id", id}});
    ASSERT_EQ(confirmed.status, 204) << c.currency << " " << c.amount << ": " << confirmed.body;
    const json d = detail(id);
    EXPECT_EQ(d["status"], "confirmed");
    EXPECT_EQ(d["cnyAmount"], c.cny) << c.currency << " " << c.amount;
    EXPECT_EQ(d["rate"], c.rate);
    // `postingId` is how the receipt points at its journal entry; the loop below looks that id up
    // among the day's postings.
    ASSERT_TRUE(d["postingId"].is_string());

    // The posting: in, on the receipt's day, project 收款, numbered like the receipt.
    Reply day = post("journal/findDetailByCondition", {{"acc", account}, {"createdate", c.day}});
    ASSERT_EQ(day.status, 200) << day.body;
    json posting;
    // Any other postings of that account and day are ignored; only the one whose id matches the
    // receipt's `postingId` is checked.
    for (const auto& p : day.json)
      if (p["id"] == d["postingId"]) posting = p;
    ASSERT_TRUE(posting.is_object()) << day.body;
    EXPECT_EQ(posting["ftype"], "in");
    EXPECT_EQ(posting["amount"], c.cny);
    EXPECT_EQ(posting["name"], "收款");
    EXPECT_EQ(posting["number"], d["number"]);
    // Balances are compared as integer cents so text formatting cannot decide the result, e.g.
    // "8875.00" → 887500.
    const auto cents = [](const std::string& t) { return std::llround(std::stod(t) * 100); };
    EXPECT_EQ(cents(balance(account)) - cents(before), cents(c.cny)) << c.currency << " " << c.amount;
  }
}

// No CAD rate is ever set, so confirmation must answer 409 with a message naming both the currency
// and the day. The receipt must stay pending and the fresh account at "0.00".
TEST_F(ReceiptApi, ForeignReceiptWithoutARateIsRefusedAndNothingIsBooked) {
  const std::string account = add_account("无汇率测试户");
  const std::string id = create({{"accountId", account}, {"amount", "500.00"}, {"currency", "CAD"},
                                 {"receiptDate", "2019-01-01"}, {"source", "multi-channel"}});
  Reply r = post("receipt/confirm", {{"id", id}});
  EXPECT_EQ(r.status, 409) << r.body;
  EXPECT_NE(r.message().find("CAD"), std::string::npos) << r.message();
  EXPECT_NE(r.message().find("2019-01-01"), std::string::npos) << r.message();
  EXPECT_EQ(detail(id)["status"], "pending");
  EXPECT_EQ(balance(account), "0.00");
}

// Three CNY receipts of 10.00 on one account: one is confirmed, one voided and one left pending,
// then every action is tried on each.
TEST_F(ReceiptApi, OnlyPendingReceiptsAreEditedConfirmedOrVoidedAndVoidingBooksNothing) {
  const std::string account = add_account("状态测试户");
  auto make = [&] { return create({{"accountId", account}, {"amount", "10.00"}, {"currency", "CNY"}, {"source", "other"}}); };
  const std::string confirmed = make(), voided = make(), pending = make();
  ASSERT_EQ(post("receipt/confirm", {{"id", confirmed}}).status, 204);
  const std::string after_confirm = balance(account);
  EXPECT_EQ(after_confirm, "10.00");
  ASSERT_EQ(post("receipt/void", {{"id", voided}}).status, 204);
  // Only the confirmation moved the balance; a void leaves it at 10.00.
  EXPECT_EQ(balance(account), after_confirm) << "voiding never touches the journal";
  EXPECT_EQ(detail(voided)["status"], "void");
  EXPECT_TRUE(detail(voided)["postingId"].is_null());

  struct Case {
    const char* call;
    std::string id;
    json extra;
    int status;
  };
  const json edit = {{"amount", "20.00"}, {"currency", "USD"}};
  // Any action on a confirmed or voided receipt is a 409, an edit of the pending one succeeds, an
  // unknown id is 404 and a missing id 400.
  for (const auto& c : std::vector<Case>{{"receipt/void", confirmed, {}, 409},
                                         {"receipt/confirm", confirmed, {}, 409},
                                         {"receipt/save", confirmed, edit, 409},
                                         {"receipt/confirm", voided, {}, 409},
                                         {"receipt/void", voided, {}, 409},
                                         {"receipt/save", voided, edit, 409},
                                         {"receipt/save", pending, edit, 200},
                                         {"receipt/confirm", "999999", {}, 404},
                                         {"receipt/confirm", "", {}, 400}}) {
    // Cases written with `{}` leave `extra` null, so an empty object is used instead before `id`
    // is added.
    json body = c.extra.is_object() ? c.extra : json::object();
    // An empty id sends no `id` field at all, which is the case expected to answer 400.
    if (!c.id.empty()) body["id"] = c.id;
    Reply r = post(c.call, body);
    EXPECT_EQ(r.status, c.status) << c.call << " " << c.id << ": " << r.body;
  }
  // After all the refused calls the confirmed receipt and the balance are exactly as before.
  EXPECT_EQ(detail(confirmed)["status"], "confirmed");
  EXPECT_EQ(balance(account), after_confirm);
  const json edited = detail(pending);
  EXPECT_EQ(edited["amount"], "20.00");
  EXPECT_EQ(edited["currency"], "USD");
  EXPECT_TRUE(edited["accountId"].is_null()) << "an edit sends the whole form; what it leaves out is cleared";
}

// Creation assigns its own "SK…" numbers and ignores a client's `number`. Malformed fields are
// refused with 400 and references to unknown records with 404.
TEST_F(ReceiptApi, TheServiceNumbersReceiptsAndRefusesWhatIsNotAReceipt) {
  // The amount is a JSON number here and a string elsewhere; both forms are accepted.
  const std::string a = create({{"amount", 0}, {"currency", "CNY"}, {"source", "other"}});
  // The client-supplied number "MINE-1" must be replaced, and lowercase "usd" is stored as "USD".
  const std::string b = create({{"amount", "1.00"}, {"currency", "usd"}, {"source", "other"}, {"number", "MINE-1"}});
  const json da = detail(a), db = detail(b);
  EXPECT_EQ(da["number"].get<std::string>().substr(0, 2), "SK");
  EXPECT_NE(da["number"], db["number"]);
  EXPECT_NE(db["number"], "MINE-1");
  EXPECT_EQ(db["currency"], "USD");
  EXPECT_EQ(da["amount"], "0.00") << "an amount of 0 is accepted";

  struct Case {
    json body;
    int status;
  };
  // The first seven cases fail validation: a negative, blank, non-numeric or missing amount, an
  // unknown currency word or source, and 2026-02-30, a day that does not exist. The last two name
  // an account or receipt that does not exist.
  for (const auto& c : std::vector<Case>{{{{"amount", -1}, {"currency", "CNY"}}, 400},
                                         {{{"amount", ""}, {"currency", "CNY"}}, 400},
                                         {{{"amount", "abc"}, {"currency", "CNY"}}, 400},
                                         {{{"currency", "CNY"}}, 400},
                                         {{{"amount", 1}, {"currency", "dollar"}}, 400},
                                         {{{"amount", 1}, {"source", "bank"}}, 400},
                                         {{{"amount", 1}, {"receiptDate", "2026-02-30"}}, 400},
                                         {{{"amount", 1}, {"accountId", "999999"}}, 404},
                                         {{{"id", "999999"}, {"amount", 1}}, 404}}) {
    Reply r = post("receipt/save", c.body);
    EXPECT_EQ(r.status, c.status) << c.body.dump() << ": " << r.body;
  }
}

// One GBP receipt is created with a distinctive remark and day, then listed under each filter to
// see that it is included or excluded as expected.
TEST_F(ReceiptApi, ListFiltersByStatusSourceDayAndText) {
  const std::string id = create({{"amount", "3.00"}, {"currency", "GBP"}, {"source", "collection-platform"},
                                 {"receiptDate", "2018-03-04"}, {"remark", "筛选专用 50%_off"}});
  // The generated number is read back so the search can be tried on it.
  const std::string number = detail(id)["number"];
  auto ids = [&](const json& filter) {
    std::set<std::string> out;
    const json page = list(filter);
    for (const auto& r : page["records"]) out.insert(r["id"]);
    return out;
  };
  EXPECT_TRUE(ids({{"search", "50%_off"}}).contains(id));
  // The remark holds a literal "50%_", so a search of "50%%" matches only if `%` is treated as a
  // wildcard.
  EXPECT_FALSE(ids({{"search", "50%%"}}).contains(id)) << "wildcards are matched literally";
  EXPECT_TRUE(ids({{"search", number}}).contains(id));
  EXPECT_TRUE(ids({{"fromDate", "2018-03-04"}, {"toDate", "2018-03-04"}}).contains(id));
  // A `fromDate` one day after the receipt's date must exclude it.
  EXPECT_FALSE(ids({{"fromDate", "2018-03-05"}}).contains(id));
  EXPECT_TRUE(ids({{"status", "pending"}, {"source", "collection-platform"}, {"search", "筛选专用"}}).contains(id));
  EXPECT_FALSE(ids({{"status", "confirmed"}, {"search", "筛选专用"}}).contains(id));
  // A status outside the three names is refused rather than matching nothing.
  EXPECT_EQ(post("receipt/list", {{"status", "done"}}).status, 400);
}

// Relies on the seeded demo data, not on receipts made by this test.
TEST_F(ReceiptApi, DemoCompanyHasReceiptsInEveryStatusAndSeveralCurrencies) {
  std::set<std::string> currencies;
  for (const char* status : {"pending", "confirmed", "void"}) {
    const json page = list({{"status", status}});
    EXPECT_GT(page["total"].get<int>(), 0) << status;
    for (const auto& r : page["records"]) currencies.insert(r["currency"]);
  }
  // The demo's receipts are its stores' payouts withdrawn to the bank, in their marketplaces' currencies.
  for (const char* c : {"USD", "EUR", "GBP", "CAD"}) EXPECT_TRUE(currencies.contains(c)) << c;
  // Every confirmed demo receipt must already carry its posting link and yuan amount.
  const json confirmed = list({{"status", "confirmed"}});
  for (const auto& r : confirmed["records"]) {
    EXPECT_TRUE(r["postingId"].is_string()) << r.dump();
    EXPECT_TRUE(r["cnyAmount"].is_string()) << r.dump();
  }
}

// Each call from the second company is answered as if the receipt did not exist. Afterwards the
// receipt is still pending for its own company.
TEST_F(ReceiptApi, AnotherCompanySeesNothingOfOurs) {
  const std::string id = create({{"amount", "7.00"}, {"currency", "CNY"}, {"source", "other"}});
  const SignedIn other = second_admin();
  EXPECT_EQ(get("receipt/getdetail?id=" + id, &other).status, 404);
  EXPECT_EQ(post("receipt/confirm", {{"id", id}}, &other).status, 404);
  EXPECT_EQ(post("receipt/void", {{"id", id}}, &other).status, 404);
  EXPECT_EQ(post("receipt/save", {{"id", id}, {"amount", 1}}, &other).status, 404);
  Reply page = post("receipt/list", json::object(), &other);
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.json["total"], 0);
  EXPECT_EQ(detail(id)["status"], "pending");
}

// Confirmation requires an account (400 naming `accountId`). A `settlementId` the company does not
// hold is refused with 400 naming it, on both create and edit.
TEST_F(ReceiptApi, ConfirmingNeedsAnAccountAndASettlementTheCompanyHolds) {
  const std::string loose = create({{"amount", "10.00"}, {"currency", "CNY"}, {"source", "other"}});
  Reply refused = post("receipt/confirm", {{"id", loose}});
  EXPECT_EQ(refused.status, 400) << refused.body;
  EXPECT_NE(refused.message().find("accountId"), std::string::npos) << refused.message();
  EXPECT_EQ(detail(loose)["status"], "pending");

  const std::string account = add_account("结算单校验户");
  Reply unknown = post("receipt/save", {{"amount", "10.00"}, {"accountId", account}, {"settlementId", "NO-SUCH"}});
  EXPECT_EQ(unknown.status, 400) << unknown.body;
  EXPECT_NE(unknown.message().find("NO-SUCH"), std::string::npos) << unknown.message();
  Reply edited = post("receipt/save", {{"id", loose}, {"amount", "10.00"}, {"accountId", account}, {"settlementId", "NO-SUCH"}});
  EXPECT_EQ(edited.status, 400) << edited.body;
  // The refused edit changed nothing: the settlement link is still empty and the account
  // untouched.
  EXPECT_EQ(detail(loose)["settlementId"], "");
  EXPECT_EQ(balance(account), "0.00");
}

// Bookings into a dollar account are converted into dollars through yuan at the day's rates. EUR
// 100.00 × 7.8 = 780 yuan, / 7 = 111.428… → 111.43; CNY 700.00 / 7 = 100.00.
TEST_F(ReceiptApi, AReceiptIntoADollarAccountBooksDollars) {
  std::string usd;
  for (const auto& a : get("account/findAccountArchiveAll").json)
    if (a["name"] == "PingPong 美元账户") usd = a["id"];
  ASSERT_FALSE(usd.empty());
  // The seeded dollar account is found among archived accounts and must be restored (204) before
  // receipts can use it.
  ASSERT_EQ(post("account/recoverAccountDelete", {{"id", usd}}).status, 204);
  set_rate("USD", "2020-07-01", "7");
  set_rate("EUR", "2020-07-01", "7.8");
  struct Case {
    const char* amount;
    const char* currency;
    const char* booked;  // dollars
  };
  for (const auto& c : {Case{"100.00", "USD", "100.00"}, Case{"100.00", "EUR", "111.43"}, Case{"700.00", "CNY", "100.00"}}) {
    const auto cents = [](const std::string& t) { return std::llround(std::stod(t) * 100); };
    const std::string before = balance(usd);
    const std::string id = create({{"accountId", usd}, {"amount", c.amount}, {"currency", c.currency}, {"receiptDate", "2020-07-01"}});
    Reply confirmed = post("receipt/confirm", {{"id", id}});
    ASSERT_EQ(confirmed.status, 204) << c.currency << ": " << confirmed.body;
    EXPECT_EQ(cents(balance(usd)) - cents(before), cents(c.booked)) << c.currency << " " << c.amount;
  }
}

// An edit and a confirmation of the same receipt run at once, on threads. Whichever wins, the
// stored amount must equal the booked one, and the balance must equal the sum of the bookings.
TEST_F(ReceiptApi, AnEditRacingTheConfirmationIsEitherBookedOrRefused) {
  const std::string account = add_account("编辑确认竞争户");
  // Two clients per receipt: sixteen at once on PostgreSQL, a few on SQLite, which takes one writer at a time.
  const int kReceipts = test_database_server() ? 8 : 2;
  std::vector<std::string> ids;
  // Each receipt starts at 100.00 CNY; the racing edit changes it to 209.00.
  for (int i = 0; i < kReceipts; ++i) ids.push_back(create({{"accountId", account}, {"amount", "100.00"}, {"currency", "CNY"}}));
  std::vector<int> edit_status(kReceipts), confirm_status(kReceipts);
  std::vector<std::thread> threads;
  for (int i = 0; i < kReceipts; ++i) {
    // `i` is captured by value and each thread writes only its own slot of the status vectors.
    threads.emplace_back([&, i] {
      edit_status[i] = client().post("finance/erp/receipt/save", {{"id", ids[i]}, {"accountId", account}, {"amount", "209.00"},
                                     {"currency", "CNY"}}, admin.auth()).status;
    });
    threads.emplace_back([&, i] {
      confirm_status[i] = client().post("finance/erp/receipt/confirm", {{"id", ids[i]}}, admin.auth()).status;
    });
  }
  // All threads are joined before any status is read.
  for (auto& t : threads) t.join();
  std::int64_t booked = 0;
  for (int i = 0; i < kReceipts; ++i) {
    // The edit lands before the confirmation (200) or is refused after it (409); nothing else is
    // acceptable.
    EXPECT_TRUE(edit_status[i] == 200 || edit_status[i] == 409) << edit_status[i];
    // The confirmation itself must always succeed.
    EXPECT_EQ(confirm_status[i], 204);
    const json d = detail(ids[i]);
    ASSERT_EQ(d["status"], "confirmed");
    // The booked yuan equals whichever amount, 100.00 or 209.00, was stored when the confirmation
    // ran, since CNY converts at 1.
    EXPECT_EQ(d["amount"], d["cnyAmount"]) << "the amount confirmed is the amount booked";
    booked += std::llround(std::stod(d["cnyAmount"].get<std::string>()) * 100);
  }
  // The account's balance in cents must equal the sum of every receipt's booked cents.
  EXPECT_EQ(std::llround(std::stod(balance(account)) * 100), booked);
}

}  // namespace
}  // namespace tovrel::testing

// Money documents reaching the books, against the real service: each test links accounts of its own
// to bank subjects of its own, so the demo books around them stay as they are.
#include <ctime>
#include <functional>
#include <thread>

#include "money.h"
#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

std::string today() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
  return text;
}

class FundBooksApi : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    ServiceSuite::SetUp();
    admin = demo_admin();
  }

  Reply post(const std::string& path, const json& body) { return c.post("finance/erp/" + path, body, admin.auth()); }
  Reply get(const std::string& path) { return c.get("finance/erp/" + path, admin.auth()); }
  Reply books_post(const std::string& path, const json& body) { return c.post("finance/accounting/" + path, body, admin.auth()); }
  Reply books_get(const std::string& path) { return c.get("finance/accounting/" + path, admin.auth()); }

  std::string subject_id(const std::string& code) {
    for (const auto& s : books_get("subjects/list?subjectCode=" + code).json)
      if (s["subjectCode"] == code) return s["subjectId"];
    ADD_FAILURE() << "no subject " << code;
    return "";
  }
  // A new leaf under parent (1002 bank deposits, 1012 other monetary funds), kept in currency.
  std::string money_subject(const std::string& name, const std::string& parent, const std::string& currency = "CNY") {
    Reply made = books_post("subjects", {{"subjectName", name}, {"parentCode", parent}, {"subjectType", 1}, {"direction", 1}});
    EXPECT_EQ(made.status, 201) << made.body;
    const std::string id = made.json.value("subjectId", "");
    if (currency != "CNY")
      EXPECT_EQ(c.put("finance/accounting/subjectCurrencies", {{"subjectId", id}, {"currency", currency}}, admin.auth()).status, 200);
    return id;
  }
  std::string fund_account(const std::string& name) {
    std::string method;
    for (const auto& m : get("account/getPaymentMethod").json)
      if (m["name"] == "银行卡") method = m["id"];
    Reply r = post("account/saveAccount", {{"name", name}, {"paymeth", method}});
    EXPECT_EQ(r.status, 201) << r.body;
    return r.json.value("id", "");
  }
  std::string item(const std::string& name) {
    for (const auto& i : get("account/getProject").json)
      if (i["name"] == name) return i["id"];
    ADD_FAILURE() << "no fee item " << name;
    return "";
  }
  Reply link(const std::string& kind, const std::string& account, const json& subject) {
    return post("fund-books/links", {{"accounts", json::array({{{"kind", kind}, {"id", account}, {"subjectId", subject}}})}});
  }
  Reply manual(const std::string& account, const std::string& direction, const std::string& amount) {
    return post("journal/save", {{"ftype", direction}, {"projectid", item("其他收入")}, {"amount", amount}, {"acct", account}});
  }
  // The vouchers whose source is the document number, with their lines.
  std::vector<json> vouchers_of(const std::string& number) {
    std::vector<json> out;
    Reply list = books_get("vouchers/list?pageNum=1&pageSize=50&summary=" + url_encode(number));
    EXPECT_EQ(list.status, 200) << list.body;
    for (const auto& v : list.json["rows"])
      if (v["originalDocNo"] == number) out.push_back(books_get("vouchers/" + v["voucherId"].get<std::string>()).json);
    return out;
  }
  // subject code → {debit, credit} cents of a voucher's lines.
  using Sides = std::map<std::string, std::pair<std::int64_t, std::int64_t>>;
  static Sides sides(const json& voucher) {
    Sides out;
    for (const auto& e : voucher["entries"]) out[e["subjectCode"]] = {e["debitCents"], e["creditCents"]};
    return out;
  }
  static std::string code_of(const json& voucher, const std::string& subject) {
    for (const auto& e : voucher["entries"])
      if (e["subjectId"] == subject) return e["subjectCode"];
    return "";
  }
  json check_row(const std::string& account) {
    Reply r = get("fund-books/check?month=" + today().substr(0, 7));
    EXPECT_EQ(r.status, 200) << r.body;
    for (const auto& a : r.json["accounts"])
      if (a["accountId"] == account) return a;
    ADD_FAILURE() << "no check row for account " << account;
    return json::object();
  }

  SignedIn admin;
  ApiClient c = client();
};

TEST_F(FundBooksApi, PaidRequestAndConfirmedReceiptDraftVouchersOnTheLinkedSubjects) {
  const std::string account = fund_account("记账测试基本户");
  const std::string bank = money_subject("记账测试银行", "1002");
  // Money put in before the link: in the journal, not in the books, so the check must name it.
  ASSERT_EQ(manual(account, "in", "500000.00").status, 200);
  ASSERT_EQ(link("fund", account, bank).status, 200);

  const Reply waiting = post("payment-form/list", {{"status", 1}, {"limit", 200}});
  ASSERT_FALSE(waiting.json["records"].empty()) << waiting.body;
  const json request = waiting.json["records"][0];
  const std::string number = request["number"];
  Reply paid = post("payment-form/paymentForm", {{"ids", json::array({request["id"]})}, {"payacc", account}});
  ASSERT_EQ(paid.status, 204) << paid.body;
  const std::string amount = get("payment-form/getdetail?id=" + request["id"].get<std::string>()).json["form"]["price"];

  auto paid_vouchers = vouchers_of(number);
  ASSERT_EQ(paid_vouchers.size(), 1u);
  const json& pay = paid_vouchers[0];
  EXPECT_EQ(pay["voucherStatus"], 1);  // pending review, so the list's batch review takes it
  EXPECT_EQ(pay["voucherType"], "付");
  EXPECT_EQ(pay["voucherDate"], today());
  const std::string bank_code = code_of(pay, bank);
  ASSERT_FALSE(bank_code.empty());
  // The whole request leaves the linked bank subject; its lines' items take the other side.
  std::int64_t other_debits = 0;
  for (const auto& e : pay["entries"])
    if (e["subjectId"] != bank) other_debits += e["debitCents"].get<std::int64_t>();
  const std::int64_t paid_cents = Money::parse(amount)->cents;
  EXPECT_EQ(sides(pay)[bank_code], std::make_pair(std::int64_t{0}, paid_cents));
  EXPECT_EQ(other_debits, paid_cents);

  // $15.79 at 7.0891 arrives in a yuan account as exactly ¥111.94.
  ASSERT_EQ(post("exchangeRate/saveMyCurrencyRate", {{"name", "USD"}, {"myprice", "7.0891"}, {"byday", today()}}).status, 204);
  Reply made = post("receipt/save", {{"accountId", account}, {"amount", "15.79"}, {"currency", "USD"}, {"receiptDate", today()},
                                     {"source", "amazon-settlement"}});
  ASSERT_EQ(made.status, 200) << made.body;
  ASSERT_EQ(post("receipt/confirm", {{"id", made.json["id"]}}).status, 204);
  auto received = vouchers_of(made.json["number"]);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0]["voucherType"], "收");
  EXPECT_EQ(sides(received[0]), (Sides{{bank_code, {111'94, 0}}, {"112201", {0, 111'94}}}));

  // Funds against books: nothing posted yet, so the subject holds nothing, the drafted vouchers wait
  // as unposted movement, and only the money put in before the link is named as not in the books.
  json row = check_row(account);
  EXPECT_EQ(row["subject"]["code"], bank_code);
  EXPECT_EQ(row["subjectBalance"], "0.00");
  EXPECT_EQ(row["agrees"], false);
  EXPECT_EQ(row["unbookedCount"], 1);
  EXPECT_EQ(row["unbooked"][0]["amount"], "500000.00");
  EXPECT_EQ(row["unbooked"][0]["kind"], "journal");

  // Once both are posted the only difference left is exactly that unbooked money.
  for (const json& id : {pay["voucherId"], received[0]["voucherId"]}) {
    ASSERT_EQ(books_post("vouchers/approve", json::array({id})).status, 200);
    ASSERT_EQ(books_post("vouchers/passVouchers", json::array({id})).status, 200);
  }
  row = check_row(account);
  const std::int64_t journal = std::llround(std::stod(row["journalBalance"].get<std::string>()) * 100);
  const std::int64_t subject = std::llround(std::stod(row["subjectBalance"].get<std::string>()) * 100);
  EXPECT_EQ(journal - subject, 500000'00) << row.dump();
  EXPECT_EQ(row["difference"], "500000.00");
}

TEST_F(FundBooksApi, UndoingAnEntryTakesItsUnpostedVoucherBackAndIsRefusedOncePosted) {
  const std::string account = fund_account("撤销测试户");
  ASSERT_EQ(link("fund", account, money_subject("撤销测试银行", "1002")).status, 200);

  Reply first = manual(account, "in", "120.00");
  ASSERT_EQ(first.status, 200) << first.body;
  ASSERT_TRUE(first.json["voucherLabel"].is_string()) << first.body;
  const std::string first_ref = "流水" + first.json["id"].get<std::string>();
  ASSERT_EQ(vouchers_of(first_ref).size(), 1u);
  EXPECT_EQ(sides(vouchers_of(first_ref)[0])["6051"], std::make_pair(std::int64_t{0}, std::int64_t{120'00}));
  ASSERT_EQ(post("journal/cancel", {{"id", first.json["id"]}}).status, 204);
  EXPECT_TRUE(vouchers_of(first_ref).empty());

  Reply second = manual(account, "out", "80.00");
  ASSERT_EQ(second.status, 200) << second.body;
  const std::string second_ref = "流水" + second.json["id"].get<std::string>();
  auto booked = vouchers_of(second_ref);
  ASSERT_EQ(booked.size(), 1u);
  ASSERT_EQ(books_post("vouchers/approve", json::array({booked[0]["voucherId"]})).status, 200);
  ASSERT_EQ(books_post("vouchers/passVouchers", json::array({booked[0]["voucherId"]})).status, 200);
  Reply refused = post("journal/cancel", {{"id", second.json["id"]}});
  EXPECT_EQ(refused.status, 409) << refused.body;
  EXPECT_NE(refused.body.find(second.json["voucherLabel"].get<std::string>()), std::string::npos) << refused.body;
  EXPECT_EQ(vouchers_of(second_ref).size(), 1u);
  // Reversed in the books, the entry may go: the books have already undone it.
  ASSERT_EQ(books_post("vouchers/reverse", {{"voucherId", booked[0]["voucherId"]}}).status / 100, 2);
  EXPECT_EQ(post("journal/cancel", {{"id", second.json["id"]}}).status, 204);
}

TEST_F(FundBooksApi, APlatformPayoutBooksTheOriginalDollarsAtTheDaysRate) {
  ASSERT_EQ(post("exchangeRate/saveMyCurrencyRate", {{"name", "USD"}, {"myprice", "7.1234"}, {"byday", today()}}).status, 204);
  Reply account = post("payment-platform/accounts/save", {{"platform", "pingpong"}, {"accountName", "记账测试美元"}, {"currency", "USD"},
                                                          {"balance", 0}, {"status", "active"}});
  ASSERT_EQ(account.status, 200) << account.body;
  const std::string usd = money_subject("记账测试美元户", "1012", "USD");
  ASSERT_EQ(link("platform", account.json["id"], usd).status, 200);
  Reply record = post("payment-platform/records/save", {{"accountId", account.json["id"]}, {"amount", "1234.56"}, {"currency", "USD"},
                                                        {"recordNo", "PAYOUT-FB-1"}, {"postedAt", today()},
                                                        {"reconcileStatus", "unmatched"}});
  ASSERT_EQ(record.status, 200) << record.body;
  auto vouchers = vouchers_of("PAYOUT-FB-1");
  ASSERT_EQ(vouchers.size(), 1u);
  json money_line;
  for (const auto& e : vouchers[0]["entries"])
    if (e["subjectId"] == usd) money_line = e;
  ASSERT_TRUE(money_line.is_object());
  // 1234.56 × 7.1234 = 8794.264704, rounded once, on the money line.
  EXPECT_EQ(money_line["debitCents"], 8794'26);
  EXPECT_EQ(money_line["currency"], "USD");
  EXPECT_EQ(money_line["originalAmount"], "1234.56");
  EXPECT_EQ(money_line["rate"], "7.1234");
  EXPECT_EQ(sides(vouchers[0])["112201"], std::make_pair(std::int64_t{0}, std::int64_t{8794'26}));
}

TEST_F(FundBooksApi, LinksAreProposedByBankAndRefusedWhenTheyCannotHoldTheMoney) {
  const std::string account = fund_account("招商银行测试户");
  const std::string other = fund_account("关联冲突测试户");
  const std::string cmb = money_subject("招商银行测试专户", "1002");
  Reply links = get("fund-books/links");
  ASSERT_EQ(links.status, 200) << links.body;
  json row;
  for (const auto& a : links.json["accounts"])
    if (a["id"] == account && a["kind"] == "fund") row = a;
  ASSERT_TRUE(row.is_object());
  EXPECT_TRUE(row["subject"].is_null());
  ASSERT_TRUE(row["proposed"].is_object()) << row.dump();
  // Of the chart's 招商银行 subjects, the one sharing most of the name.
  EXPECT_EQ(row["proposed"]["id"], cmb);

  ASSERT_EQ(link("fund", account, cmb).status, 200);
  struct Case {
    std::string account;
    json subject;
    int status;
  } cases[] = {
      {other, money_subject("美元测试户", "1002", "USD"), 400},  // a yuan account on a dollar subject
      {other, subject_id("6001"), 400},                         // not where money is kept
      {other, subject_id("1002"), 400},                         // not a leaf
      {other, cmb, 409},                                        // held by another account
      {"987654321", cmb, 404},
  };
  for (const auto& c : cases) {
    Reply r = link("fund", c.account, c.subject);
    EXPECT_EQ(r.status, c.status) << c.subject << " " << r.body;
  }
  // Unlinking frees the subject for the other account.
  ASSERT_EQ(link("fund", account, nullptr).status, 200);
  EXPECT_EQ(link("fund", other, cmb).status, 200);
}

// Last in the file: generating the month drafts every linked document of the month, the other tests' too.
TEST_F(FundBooksApi, AtMonthEndThePaymentsAndEntriesOfTheMonthAreBookedOnceInOneBatch) {
  const std::string account = fund_account("月末记账户");
  const std::string bank = money_subject("月末记账银行", "1002");
  ASSERT_EQ(link("fund", account, bank).status, 200);
  ASSERT_EQ(get("fund-books/settings").json["voucherTiming"], "document");
  ASSERT_EQ(post("fund-books/settings", {{"voucherTiming", "monthEnd"}}).status, 200);
  // Back to drafting at once however the test ends, for the tests that run after it.
  struct Restore {
    std::function<void()> undo;
    ~Restore() { undo(); }
  } restore{[this] { post("fund-books/settings", {{"voucherTiming", "document"}}); }};
  EXPECT_EQ(post("fund-books/settings", {{"voucherTiming", "weekly"}}).status, 400);

  Reply entry = manual(account, "in", "900000.00");
  ASSERT_EQ(entry.status, 200) << entry.body;
  EXPECT_TRUE(entry.json["voucherLabel"].is_null()) << entry.body;
  const std::string entry_ref = "流水" + entry.json["id"].get<std::string>();
  const Reply waiting = post("payment-form/list", {{"status", 1}, {"limit", 200}});
  ASSERT_FALSE(waiting.json["records"].empty()) << waiting.body;
  const json request = waiting.json["records"][0];
  const std::string number = request["number"];
  ASSERT_EQ(post("payment-form/paymentForm", {{"ids", json::array({request["id"]})}, {"payacc", account}}).status, 204);
  EXPECT_TRUE(vouchers_of(number).empty()) << "paid, not yet booked";
  EXPECT_TRUE(vouchers_of(entry_ref).empty());
  EXPECT_EQ(check_row(account)["unbookedCount"], 2);

  // Two clients generate the month at once, then one again: each document still has one voucher.
  const std::string month = today().substr(0, 7);
  Reply first, second;
  std::thread other([&] { second = client().post("finance/erp/fund-books/generate", {{"month", month}}, admin.auth()); });
  first = post("fund-books/generate", {{"month", month}});
  other.join();
  ASSERT_EQ(first.status, 200) << first.body;
  ASSERT_EQ(second.status, 200) << second.body;
  // One after the other: the same documents drafted by both, and the later replacing all the earlier drafted.
  EXPECT_EQ(first.json["drafted"], second.json["drafted"]);
  EXPECT_TRUE(first.json["replaced"] == first.json["drafted"] || second.json["replaced"] == second.json["drafted"])
      << first.body << second.body;
  Reply again = post("fund-books/generate", {{"month", month}});
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(again.json["replaced"], again.json["drafted"]) << again.body;
  EXPECT_EQ(post("fund-books/generate", {{"month", "2026-13"}}).status, 400);

  auto paid = vouchers_of(number);
  auto entered = vouchers_of(entry_ref);
  ASSERT_EQ(paid.size(), 1u);
  ASSERT_EQ(entered.size(), 1u);
  EXPECT_EQ(paid[0]["voucherStatus"], 1);
  EXPECT_EQ(sides(entered[0])[code_of(entered[0], bank)], std::make_pair(std::int64_t{900000'00}, std::int64_t{0}));
  EXPECT_EQ(check_row(account)["unbookedCount"], 0);

  // Each voucher names its document so the page can open it: the entry on its account's journal at its day.
  EXPECT_EQ(paid[0]["source"]["kind"], "payment");
  EXPECT_EQ(paid[0]["source"]["ref"], number);
  EXPECT_EQ(entered[0]["source"],
            (json{{"kind", "journal"}, {"ref", entry.json["id"]}, {"accountId", account}, {"day", today()}}));

  // A posted voucher stays when the month is generated again.
  for (const json& id : {entered[0]["voucherId"]}) {
    ASSERT_EQ(books_post("vouchers/approve", json::array({id})).status, 200);
    ASSERT_EQ(books_post("vouchers/passVouchers", json::array({id})).status, 200);
  }
  Reply after = post("fund-books/generate", {{"month", month}});
  ASSERT_EQ(after.status, 200) << after.body;
  EXPECT_GE(after.json["kept"].get<std::int64_t>(), 1);
  EXPECT_EQ(vouchers_of(entry_ref).front()["voucherId"], entered[0]["voucherId"]);
  EXPECT_EQ(vouchers_of(number).size(), 1u);
}

}  // namespace
}  // namespace tovrel::testing

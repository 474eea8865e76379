// The journal's rules as tables, then the day list and balances over a small hand-worked journal in
// a fresh database (no HTTP): the figures in the comments were added up by hand.
#include <gtest/gtest.h>

#include <ctime>
#include <set>

#include <nlohmann/json.hpp>

#include "auth/identity_repository.h"
#include "funds/accounts/account_repository.h"
#include "funds/accounts/fund_setup.h"
#include "funds/journal/journal_repository.h"
#include "funds/journal/journal_rules.h"
#include "tests/unit/temp_db.h"

namespace tovrel::funds {
namespace {

using nlohmann::json;

// Each case gives a JSON value and the cents posting_amount must yield, where cents is the amount
// times 100: "12.30" gives 1230, " 7 " is trimmed to 700, and the number 12.5 gives 1250. Zero in
// any spelling, negatives, a third decimal, empty text, null, thousands separators, exponents,
// booleans and arrays are all refused.
TEST(PostingAmount, TextAndNumbersWithAtMostTwoDecimalsAndAboveZero) {
  struct Case {
    json value;
    std::optional<std::int64_t> cents;  // nullopt: refused
  };
  const Case cases[] = {
      {"12.30", 1230}, {"0", std::nullopt}, {"-0", std::nullopt}, {"0.00", std::nullopt}, {0, std::nullopt},
      {" 7 ", 700}, {12.5, 1250}, {3, 300}, {"0.01", 1},
      {"12.345", std::nullopt}, {12.345, std::nullopt}, {"-1", std::nullopt}, {-0.01, std::nullopt},
      {"", std::nullopt}, {nullptr, std::nullopt}, {"1,000.00", std::nullopt}, {"1e3", std::nullopt},
      {true, std::nullopt}, {json::array(), std::nullopt},
  };
  for (const auto& c : cases) {
    auto amount = posting_amount(c.value);
    if (c.cents) {
      // This is an ASSERT inside the loop, so the first wrongly refused case ends the whole test
      // and the cases after it are not checked.
      ASSERT_TRUE(amount) << c.value.dump() << ": " << amount.error().message;
      EXPECT_EQ(amount->cents, *c.cents) << c.value.dump();
    } else {
      EXPECT_FALSE(amount) << c.value.dump() << " was taken";
    }
  }
}

// The refusal message is checked for its wording. "1e3" and "1,000.00" must be called not plain
// numbers, and "12.345" must be blamed on the two-decimal limit. "10000000000000.00" has exactly
// two decimals, so it must be refused for some other reason, and its message must not mention
// decimals.
TEST(PostingAmount, ARefusalSaysWhatIsWrongWithTheAmount) {
  struct Case {
    json value;
    const char* says;
  };
  for (const auto& c : {Case{"1e3", "不是普通"}, Case{"1,000.00", "不是普通"}, Case{"12.345", "两位小数"},
                        Case{"10000000000000.00", ""}}) {
    auto amount = posting_amount(c.value);
    ASSERT_FALSE(amount) << c.value.dump();
    // When says holds text, that text must appear in the message. Otherwise the only check is that
    // the two-decimals wording is absent.
    if (*c.says) {
      EXPECT_NE(amount.error().message.find(c.says), std::string::npos) << c.value.dump() << ": " << amount.error().message;
    } else {
      EXPECT_EQ(amount.error().message.find("两位小数"), std::string::npos) << c.value.dump() << ": " << amount.error().message;
    }
  }
}

// A posting can be cancelled only while it is live and its source is "manual" or "import". A
// cancelled manual posting is refused, and so are the "receipt", "payment" and "opening" sources,
// whatever their cancelled flag.
TEST(CancelRule, OnlyALiveManualPostingIsReversed) {
  struct Case {
    const char* source;
    bool cancelled, ok;
  };
  for (const auto& c : {Case{"manual", false, true}, Case{"manual", true, false}, Case{"import", false, true},
                        Case{"receipt", false, false},
                        Case{"payment", false, false}, Case{"opening", false, false}}) {
    // source_of turns the text into a Source, so this table also checks that spelling of each
    // source name.
    EXPECT_EQ(check_can_cancel({source_of(c.source), c.cancelled}).ok(), c.ok) << c.source << " cancelled=" << c.cancelled;
  }
}

// Opening and document postings are both refused, but with different messages. The opening refusal
// must not contain "单据", so it never tells the user to reverse the posting through a document.
TEST(CancelRule, AnOpeningBalanceIsNotSentToADocumentItDoesNotHave) {
  auto opening = check_can_cancel({Source::opening, false});
  auto document = check_can_cancel({Source::document, false});
  ASSERT_FALSE(opening.ok());
  ASSERT_FALSE(document.ok());
  EXPECT_NE(opening.error().message, document.error().message);
  EXPECT_EQ(opening.error().message.find("单据"), std::string::npos) << opening.error().message;
}

TEST(ClosingBalances, EachDayClosesAtTheBalanceNowLessWhatCameAfter) {
  // Balance now 1 220.00. Net per day: 03-01 +800, 03-02 +50 (a day the filter hides), 03-03 +470, 03-05 −100.
  const std::map<std::string, Money> net = {
      {"2026-03-01", Money{800'00}}, {"2026-03-02", Money{50'00}}, {"2026-03-03", Money{470'00}}, {"2026-03-05", Money{-100'00}}};
  // The rows are listed newest first, as the day list shows them. Each row's in and out are the
  // filtered sums and pass through unchanged, while only the balance is filled in.
  const std::vector<DaySums> shown = {{"2026-03-05", {}, Money{100'00}}, {"2026-03-03", Money{500'00}, Money{30'00}},
                                      {"2026-03-01", Money{1000'00}, Money{200'00}}};
  // The rows are traced as follows. 03-05 closes at the current 1220. 03-03 closes at 1220 −
  // (−100) = 1320. 03-01 closes at 1320 − 470 − 50 = 800, because the hidden +50 on 03-02 still
  // lies between the two shown days.
  auto rows = with_closing_balances(shown, Money{1220'00}, net);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 3u);
  EXPECT_EQ((*rows)[0].balance, Money{1220'00});
  EXPECT_EQ((*rows)[1].balance, Money{1320'00});
  EXPECT_EQ((*rows)[2].balance, Money{800'00}) << "03-02's +50 is not shown but still counts";
  EXPECT_EQ((*rows)[1].in, Money{500'00});

  // A sum that does not fit is refused, never wrapped.
  EXPECT_FALSE(with_closing_balances({{"2026-01-01", {}, {}}}, Money{INT64_MIN + 1}, {{"2026-01-02", Money{5}}}));
}

// every_bucket returns exactly n buckets numbered from 1, filling empty ones with zero in and out.
// Bucket 13 falls outside 1..12 and is dropped, and bucket 2's out of 7 lands at index 1.
TEST(Buckets, EveryBucketIsPresentWithZerosAndStrayOnesAreDropped) {
  auto months = every_bucket(12, {{2, {Money{5}, Money{7}}}, {13, {Money{1}, Money{1}}}});
  ASSERT_EQ(months.size(), 12u);
  EXPECT_EQ(months[0].n, 1);
  EXPECT_EQ(months[0].in, Money{});
  EXPECT_EQ(months[1].out, Money{7});
  EXPECT_EQ(every_bucket(29, {}).size(), 29u);
}

// ---- the hand-worked journal ------------------------------------------------------------------

std::int64_t at(int day, int hour = 10) {
  // Builds local midnight-plus-hour of the given day of the third month (tm_mon counts from 0). It
  // returns milliseconds, so the postings fall on the intended local calendar day whatever the
  // machine's zone.
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  // With -1, mktime decides daylight saving time itself instead of shifting the hour by one.
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm)) * 1000;
}

// Every test gets a fresh migrated database holding one organisation, two accounts, three fee
// items and the six postings below. The tests can therefore change state freely without affecting
// each other.
class Journal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(t.open());
    ASSERT_TRUE(db::migrate(t.db(), db::all_migrations(), 1));
    org = *auth::create_organization(t.db(), "流水测试", 1);
    ASSERT_TRUE(ensure_fund_setup(t.db(), org, 1));
    AccountRepository accounts(t.db());
    // The index into methods() is relied on. Index 0 is the method the default-account test
    // expects to rank before the one at index 3.
    auto methods = *accounts.methods(org);
    bank = *accounts.add(org, "银行卡A", methods[0].id, 1);
    cash = *accounts.add(org, "现金B", methods[3].id, 1);
    sales = *accounts.add_fee_item(org, "测试回款", 1);
    rent = *accounts.add_fee_item(org, "测试房租", 1);
    office = *accounts.add_fee_item(org, "测试办公", 1);

    // bank: 03-01 +1000 (doc SK1, LAMP) −200 rent; 03-03 −30 office, +500 (doc SK2, MUG); 03-05 −100 office.
    // cash: 03-02 +50 office.
    post(bank, sales, Direction::in, 1000'00, at(1), "SK1", "LAMP", "receipt");
    // This second posting on 03-01 gives that day both an in of 1000 and an out of 200.
    post(bank, rent, Direction::out, 200'00, at(1, 15));
    post(cash, office, Direction::in, 50'00, at(2));
    post(bank, office, Direction::out, 30'00, at(3));
    post(bank, sales, Direction::in, 500'00, at(3, 16), "SK2", "MUG", "receipt");
    // late keeps the id of the only posting on 03-05, which the reversal test cancels to make that
    // day disappear.
    late = post(bank, office, Direction::out, 100'00, at(5));
  }

  // Builds a PostingInput and adds it through the repository, with the posting time also passed as
  // the last argument. It uses EXPECT rather than ASSERT, so a failed add is recorded and returns
  // id 0. The source defaults to "manual", so these postings can be reversed, while the two
  // carrying documents are "receipt", which the cancel rule refuses.
  std::int64_t post(std::int64_t account, std::int64_t item, Direction d, std::int64_t cents, std::int64_t when,
                    std::string doc = "", std::string sku = "", std::string source = "manual") {
    PostingInput p{.account_id = account, .fee_item_id = item, .direction = d, .amount = Money{cents}, .posted_at_ms = when,
                   .doc_no = doc, .sku = sku, .source_kind = source};
    auto id = JournalRepository(t.db()).add(org, p, 1, when);
    EXPECT_TRUE(id) << id.error().message;
    return id ? *id : 0;
  }

  // "day in out balance" per row, in yuan, newest first.
  std::vector<std::string> days(JournalFilter f, db::Paging paging = {1, 20}) {
    auto page = JournalRepository(t.db()).days(org, f, paging);
    EXPECT_TRUE(page) << page.error().message;
    std::vector<std::string> out;
    if (!page) return out;
    // substr(5) drops the "YYYY-" prefix, so each row reads like "03-05 0.00 100.00 1170.00".
    for (const auto& d : page->rows)
      out.push_back(d.day.substr(5) + " " + d.in.to_string() + " " + d.out.to_string() + " " + d.balance.to_string());
    return out;
  }

  Money kept(std::int64_t account) {
    // Reads the stored balance column directly, bypassing the repository. That lets tests compare
    // the kept figure with recomputed_balance.
    return Money{(*t.db().query_one("SELECT balance_cents FROM fund_accounts WHERE id = ?", account))->integer(0)};
  }

  testing::TempDb t;
  std::int64_t org = 0, bank = 0, cash = 0, sales = 0, rent = 0, office = 0, late = 0;
};

// The bank alone holds 1000 − 200 − 30 + 500 − 100 = 1170, so 03-05 closes at 1170, 03-03 at 1170
// + 100 = 1270 and 03-01 at 1270 − 470 = 800. Across all accounts the cash +50 lifts the days from
// 03-02 on by 50. A search is matched against SKU, document number and fee item name, and "%"
// matches nothing, so no wildcard is applied.
TEST_F(Journal, DayListSumsEachDayAndClosesItAtTheRunningBalance) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    JournalFilter filter;
    V rows;
  };
  const Case cases[] = {
      {"one account", {.account_id = bank}, V{"03-05 0.00 100.00 1170.00", "03-03 500.00 30.00 1270.00", "03-01 1000.00 200.00 800.00"}},
      {"all accounts", {}, V{"03-05 0.00 100.00 1220.00", "03-03 500.00 30.00 1320.00", "03-02 50.00 0.00 850.00",
                              "03-01 1000.00 200.00 800.00"}},
      // A filter chooses the days and their sums; the balance still counts every posting.
      {"fee item", {.account_id = bank, .fee_item_id = sales}, V{"03-03 500.00 0.00 1270.00", "03-01 1000.00 0.00 800.00"}},
      {"search by SKU", {.account_id = bank, .search = "MUG"}, V{"03-03 500.00 0.00 1270.00"}},
      {"search by document", {.search = "SK1"}, V{"03-01 1000.00 0.00 800.00"}},
      {"search by item name", {.account_id = bank, .search = "房租"}, V{"03-01 0.00 200.00 800.00"}},
      {"search is literal", {.search = "%"}, V{}},
      {"dates", {.from = Date{2026, 3, 2}, .to = Date{2026, 3, 4}}, V{"03-03 500.00 30.00 1320.00", "03-02 50.00 0.00 850.00"}},
  };
  for (const auto& c : cases) EXPECT_EQ(days(c.filter), c.rows) << c.name;

  // A later page still closes each day at the right balance.
  EXPECT_EQ(days({.account_id = bank}, {2, 1}), V{"03-03 500.00 30.00 1270.00"});
  auto page = *JournalRepository(t.db()).days(org, {.account_id = bank}, {2, 1});
  // total counts days (three for the bank), not postings (five).
  EXPECT_EQ(page.total, 3);
}

// Cancelling the 100 out raises the stored bank balance from 1170 to 1270. The third and fourth
// arguments of cancel are stored as cancelled_by and cancelled_at.
TEST_F(Journal, ReversalKeepsTheRowTakesItOutOfDayAndBalanceAndHappensOnce) {
  ASSERT_EQ(kept(bank), Money{1170'00});
  JournalRepository journal(t.db());
  ASSERT_TRUE(journal.cancel(org, late, 7, 99));
  EXPECT_EQ(kept(bank), Money{1270'00});
  // The stored balance must agree with one recomputed from the live postings after the reversal.
  EXPECT_EQ(*journal.recomputed_balance(org, bank), kept(bank));
  EXPECT_EQ(days({.account_id = bank}), (std::vector<std::string>{"03-03 500.00 30.00 1270.00", "03-01 1000.00 200.00 800.00"}))
      << "a day whose only posting was reversed is no longer listed";
  auto row = *t.db().query_one("SELECT cancelled_by, cancelled_at FROM fund_postings WHERE id = ?", late);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->integer(0), 7);
  EXPECT_EQ(row->integer(1), 99);

  // A second cancel of the same posting is a conflict, not a silent success, so the balance cannot
  // be restored twice.
  auto again = journal.cancel(org, late, 7, 100);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code, "conflict");
  EXPECT_EQ(kept(bank), Money{1270'00}) << "a second reversal changes nothing";

  // The SK1 posting was added as "receipt", so cancelling it is a conflict as well.
  auto from_document = *t.db().query_one("SELECT id FROM fund_postings WHERE doc_no = 'SK1'");
  auto refused = journal.cancel(org, from_document->integer(0), 7, 100);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "conflict");

  auto other_org = *auth::create_organization(t.db(), "别家", 1);
  // For another organisation the posting does not exist at all, and it yields not_found rather
  // than conflict.
  EXPECT_EQ(journal.cancel(other_org, late, 7, 100).error().code, "not_found");
}

TEST_F(Journal, ArchivedAccountKeepsItsPostingsTakesNoNewOnesAndLeavesTheAllAccountsList) {
  AccountRepository accounts(t.db());
  ASSERT_TRUE(accounts.archive(org, cash, 1, 1));
  // With cash archived, the all-accounts list loses 03-02 and cash's 50 from every balance (1170,
  // not 1220).
  EXPECT_EQ(days({}), (std::vector<std::string>{"03-05 0.00 100.00 1170.00", "03-03 500.00 30.00 1270.00",
                                                 "03-01 1000.00 200.00 800.00"}));
  EXPECT_EQ(days({.account_id = cash}), (std::vector<std::string>{"03-02 50.00 0.00 50.00"})) << "its own history stays";
  PostingInput p{.account_id = cash, .fee_item_id = office, .direction = Direction::out, .amount = Money{1}, .posted_at_ms = at(6)};
  // Adding to an archived account is a conflict. After restore, the same input is accepted.
  auto refused = JournalRepository(t.db()).add(org, p, 1, 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "conflict");
  ASSERT_TRUE(accounts.restore(org, cash));
  EXPECT_TRUE(JournalRepository(t.db()).add(org, p, 1, 1));
}

// The default is sought method by method, in the order in which the bank method comes before cash.
// Setting a second bank card as default clears A's flag, so after it is archived the default falls
// to cash, not back to A.
TEST_F(Journal, DefaultAccountIsTheDefaultCardOfTheFirstMethodThatHasOne) {
  AccountRepository accounts(t.db());
  EXPECT_FALSE(accounts.default_account(org)->has_value());
  ASSERT_TRUE(accounts.set_default(org, cash, true));
  EXPECT_EQ(*accounts.default_account(org), cash);
  ASSERT_TRUE(accounts.set_default(org, bank, true));  // bank cards come before cash
  EXPECT_EQ(*accounts.default_account(org), bank);

  auto second = *accounts.add(org, "银行卡C", (*accounts.methods(org))[0].id, 1);
  ASSERT_TRUE(accounts.set_default(org, second, true));
  auto defaults = *t.db().query_one("SELECT COUNT(*) FROM fund_accounts WHERE org_id = ? AND is_default = 1", org);
  EXPECT_EQ(defaults->integer(0), 2) << "one per payment method: bank card C replaced A, cash kept its own";
  ASSERT_TRUE(accounts.archive(org, second, 1, 1));
  EXPECT_EQ(*accounts.default_account(org), cash) << "an archived account is no default";
}

// Built-in items can be neither renamed nor removed. An unused item is deleted outright, while one
// with postings (rent) keeps its row hidden, still names its postings and comes back under its old
// id when its name is added again.
TEST_F(Journal, FeeItemsBuiltInStayUsedOnesHideUnusedOnesGo) {
  AccountRepository accounts(t.db());
  auto builtin = *t.db().query_one("SELECT id FROM fund_fee_items WHERE org_id = ? AND is_system = 1", org);
  EXPECT_EQ(accounts.rename_fee_item(org, builtin->integer(0), "改名").error().code, "conflict");
  EXPECT_EQ(accounts.remove_fee_item(org, builtin->integer(0)).error().code, "conflict");

  auto unused = *accounts.add_fee_item(org, "临时项", 1);
  ASSERT_TRUE(accounts.remove_fee_item(org, unused));
  ASSERT_TRUE(accounts.remove_fee_item(org, rent));
  auto left = [&] {
    std::set<std::string> names;
    auto items = accounts.fee_items(org);
    for (const auto& i : *items) names.insert(i.name);
    return names;
  }();
  EXPECT_FALSE(left.contains("临时项"));
  EXPECT_FALSE(left.contains("测试房租"));
  EXPECT_EQ((*t.db().query_one("SELECT COUNT(*) FROM fund_fee_items WHERE id IN (?, ?)", unused, rent))->integer(0), 1)
      << "the used item is kept, hidden";
  EXPECT_EQ(days({.account_id = bank, .search = "房租"}).size(), 1u) << "its postings still carry its name";
  EXPECT_EQ(*accounts.add_fee_item(org, "测试房租", 1), rent) << "adding the name again brings it back";
}

TEST_F(Journal, BalancesAlreadyCarriedBecomeOpeningPostingsOnce) {
  auto other = *auth::create_organization(t.db(), "老账户", 1);
  // The account row is inserted directly with a balance but no postings. Fund setup must then turn
  // the balance into one opening posting and give the account a payment method.
  ASSERT_TRUE(t.db().execute(
      "INSERT INTO fund_accounts (org_id, account_name, bank_name, currency_code, balance_cents, created_at) VALUES (?, '老户', '农行', 'CNY', 58300, ?)",
      other, at(1)));
  ASSERT_TRUE(ensure_fund_setup(t.db(), other, 1));
  // The second setup run must not add another opening posting. The recomputed balance stays 583.00
  // rather than doubling, and the day list has one row.
  ASSERT_TRUE(ensure_fund_setup(t.db(), other, 2));
  auto accounts = *AccountRepository(t.db()).list(other, false);
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].balance, Money{58300});
  EXPECT_EQ(accounts[0].method_name, "银行卡");
  EXPECT_EQ(*JournalRepository(t.db()).recomputed_balance(other, accounts[0].id), Money{58300});
  auto page = *JournalRepository(t.db()).days(other, {}, {1, 20});
  ASSERT_EQ(page.rows.size(), 1u);
  EXPECT_EQ(page.rows[0].balance, Money{58300});
}

}  // namespace
}  // namespace tovrel::funds

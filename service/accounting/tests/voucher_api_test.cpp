// The voucher calls against the real service binary and a fresh database. Each test works in its
// own months of 2031, far from the demo vouchers, so the tests do not see each other's numbers.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// One entry row for voucher(). Debit and credit are json so that a case can send a number, a text
// amount, an empty string or null exactly as the service would receive it. The field order lets
// brace lists read {code, debit, credit, summary}.
struct Line {
  std::string code;  // subject code, "" for none
  // Null leaves that side without an amount. A line with both sides null and an empty code is the
  // fully blank line that the editing test expects the service to drop.
  json debit = nullptr, credit = nullptr;
  std::string summary = "测试分录";
};

// Fixture for every test below. Each test starts with the demo admin signed in and the 2031
// periods initialised. The helpers build request bodies and wrap the voucher calls, and subject
// ids are looked up lazily, once per organisation.
class VoucherApi : public ServiceSuite<DefaultService> {
 protected:
  // The base setup runs before any call made here. The 2031 periods are initialised for the demo
  // admin's organisation only.
  void SetUp() override {
    ServiceSuite::SetUp();
    admin = demo_admin();
    // ASSERT stops the test at once, because every date the tests use lies in 2031. A date outside
    // every period is refused with 409, as the closed-period test shows.
    ASSERT_EQ(c.get("finance/accounting/periods/initByYear?year=2031", admin.auth()).status, 200);
  }

  // The signed-in user is passed explicitly, so an edit can be tried as another organisation.
  Reply put(const std::string& path, const json& body, const SignedIn& who) { return c.put(path, body, who.auth()); }

  // Maps a subject code to that organisation's id. Passing who selects the second cache and that
  // user's token, so the same code resolves to the other organisation's id. A cache is filled only
  // when it is empty, so a subject created later is not seen unless the cache is cleared.
  std::string subject(const std::string& code, const SignedIn* who = nullptr) {
    auto& cache = who ? other_subjects : subjects;
    if (cache.empty()) {
      Reply all = c.get("finance/accounting/subjects/list", (who ? *who : admin).auth());
      // EXPECT rather than ASSERT, because the function returns a value. If the list fails, the
      // cache stays empty and the at() below throws for any code.
      EXPECT_EQ(all.status, 200) << all.body;
      // If a code appears twice in the list, the later id wins.
      for (const auto& s : all.json) cache[s["subjectCode"]] = s["subjectId"];
    }
    // at() throws for an unknown code instead of inserting an empty id, so a mistyped code fails
    // the test loudly.
    return cache.at(code);
  }

  // Builds the body used for both create and update. Entries keep the given order, and each line's
  // amounts are passed through unchanged, so the service sees the case's own JSON types.
  json voucher(const std::string& word, const std::string& number, const std::string& date, int status,
               const std::vector<Line>& lines) {
    json entries = json::array();
    for (const auto& l : lines) {
      json e = {{"summary", l.summary}, {"debitAmount", l.debit}, {"creditAmount", l.credit}};
      // An empty code sends a null subject instead of calling subject(""), which would throw.
      e["subjectId"] = l.code.empty() ? json(nullptr) : json(subject(l.code));
      entries.push_back(e);
    }
    // A null voucherId makes the body a new voucher. Update tests overwrite it with the stored id
    // before calling put.
    return {{"voucherId", nullptr}, {"voucherType", word},   {"voucherNo", number},
            {"voucherDate", date},  {"voucherStatus", status}, {"entries", entries}};
  }

  // A balanced two-line voucher: bank receives, revenue is earned.
  json sale(const std::string& number, const std::string& date, int status, const std::string& amount = "100.00") {
    // For example, sale("5", "2031-01-15", 1) gives a pending 记 voucher with debit 100201 100.00
    // and credit 6001 100.00, balanced at 10000 cents.
    return voucher("记", number, date, status, {{"100201", amount, nullptr, "收到货款"}, {"6001", nullptr, amount, "销售收入"}});
  }

  // Creates as whoever admin currently is. After the closed-period test reassigns admin, these
  // helpers act in the second organisation.
  Reply create(const json& body) { return c.post("finance/accounting/vouchers", body, admin.auth()); }
  Reply load(const std::string& id, const SignedIn* who = nullptr) {
    return c.get("finance/accounting/vouchers/" + id, (who ? *who : admin).auth());
  }
  // Gives -1 when the body has no voucherStatus, for example on a 404, so a missing voucher never
  // matches a status from 0 to 3.
  int status_of(const std::string& id) { return load(id).json.value("voucherStatus", -1); }
  // Both calls take a JSON array of ids. The table below shows approve moving status 1 to 2 and
  // pass moving 2 to 3.
  Reply approve(const json& ids) { return c.post("finance/accounting/vouchers/approve", ids, admin.auth()); }
  Reply pass(const json& ids) { return c.post("finance/accounting/vouchers/passVouchers", ids, admin.auth()); }
  // Asks which number the service would give next for a word and date, without creating anything.
  Reply next_no(const std::string& word, const std::string& date) {
    return c.post("finance/accounting/vouchers/nextVoucherNo", {{"voucherType", word}, {"voucherDate", date}}, admin.auth());
  }

  // A voucher brought to status 0, 1, 2 or 3 through the calls a user makes.
  std::string voucher_in_status(int status, const std::string& number, const std::string& date) {
    // Create refuses statuses 2 and 3, so the voucher is saved as 0 or 1 and then advanced.
    // Example: status 3 is created as 1, approve makes it 2, pass makes it 3.
    Reply made = create(sale(number, date, status == 0 ? 0 : 1));
    EXPECT_EQ(made.status, 201) << made.body;
    // The id is empty when creation failed. Later calls then fail with their own expectations
    // instead of the helper throwing.
    const std::string id = made.json.value("voucherId", "");
    if (status >= 2) {
      EXPECT_EQ(approve(json::array({id})).status, 200);
    }
    if (status >= 3) {
      EXPECT_EQ(pass(json::array({id})).status, 200);
    }
    // Checking the status here makes a failed setup show up at the helper rather than in the
    // test's later expectations.
    EXPECT_EQ(status_of(id), status);
    return id;
  }

  // A client is made for each test instance. admin is filled in by SetUp.
  ApiClient c = client();
  SignedIn admin;
  // Kept apart because subject ids differ between organisations.
  std::map<std::string, std::string> subjects, other_subjects;
};

// Every pairing of the four statuses with the four actions, each on a fresh voucher. All cases
// share one January date and take numbers 1 to 16 in turn, so no two cases clash on a number.
TEST_F(VoucherApi, StatusMovesOnlyFromPendingToReviewedToPosted) {
  enum class Action { approve, pass, update, remove };
  struct Case {
    int from;
    Action action;
    int http;
    int after;  // -1: gone
  };
  // Read a row as from status, action, expected HTTP code, status afterwards. For example, {0,
  // update, 200, 1}: saving a draft with the update body, which carries status 1, makes it
  // pending. {2, update, 409, 2}: a reviewed voucher cannot be saved and stays reviewed.
  const std::vector<Case> cases = {
      {0, Action::approve, 409, 0}, {0, Action::pass, 409, 0}, {0, Action::update, 200, 1}, {0, Action::remove, 204, -1},
      {1, Action::approve, 200, 2}, {1, Action::pass, 409, 1}, {1, Action::update, 200, 1}, {1, Action::remove, 204, -1},
      {2, Action::approve, 409, 2}, {2, Action::pass, 200, 3}, {2, Action::update, 409, 2}, {2, Action::remove, 409, 2},
      {3, Action::approve, 409, 3}, {3, Action::pass, 409, 3}, {3, Action::update, 409, 3}, {3, Action::remove, 409, 3},
  };
  int number = 0;
  for (const auto& k : cases) {
    // The pre-increment makes the first case number "1".
    const std::string no = std::to_string(++number);
    const std::string id = voucher_in_status(k.from, no, "2031-01-15");
    Reply r;
    switch (k.action) {
      case Action::approve: r = approve(json::array({id})); break;
      case Action::pass: r = pass(json::array({id})); break;
      case Action::update: {
        // The update keeps the voucher's own number, so the only possible refusal comes from the
        // status. The date and amount are changed.
        json body = sale(no, "2031-01-16", 1, "120.00");
        body["voucherId"] = id;
        r = put("finance/accounting/vouchers", body, admin);
        break;
      }
      case Action::remove: r = c.del("finance/accounting/vouchers/" + id, admin.auth()); break;
    }
    // The action is printed as its enum index: approve 0, pass 1, update 2, remove 3.
    const std::string label = "from " + std::to_string(k.from) + " action " + std::to_string(int(k.action));
    EXPECT_EQ(r.status, k.http) << label << ": " << r.body;
    // An after value of -1 means the voucher must be gone, so loading it answers 404.
    if (k.after < 0) {
      EXPECT_EQ(load(id).status, 404) << label;
    } else {
      EXPECT_EQ(status_of(id), k.after) << label;
    }
    // Each refused transition must carry a message for the user.
    if (r.status == 409) {
      EXPECT_FALSE(r.message().empty()) << label;
    }
  }
  // A save may only leave a voucher as a draft or pending; review and posting have their own calls.
  EXPECT_EQ(create(sale("90", "2031-01-15", 2)).status, 400);
  // Numbers 90 and 91 lie outside the 1 to 16 used by the table, so a taken number cannot be the
  // reason for the refusal.
  EXPECT_EQ(create(sale("91", "2031-01-15", 3)).status, 400);
}

// Amounts arrive as JSON numbers or as text, and the service must judge balance in whole cents.
// debit_cents is the service's debitTotalCents for each accepted case.
TEST_F(VoucherApi, BalanceIsExactToTheCentAndTotalsAreTheServices) {
  struct Case {
    std::string name;
    std::vector<Line> lines;
    int status;
    int http;
    // Left at zero for refused cases, where it is not checked.
    std::int64_t debit_cents = 0;
  };
  // Four cases are accepted: float edge, texts, unbalanced draft and red-ink reversal. That
  // matches the total of 4 listed below. A draft may be unbalanced or carry a blank line, but even
  // a draft may not have both sides on one line. Red ink balances with negative amounts on both
  // sides, giving -2000 debit cents.
  const std::vector<Case> cases = {
      // 0.1 + 0.2 is 0.30000000000000004 in binary floats; in cents it is 30 and balances 0.3.
      {"float edge", {{"660202", 0.1, nullptr}, {"660202", 0.2, nullptr}, {"1001", nullptr, 0.3}}, 1, 201, 30},
      {"texts", {{"660202", "0.10", ""}, {"660202", "0.20", ""}, {"1001", "", "0.30"}}, 1, 201, 30},
      {"third decimal", {{"660202", "100.00", nullptr}, {"660202", "50.005", nullptr}, {"1001", nullptr, "150.00"}}, 1, 400},
      {"third decimal as number", {{"660202", 50.005, nullptr}, {"1001", nullptr, 50.01}}, 1, 400},
      {"one cent short", {{"660202", "100.00", nullptr}, {"1001", nullptr, "99.99"}}, 1, 400},
      {"zero voucher", {{"660202", 0, nullptr}, {"1001", nullptr, 0}}, 1, 400},
      {"one line", {{"660202", "10.00", nullptr}}, 1, 400},
      {"both sides on a line", {{"660202", "10.00", "10.00"}, {"1001", nullptr, "0.00"}}, 1, 400},
      {"line without subject", {{"", "10.00", nullptr}, {"1001", nullptr, "10.00"}}, 1, 400},
      {"parent subject", {{"6602", "10.00", nullptr}, {"1001", nullptr, "10.00"}}, 1, 400},
      {"unbalanced draft", {{"660202", "10.00", nullptr}, {"", nullptr, nullptr, "待补"}}, 0, 201, 1000},
      {"draft with both sides", {{"660202", "10.00", "5.00"}}, 0, 400},
      {"red-ink reversal", {{"660202", "-20.00", nullptr}, {"1001", nullptr, "-20.00"}}, 1, 201, -2000},
  };
  int number = 0;
  for (const auto& k : cases) {
    // Every case goes into February 2031 under the word 付, with its own number.
    json body = voucher("付", std::to_string(++number), "2031-02-10", k.status, k.lines);
    body["totalAmount"] = 999999;  // what a caller claims is not what is stored
    Reply r = create(body);
    EXPECT_EQ(r.status, k.http) << k.name << ": " << r.body;
    if (r.status == 201) {
      // Total in cents as an exact integer.
      EXPECT_EQ(r.json["debitTotalCents"], k.debit_cents) << k.name;
      // totalAmount is in yuan, so 100 times it must equal the cents as a double. For example,
      // -20.00 gives -2000.
      EXPECT_EQ(r.json["totalAmount"].get<double>() * 100, static_cast<double>(k.debit_cents)) << k.name;
    } else {
      EXPECT_FALSE(r.message().empty()) << k.name;
    }
  }
  Reply listed = c.get("finance/accounting/vouchers/list?voucherDateStart=2031-02&voucherDateEnd=2031-02&pageSize=50",
                       admin.auth());
  // Listing happens before the subject checks below, so only the four accepted cases count.
  EXPECT_EQ(listed.json["total"], 4);  // only the accepted ones were stored

  // Disabled subjects and another organisation's subjects cannot carry entries.
  Reply made = c.post("finance/accounting/subjects",
                      {{"subjectName", "停用的费用"}, {"parentCode", "6602"}, {"subjectType", 5}, {"direction", 1}, {"status", 0}},
                      admin.auth());
  // ASSERT, because the next request needs the new subject's id.
  ASSERT_EQ(made.status, 201) << made.body;
  json disabled = voucher("付", "50", "2031-02-11", 1, {{"660202", "10.00", nullptr}, {"1001", nullptr, "10.00"}});
  // The body is first built with an enabled subject. Then its first entry is pointed at the new
  // subject, so that is the only difference.
  disabled["entries"][0]["subjectId"] = made.json["subjectId"];
  EXPECT_EQ(create(disabled).status, 400);
  // A second organisation with its own chart of accounts.
  SignedIn other = second_admin();
  json foreign = voucher("付", "51", "2031-02-11", 0, {{"660202", "10.00", nullptr}});
  // The voucher is a one-line draft, which the service would otherwise accept as unbalanced. The
  // refusal can therefore only come from the subject belonging to the other organisation.
  foreign["entries"][0]["subjectId"] = subject("660202", &other);
  EXPECT_EQ(create(foreign).status, 400);
}

TEST_F(VoucherApi, NothingChangesInAClosedPeriodOrOutsideEveryPeriod) {
  // Periods close in date order and reopen from the latest closed one, so this runs in the second
  // organisation, whose periods are all open (the demo company's months before last are closed).
  // The year 2000 comes before every other, and its first two months are empty.
  admin = second_admin();
  // The cache still holds the demo organisation's ids. Clearing it makes subject() reload from the
  // second organisation.
  subjects.clear();
  // Closing must begin at the earliest period, so the year 2000 is initialised. Closing 200001 and
  // 200002 first leaves 200003 next in line.
  for (const auto* year : {"2000", "2031"})
    ASSERT_EQ(c.get(std::string("finance/accounting/periods/initByYear?year=") + year, admin.auth()).status, 200) << year;
  for (const auto* month : {"200001", "200002"})
    ASSERT_EQ(c.get(std::string("finance/accounting/periods/closing?period=") + month, admin.auth()).status, 204) << month;
  // This pending voucher keeps 200003 from closing.
  const std::string pending = voucher_in_status(1, "1", "2000-03-05");
  Reply early = c.get("finance/accounting/periods/closing?period=200003", admin.auth());
  EXPECT_EQ(early.status, 409) << "a period with vouchers not yet posted stays open";
  ASSERT_EQ(approve(json::array({pending})).status, 200);
  ASSERT_EQ(pass(json::array({pending})).status, 200);
  // A reviewed voucher must also be posted before the month can close.
  const std::string reviewed = voucher_in_status(2, "2", "2000-03-06");
  ASSERT_EQ(pass(json::array({reviewed})).status, 200);
  ASSERT_EQ(c.get("finance/accounting/periods/closing?period=200003", admin.auth()).status, 204);

  // In the closed month, both create and the number query answer 409.
  EXPECT_EQ(create(sale("3", "2000-03-20", 0)).status, 409);
  EXPECT_EQ(next_no("记", "2000-03-20").status, 409);
  json moved_in = sale("1", "2000-03-20", 0);  // a draft elsewhere may not move into the closed month
  // A draft in the same organisation's April 2031, which the update below tries to move.
  const std::string april = voucher_in_status(0, "1", "2031-04-02");
  moved_in["voucherId"] = april;
  EXPECT_EQ(put("finance/accounting/vouchers", moved_in, admin).status, 409);
  // The refused update left the stored date unchanged.
  EXPECT_EQ(load(april).json["voucherDate"], "2031-04-02");

  // The periods list is a plain array here, not the {total, rows} shape of the voucher list. Page
  // size 1000 covers both years.
  Reply periods = c.get("finance/accounting/periods/list?pageNum=1&pageSize=1000", admin.auth());
  ASSERT_TRUE(periods.json.is_array());
  // Exactly one period may be current. 200003 must read status 3 after closing.
  int current = 0;
  for (const auto& p : periods.json) {
    current += p["isCurrent"].get<int>();
    if (p["periodCode"] == "200003") {
      EXPECT_EQ(p["periodStatus"], 3);
    }
  }
  EXPECT_EQ(current, 1);

  // Reopened, the month takes vouchers again.
  ASSERT_EQ(c.get("finance/accounting/periods/unclosing?period=200003&reason=x", admin.auth()).status, 204);
  // Number 3 is free again, because the refused create stored nothing.
  EXPECT_EQ(create(sale("3", "2000-03-20", 0)).status, 201);

  // A date no period covers cannot hold a voucher, not even a draft.
  Reply nowhere = create(sale("1", "2045-06-01", 0));
  // 2045 has no periods in this organisation. The refusal must quote the date.
  EXPECT_EQ(nowhere.status, 409);
  EXPECT_NE(nowhere.message().find("2045-06-01"), std::string::npos) << nowhere.message();
}

// Three pending vouchers numbered 1 to 3 and a draft numbered 4, all on one May date.
TEST_F(VoucherApi, BatchReviewAndPostAreAllOrNothing) {
  std::vector<std::string> pending;
  for (int i = 1; i <= 3; ++i) pending.push_back(voucher_in_status(1, std::to_string(i), "2031-05-08"));
  const std::string draft = voucher_in_status(0, "4", "2031-05-08");

  // The draft in the middle makes the whole batch fail.
  Reply refused = approve(json::array({pending[0], draft, pending[1]}));
  EXPECT_EQ(refused.status, 409);
  // The message names the blocking voucher as word-number with three digits.
  EXPECT_NE(refused.message().find("记-004"), std::string::npos) << refused.message();
  EXPECT_EQ(refused.message().find("记-001"), std::string::npos) << "only the vouchers in the way are named";
  // None of the pending vouchers was reviewed.
  for (const auto& id : pending) EXPECT_EQ(status_of(id), 1);

  // Only the first two are reviewed. The third stays pending, so passing all three is refused and
  // names 记-003.
  ASSERT_EQ(approve(json::array({pending[0], pending[1]})).status, 200);
  Reply mixed = pass(json::array({pending[0], pending[1], pending[2]}));
  EXPECT_EQ(mixed.status, 409);
  EXPECT_NE(mixed.message().find("记-003"), std::string::npos) << mixed.message();
  EXPECT_EQ(status_of(pending[0]), 2);
  EXPECT_EQ(status_of(pending[1]), 2);

  // Ids may be numbers (via stoll) as well as strings. The repeated id counts once, giving a count
  // of 2.
  Reply both = pass(json::array({std::stoll(pending[0]), pending[1], pending[1]}));  // numbers and repeats are fine
  EXPECT_EQ(both.status, 200) << both.body;
  EXPECT_EQ(both.json["count"], 2);
  // One admin both prepared and posted the voucher, so the two names match.
  EXPECT_EQ(load(pending[0]).json["postedBy"], load(pending[0]).json["preparerBy"]);

  // An empty array, an object and a non-numeric id are each rejected as malformed.
  for (const auto& bad : {json::array(), json::object(), json::array({"abc"})})
    EXPECT_EQ(approve(bad).status, 400) << bad.dump();
}

TEST_F(VoucherApi, NumbersAreUniquePerPeriodAndWordAndCountOnFromOne) {
  Reply first = next_no("记", "2031-06-03");
  ASSERT_EQ(first.status, 200) << first.body;
  // Numbers are padded to three digits.
  EXPECT_EQ(first.json["voucherNo"], "001");
  Reply made = create(sale("001", "2031-06-03", 0));
  ASSERT_EQ(made.status, 201);
  EXPECT_EQ(made.json["voucherNo"], "001");
  EXPECT_FALSE(made.json["voucherId"].get<std::string>().empty());
  // Any day in June asks for the same month, so the next number is 002.
  EXPECT_EQ(next_no("记", "2031-06-28").json["voucherNo"], "002");

  // The short form "1" is stored as 001, so this clashes across statuses and days in the month.
  Reply again = create(sale("1", "2031-06-20", 1));  // "1" is number 001
  EXPECT_EQ(again.status, 409);
  EXPECT_NE(again.message().find("记-001"), std::string::npos) << again.message();

  // Each word counts on its own, so 收 001 is free. An entry-less draft is accepted.
  EXPECT_EQ(create(voucher("收", "1", "2031-06-03", 0, {})).status, 201);  // another word
  EXPECT_EQ(create(sale("1", "2031-07-01", 0)).status, 201);                // another period
  EXPECT_EQ(create(sale("7", "2031-06-04", 0)).status, 201);
  // The next number follows the highest used, 007. The gap from 002 to 006 is not filled.
  EXPECT_EQ(next_no("记", "2031-06-04").json["voucherNo"], "008");
  EXPECT_EQ(next_no("收", "2031-06-04").json["voucherNo"], "002");
  // A word with no vouchers yet starts at 001.
  EXPECT_EQ(next_no("转", "2031-06-04").json["voucherNo"], "001");

  // Renumbering draft 001 to 7 clashes with the 7 made above. 002 is still free.
  json renumbered = sale("7", "2031-06-05", 0);
  renumbered["voucherId"] = made.json["voucherId"];
  EXPECT_EQ(put("finance/accounting/vouchers", renumbered, admin).status, 409);
  renumbered["voucherNo"] = "002";
  EXPECT_EQ(put("finance/accounting/vouchers", renumbered, admin).status, 200);

  // Refused: an empty number, a non-digit number, the word 借, and the number 0.
  for (const auto& [word, no] : std::vector<std::pair<std::string, std::string>>{{"记", ""}, {"记", "A1"}, {"借", "9"}, {"记", "0"}})
    EXPECT_EQ(create(voucher(word, no, "2031-06-06", 0, {})).status, 400) << word << no;
  // The number query refuses the word 现 as well.
  EXPECT_EQ(next_no("现", "2031-06-04").status, 400);
}

TEST_F(VoucherApi, EditingKeepsTheLinesItSendsAndDropsTheRest) {
  // The third line is fully blank.
  Reply made = create(voucher("转", "1", "2031-08-01", 0,
                              {{"1405", "300.00", nullptr}, {"2202", nullptr, "300.00"}, {"", nullptr, nullptr, ""}}));
  ASSERT_EQ(made.status, 201);
  // The blank line is not stored, so only two entries come back.
  ASSERT_EQ(made.json["entries"].size(), 2u) << "a fully blank line is not an entry";
  // The edit starts from the returned body, so stored entry ids travel with it.
  json edited = made.json;
  // The new list keeps only the former second entry, now first, plus a new line without an
  // entryId. The 1405 line is not sent, so it is dropped.
  edited["entries"] = json::array({made.json["entries"][1], {{"summary", "运费"}, {"subjectId", subject("660102")},
                                                              {"debitAmount", 20}, {"creditAmount", 0}}});
  // The kept line's credit changes from 300 to 20. This matches the new 20 debit and gives 2000
  // debit cents.
  edited["entries"][0]["creditAmount"] = 20;
  Reply saved = put("finance/accounting/vouchers", edited, admin);
  ASSERT_EQ(saved.status, 200) << saved.body;
  ASSERT_EQ(saved.json["entries"].size(), 2u);
  // The kept entry keeps its id but is renumbered to 1.
  EXPECT_EQ(saved.json["entries"][0]["entryId"], made.json["entries"][1]["entryId"]);
  EXPECT_EQ(saved.json["entries"][0]["entryNo"], 1);
  // The service fills in the subject name from the chart.
  EXPECT_EQ(saved.json["entries"][1]["subjectName"], "物流运费");
  EXPECT_EQ(saved.json["debitTotalCents"], 2000);

  // An entry id of another voucher cannot be taken over.
  Reply stranger = create(sale("2", "2031-08-02", 0));
  json theft = stranger.json;
  // Gives this voucher an entry id that belongs to the first voucher.
  theft["entries"][0]["entryId"] = saved.json["entries"][1]["entryId"];
  EXPECT_EQ(put("finance/accounting/vouchers", theft, admin).status, 400);
}

TEST_F(VoucherApi, AnotherOrganisationSeesAndTouchesNoneOfIt) {
  const std::string id = voucher_in_status(1, "1", "2031-09-09");
  SignedIn other = second_admin();
  // The other organisation gets the same 404 as for a missing voucher.
  EXPECT_EQ(load(id, &other).status, 404);
  EXPECT_EQ(c.del("finance/accounting/vouchers/" + id, other.auth()).status, 404);
  json body = sale("1", "2031-09-09", 1);
  body["voucherId"] = id;
  Reply edited = put("finance/accounting/vouchers", body, other);
  EXPECT_EQ(edited.status, 404);
  // The update message is the plain not-found text as well.
  EXPECT_EQ(edited.message(), "凭证不存在");
  EXPECT_EQ(c.post("finance/accounting/vouchers/approve", json::array({id}), other.auth()).status, 404);
  // None of the attempts changed the voucher.
  EXPECT_EQ(status_of(id), 1);

  Reply theirs = c.get("finance/accounting/vouchers/list?pageSize=500", other.auth());
  ASSERT_EQ(theirs.status, 200);
  for (const auto& v : theirs.json["rows"]) {
    EXPECT_NE(v["voucherId"], id);
  }
  // A subject id from the demo chart matches nothing in the other organisation.
  Reply by_our_subject = c.get("finance/accounting/vouchers/list?subjectId=" + subject("100201"), other.auth());
  EXPECT_EQ(by_our_subject.json["total"], 0);

  // The organisation header must name the token's organisation.
  EXPECT_EQ(c.get("finance/accounting/vouchers/" + id, Auth{admin.access_token, other.org_id}).status, 403);
}

TEST_F(VoucherApi, ListPagesByVoucherWithAllItsEntriesAndFilters) {
  const std::string month = "voucherDateStart=2031-10&voucherDateEnd=2031-10";
  // A pending voucher with four entries, made first, so on the list it comes last.
  ASSERT_EQ(create(voucher("记", "1", "2031-10-03", 1,
                           {{"660101", "10.00", nullptr, "平台佣金"}, {"660103", "20.00", nullptr, "广告费"},
                            {"660104", "30.00", nullptr, "仓储费"}, {"100202", nullptr, "60.00", "付款"}}))
                .status, 201);
  ASSERT_EQ(create(voucher("收", "1", "2031-10-04", 1, {{"100201", "5.00", nullptr, "利息 50%"}, {"660301", nullptr, "5.00", "利息"}})).status,
            201);
  ASSERT_EQ(create(voucher("转", "1", "2031-10-05", 0, {{"6401", "8.00", nullptr, "结转成本"}, {"1405", nullptr, "8.00", "结转成本"}})).status,
            201);

  Reply first = c.get("finance/accounting/vouchers/list?pageNum=1&pageSize=2&" + month, admin.auth());
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.json["total"], 3);
  ASSERT_EQ(first.json["rows"].size(), 2u);
  // 转 dated 10-05 is the latest of the three.
  EXPECT_EQ(first.json["rows"][0]["voucherType"], "转");  // newest first
  Reply second = c.get("finance/accounting/vouchers/list?pageNum=2&pageSize=2&" + month, admin.auth());
  ASSERT_EQ(second.json["rows"].size(), 1u);
  const json& four = second.json["rows"][0];
  ASSERT_EQ(four["entries"].size(), 4u) << "paging counts vouchers, not entry rows";
  EXPECT_EQ(four["entries"][3]["subjectName"], "工商银行一般户") << "the demo chart names 100202 as its fund account";
  EXPECT_EQ(four["entries"][3]["creditAmount"], 60.0);
  EXPECT_EQ(four["preparerBy"], "演示管理员");
  // Not yet reviewed, so there is no auditor.
  EXPECT_TRUE(four["auditorBy"].is_null());

  struct Case {
    std::string query;
    int total;
  };
  // Each filter is combined with the October range. voucherNo=001 finds three because each word
  // has its own 001. preparerBy matches part of the preparer's name.
  for (const auto& k : std::vector<Case>{
           {"subjectId=" + subject("6601"), 1},     // a parent finds its children's entries
           {"subjectId=" + subject("660301"), 1},
           {"subjectId=99999999", 0},
           {"summary=" + url_encode("结转"), 1},
           {"summary=" + url_encode("50%"), 1},     // the wildcard is a plain character
           {"summary=" + url_encode("%"), 1},
           {"voucherNo=001", 3},
           {"voucherNo=2", 0},
           {"voucherStatus=0", 1},
           {"preparerBy=" + url_encode("管理员"), 3},
           {"preparerBy=" + url_encode("别人"), 0},
       }) {
    Reply r = c.get("finance/accounting/vouchers/list?" + month + "&" + k.query, admin.auth());
    EXPECT_EQ(r.status, 200) << k.query << r.body;
    EXPECT_EQ(r.json["total"], k.total) << k.query;
  }
  // Each malformed filter alone is refused with 400.
  for (const auto& bad : {"voucherNo=abc", "voucherDateStart=2031-13", "voucherStatus=9", "pageSize=0", "subjectId=x"})
    EXPECT_EQ(c.get("finance/accounting/vouchers/list?" + std::string(bad), admin.auth()).status, 400) << bad;
}

TEST_F(VoucherApi, EntriesExportIsARealWorkbook) {
  ASSERT_EQ(create(voucher("记", "1", "2031-11-11", 1,
                           {{"660103", "1234.50", nullptr, "导出检查广告费"}, {"100201", nullptr, "1234.50", "导出检查付款"}}))
                .status, 201);
  // Filters by the parent 6601 and a summary fragment.
  Reply r = c.post("finance/accounting/entries/export", {{"subjectId", subject("6601")}, {"summary", "导出检查"}}, admin.auth());
  ASSERT_EQ(r.status, 200) << r.body;
  // Content-Type must name the spreadsheetml workbook type.
  EXPECT_NE(r.headers.find("Content-Type")->second.find("spreadsheetml"), std::string::npos);

  // The process id in the name keeps parallel runs from sharing one file.
  const auto file = std::filesystem::temp_directory_path() / ("tovrel-export-test-" + std::to_string(::getpid()) + ".xlsx");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // unzip reads it.
  std::ofstream(file, std::ios::binary) << r.body;
  auto unzip = [&](const std::string& member) {
    std::string out;
    // unzip -p writes the member to stdout with stderr discarded. A missing member therefore
    // yields an empty string.
    if (FILE* p = ::popen(("unzip -p '" + file.string() + "' '" + member + "' 2>/dev/null").c_str(), "r")) {
      char buffer[4096];
      // Reads until fread returns 0.
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
      ::pclose(p);
    }
    return out;
  };
  const std::string types = unzip("\\[Content_Types\\].xml");  // unzip reads brackets as a pattern
  const std::string sheet = unzip("xl/worksheets/sheet1.xml");
  // The file is removed before the checks, so a failed expectation leaves nothing behind.
  std::filesystem::remove(file);
  EXPECT_NE(types.find("spreadsheetml.worksheet"), std::string::npos) << types;
  EXPECT_NE(sheet.find("导出检查广告费"), std::string::npos) << sheet.substr(0, 2000);
  // The amount is a numeric cell, with 1234.50 written as 1234.5.
  EXPECT_NE(sheet.find("<v>1234.5</v>"), std::string::npos);
  EXPECT_EQ(sheet.find("导出检查付款"), std::string::npos) << "the bank line is not under 6601";
  EXPECT_NE(sheet.find("记-001"), std::string::npos);
  // The voucher's day as a date cell (2031-11-11 is serial day 48163), so a sheet sorts and filters it.
  EXPECT_NE(sheet.find("<v>48163</v>"), std::string::npos) << sheet.substr(0, 2000);
  EXPECT_EQ(sheet.find("2031-11-11"), std::string::npos) << "the day is no text cell";
}

TEST_F(VoucherApi, AmountsBeyondTheCapAreRefusedSoNoTotalCanWrap) {
  // 200 debit lines of 999 999 999 999 999.99 add up to more than 2^64 cents; credits were chosen
  // so the wrapped 64-bit sums matched and an unbalanced voucher was posted.
  std::vector<Line> lines(200, Line{"660202", "999999999999999.99", nullptr});
  // One credit line makes 201 lines in all.
  lines.push_back({"1001", nullptr, "4467440737095516.16"});
  Reply huge = create(voucher("记", "1", "2031-12-01", 1, lines));
  EXPECT_EQ(huge.status, 400) << huge.body;
  // The refusal must mention 上限.
  EXPECT_NE(huge.message().find("上限"), std::string::npos) << huge.body;

  // At the cap itself a full voucher still balances exactly, and its stored totals add up.
  std::vector<Line> at_cap(100, Line{"660202", "9999999999999.99", nullptr});
  // 100 debits and 100 credits, each 9999999999999.99. Each side totals 99999999999999900 cents,
  // which is below 2^63.
  at_cap.insert(at_cap.end(), 100, Line{"1001", nullptr, "9999999999999.99"});
  Reply made = create(voucher("记", "2", "2031-12-01", 1, at_cap));
  ASSERT_EQ(made.status, 201) << made.body.substr(0, 300);
  Reply listed = c.get("finance/accounting/vouchers/list?voucherDateStart=2031-12&voucherDateEnd=2031-12&pageSize=500",
                       admin.auth());
  ASSERT_EQ(listed.status, 200) << listed.body.substr(0, 300);
  // The accepted voucher lists as the month's only one.
  EXPECT_EQ(listed.json["total"], 1);
}

TEST_F(VoucherApi, AnEntryIdNamedTwiceIsRefusedAndTheStoredVoucherStaysBalanced) {
  Reply made = create(sale("1", "2031-12-05", 1));
  ASSERT_EQ(made.status, 201) << made.body;
  const std::string id = made.json.value("voucherId", "");
  const json stored = load(id).json;
  // The first entry's id is sent on both lines of the update below.
  const json entry_id = stored["entries"][0]["entryId"];

  json body = sale("1", "2031-12-05", 1);
  body["voucherId"] = id;
  body["entries"][0]["entryId"] = entry_id;
  body["entries"][1]["entryId"] = entry_id;
  Reply r = put("finance/accounting/vouchers", body, admin);
  EXPECT_EQ(r.status, 400) << r.body;

  // The refused update left the stored voucher as it was: two entries and 100.00 on each side.
  const json after = load(id).json;
  ASSERT_EQ(after["entries"].size(), 2u) << after.dump();
  EXPECT_EQ(after["debitTotal"], 100.0);
  EXPECT_EQ(after["creditTotal"], 100.0);
  double credits = 0;
  for (const auto& e : after["entries"]) credits += e["creditAmount"].get<double>();
  EXPECT_EQ(credits, 100.0);
}

TEST_F(VoucherApi, AFarPageIsRefusedInsteadOfWrappingToTheFirst) {
  // Each of these page numbers is refused with 400.
  for (const std::string page : {"9223372036854775807", "4611686018427387904", "1000000001"})
    EXPECT_EQ(c.get("finance/accounting/vouchers/list?pageSize=10&pageNum=" + page, admin.auth()).status, 400) << page;
  Reply far = c.get("finance/accounting/vouchers/list?pageSize=10&pageNum=1000000", admin.auth());
  ASSERT_EQ(far.status, 200) << far.body;
  // Page 1000000 is accepted and lies past every voucher, so it returns no rows.
  EXPECT_TRUE(far.json["rows"].empty());
}

// Refusals follow Accept-Language, and without it stay the Chinese the interface has always shown.
// What the organisation stored (a period's name, a voucher's word) is shown as stored in both.
TEST_F(VoucherApi, RefusalsFollowTheCallersLanguage) {
  // 2032 is initialised here only, so these vouchers stay apart from the 2031 tests.
  ASSERT_EQ(c.get("finance/accounting/periods/initByYear?year=2032", admin.auth()).status, 200);
  const std::string posted = voucher_in_status(3, "1", "2032-01-05");
  std::string january;
  // Finds January 2032's period id for the period delete below.
  for (const auto& p : c.get("finance/accounting/periods/list", admin.auth()).json)
    if (p["periodCode"] == "203201") january = p["periodId"];
  ASSERT_FALSE(january.empty());

  // Adds the bearer token and organisation header to the case's own headers. This is needed for
  // calls made on the raw client.
  auto with_auth = [&](httplib::Headers h) {
    h.emplace("Authorization", "Bearer " + admin.access_token);
    h.emplace("X-Enterprise-Id", admin.org_id);
    return h;
  };
  struct Case {
    std::string name;
    std::function<Reply(const httplib::Headers&)> call;
    int status;
    std::string zh, en;
  };
  const std::vector<Case> cases = {
      {"unbalanced voucher",
       [&](const httplib::Headers& h) {
         return c.post("finance/accounting/vouchers",
                       voucher("记", "2", "2032-01-06", 1, {{"660202", "100.00", nullptr}, {"1001", nullptr, "99.99"}}),
                       admin.auth(), h);
       },
       400, "借贷不平衡：借方合计 100.00，贷方合计 99.99，差额 0.01",
       "Debits and credits do not balance: total debit 100.00, total credit 99.99, difference 0.01"},
      {"reviewing a posted voucher",
       [&](const httplib::Headers& h) {
         return c.post("finance/accounting/vouchers/approve", json::array({posted}), admin.auth(), h);
       },
       409, "以下凭证不能审核，本次没有凭证被审核：记-001（2032-01-05）：已过账，只有待审核的凭证可以审核",
       "These vouchers cannot be reviewed, so none was reviewed: 记-001 (2032-01-05): status Posted; only vouchers "
       "with status Pending review can be reviewed"},
      {"deleting a posted voucher",
       [&](const httplib::Headers& h) {
         // The raw client needs the /api/v1 prefix written out. parse with exceptions off leaves a
         // discarded value for a non-JSON body, and no response gives an empty Reply.
         auto r = c.raw().Delete("/api/v1/finance/accounting/vouchers/" + posted, with_auth(h));
         return r ? Reply{r->status, r->body, json::parse(r->body, nullptr, false), r->headers} : Reply{};
       },
       409, "凭证 记-001 已过账，只有草稿或待审核的凭证可以删除",
       "Voucher 记-001 has status Posted; only drafts and vouchers pending review can be deleted"},
      {"deleting a period that holds a voucher",
       [&](const httplib::Headers& h) {
         // January holds the posted voucher, so the period cannot be deleted.
         auto r = c.raw().Delete("/api/v1/finance/accounting/periods/" + january, with_auth(h));
         return r ? Reply{r->status, r->body, json::parse(r->body, nullptr, false), r->headers} : Reply{};
       },
       409, "会计期间 2032年1月 中有 1 张凭证，不能删除",
       "Accounting period 203201 has 1 voucher and cannot be deleted"},
      {"a number already used in the month",
       [&](const httplib::Headers& h) {
         // A draft too is refused for a number already used.
         return c.post("finance/accounting/vouchers",
                       voucher("记", "1", "2032-01-07", 0, {{"660202", "1.00", nullptr}, {"1001", nullptr, "1.00"}}),
                       admin.auth(), h);
       },
       409, "凭证号 记-001 在 2032年1月 已被使用，请换一个凭证号",
       "Voucher number 记-001 is already used in 203201; choose another number"},
  };
  // Each case runs twice, first with no language header and then in en-US. Neither call changes
  // state, so both meet the same refusal.
  for (const auto& k : cases) {
    Reply chinese = k.call({});
    EXPECT_EQ(chinese.status, k.status) << k.name << ": " << chinese.body;
    EXPECT_EQ(chinese.message(), k.zh) << k.name;
    Reply english = k.call({{"Accept-Language", "en-US"}});
    EXPECT_EQ(english.status, k.status) << k.name << ": " << english.body;
    EXPECT_EQ(english.message(), k.en) << k.name;
  }
  // After both delete attempts, the posted voucher is still posted.
  EXPECT_EQ(status_of(posted), 3);
}

}  // namespace
}  // namespace tovrel::testing

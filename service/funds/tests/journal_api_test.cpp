// The funds calls against the real service binary and a fresh database. Each test works on accounts
// of its own (made through the calls), so the demo year and the other tests never change its sums.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "date.h"
#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// The funds calls as the demo company's admin; each helper takes another signed-in user in place
// of the admin when one is passed.
class FundsApi : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    ServiceSuite::SetUp();
    admin = demo_admin();
  }

  Reply post(const std::string& path, const json& body, const SignedIn* who = nullptr) {
    return client().post("finance/erp/" + path, body, (who ? *who : admin).auth());
  }
  Reply get(const std::string& path, const SignedIn* who = nullptr) {
    return client().get("finance/erp/" + path, (who ? *who : admin).auth());
  }

  // Looks the payment method's id up by its display name; a missing name records a failure and
  // returns empty, so the next call fails visibly.
  std::string method_id(const std::string& name, const SignedIn* who = nullptr) {
    for (const auto& m : get("account/getPaymentMethod", who).json)
      if (m["name"] == name) return m["id"];
    ADD_FAILURE() << "no payment method " << name;
    return "";
  }
  // Creates an account with the given payment method and expects 201; it returns the new id, or
  // empty when the reply holds none.
  std::string add_account(const std::string& name, const std::string& method = "银行卡", const SignedIn* who = nullptr) {
    Reply r = post("account/saveAccount", {{"name", name}, {"paymeth", method_id(method, who)}}, who);
    EXPECT_EQ(r.status, 201) << r.body;
    return r.json.value("id", "");
  }
  // Looks a fee item's id up by name, 其他支出 when none is given.
  std::string item_id(const std::string& name = "其他支出") {
    for (const auto& i : get("account/getProject").json)
      if (i["name"] == name) return i["id"];
    ADD_FAILURE() << "no fee item " << name;
    return "";
  }
  // Finds one account by id in a list call, by default the active accounts; an archived or unknown
  // id gives null.
  json account(const std::string& id, const std::string& list = "account/getAccountAll") {
    for (const auto& a : get(list).json)
      if (a["id"] == id) return a;
    return nullptr;
  }
  // Books a posting under the default fee item; an empty account leaves the field out, so the
  // service has to pick the default account.
  Reply save(const std::string& acct, const json& amount, const std::string& ftype = "in", const SignedIn* who = nullptr) {
    json body = {{"ftype", ftype}, {"projectid", item_id()}, {"amount", amount}, {"remark", "测试"}};
    if (!acct.empty()) body["acct"] = acct;
    return post("journal/save", body, who);
  }
  // Lists the journal by day; the reply holds a total and one record per day with its in sum, out
  // sum and closing balance.
  json days(const json& filter, const SignedIn* who = nullptr) {
    Reply r = post("journal/list", filter, who);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json;
  }

  SignedIn admin;
};

TEST_F(FundsApi, PostingsMoveTheBalanceAndTheDayAndAReversalMovesThemBack) {
  const std::string acct = add_account("接口测试卡");
  ASSERT_EQ(save(acct, "1000.00").status, 200);
  Reply out = save(acct, "120.50", "out");
  ASSERT_EQ(out.status, 200) << out.body;
  // The zero amount is refused and leaves the balance at 1000.00 - 120.50 = 879.50.
  EXPECT_EQ(save(acct, 0).status, 400) << "an amount must be positive";
  EXPECT_EQ(account(acct)["balance"], "879.50");

  json list = days({{"acc", acct}});
  // Both postings fall on today, so the account has one day row.
  ASSERT_EQ(list["total"], 1);
  EXPECT_EQ(list["records"][0]["insum"], "1000.00");
  EXPECT_EQ(list["records"][0]["outsum"], "120.50");
  EXPECT_EQ(list["records"][0]["balance"], "879.50");

  Reply detail = post("journal/findDetailByCondition", {{"createdate", list["records"][0]["createtime"]}, {"acc", acct}});
  ASSERT_EQ(detail.status, 200) << detail.body;
  // Without page and limit the day's postings come back as a bare array, here the in posting then
  // the out posting.
  ASSERT_EQ(detail.json.size(), 2u);
  EXPECT_EQ(detail.json[1]["ftype"], "out");
  EXPECT_EQ(detail.json[1]["amount"], "120.50");
  // A posting entered by hand carries no document number.
  EXPECT_EQ(detail.json[1]["number"], "");

  // The id is sent in the query string with an empty body; the repeated cancel below sends it in
  // the body, and both reach the same call.
  Reply cancel = client().post("finance/erp/journal/cancel?id=" + detail.json[1]["id"].get<std::string>(), json::object(), admin.auth());
  ASSERT_EQ(cancel.status, 204) << cancel.body;
  EXPECT_EQ(account(acct)["balance"], "1000.00");
  // The reversed posting no longer counts in the day's out sum.
  EXPECT_EQ(days({{"acc", acct}})["records"][0]["outsum"], "0.00");
  Reply again = post("journal/cancel", {{"id", detail.json[1]["id"]}});
  // A second reversal of the same posting is a conflict and leaves the balance alone.
  EXPECT_EQ(again.status, 409) << "nothing is reversed twice";
  EXPECT_FALSE(again.message().empty());
  EXPECT_EQ(account(acct)["balance"], "1000.00");
}

// A spreadsheet program sorts and filters the exported days only when they are date cells, and adds
// up the amounts only when they are numbers.
TEST_F(FundsApi, TheDayListExportHoldsDateCellsAndNumbers) {
  const std::string acct = add_account("导出测试卡");
  ASSERT_EQ(save(acct, "1234.50").status, 200);
  const std::string day = days({{"acc", acct}})["records"][0]["createtime"];
  const auto parsed = Date::parse(day);
  ASSERT_TRUE(parsed) << day;
  Reply r = post("journal/downExcelDate", {{"acc", acct}});
  ASSERT_EQ(r.status, 200) << r.body.substr(0, 200);
  // The process id in the name keeps parallel test runs from writing the same file.
  const auto file = std::filesystem::temp_directory_path() / ("tovrel-journal-export-" + std::to_string(::getpid()) + ".xlsx");
  std::ofstream(file, std::ios::binary) << r.body;
  std::string sheet;
  // unzip prints the first worksheet's XML; with unzip missing or the file no workbook, nothing is
  // read and the next assertion fails.
  if (FILE* p = ::popen(("unzip -p '" + file.string() + "' xl/worksheets/sheet1.xml 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) sheet.append(buffer, n);
    ::pclose(p);
  }
  std::filesystem::remove(file);
  ASSERT_FALSE(sheet.empty());
  const std::string serial = std::to_string(days_since_epoch(*parsed) + 25569);  // 1970-01-01 is day 25569
  EXPECT_NE(sheet.find("<v>" + serial + "</v>"), std::string::npos) << sheet.substr(0, 2000);
  // The day must not appear as written in the list, which would mean a text cell.
  EXPECT_EQ(sheet.find(day), std::string::npos) << "the day is no text cell: " << sheet.substr(0, 2000);
  // 1234.50 is stored as the number 1234.5, not as text.
  EXPECT_NE(sheet.find("<v>1234.5</v>"), std::string::npos) << sheet.substr(0, 2000);
}

TEST_F(FundsApi, AmountsAreRefusedWithAThirdDecimalABelowZeroOrNothingAndNothingIsStored) {
  const std::string acct = add_account("金额校验卡");
  // Three decimals as text and as a number, a negative, an empty string, a non-number and null are
  // all refused with a message.
  for (const json& amount : {json("12.345"), json(12.345), json("-1"), json(""), json("abc"), json(nullptr)}) {
    Reply r = save(acct, amount);
    EXPECT_EQ(r.status, 400) << amount.dump();
    EXPECT_FALSE(r.message().empty()) << amount.dump();
  }
  // After the refusals the account is still empty: no balance and no day rows.
  EXPECT_EQ(account(acct)["balance"], "0.00");
  EXPECT_EQ(days({{"acc", acct}})["total"], 0);
  // A posting must be in or out, and must name a fee item.
  EXPECT_EQ(post("journal/save", {{"ftype", "sideways"}, {"projectid", item_id()}, {"amount", "1"}, {"acct", acct}}).status, 400);
  EXPECT_EQ(post("journal/save", {{"ftype", "in"}, {"amount", "1"}, {"acct", acct}}).status, 400) << "a fee item is needed";
}

TEST_F(FundsApi, WholeAccountBodiesAreReadForTheirIdOnly) {
  const std::string acct = add_account("伪造余额卡");
  ASSERT_EQ(save(acct, "10.00").status, 200);
  // The account as the list returns it, then edited in its balance, name, organisation and payment
  // method.
  json forged = account(acct);
  forged["balance"] = "99999999.00";
  forged["name"] = "改过的名字";
  forged["orgId"] = "1";
  forged["paymethName"] = "现金";
  // The whole row is accepted, but only its id is used: the account becomes the default while none
  // of the edited fields change.
  ASSERT_EQ(post("account/updateAccountDefault", forged).status, 204);
  json now = account(acct);
  EXPECT_EQ(now["balance"], "10.00");
  EXPECT_EQ(now["name"], "伪造余额卡");
  EXPECT_EQ(now["paymethName"], "银行卡");
  EXPECT_EQ(now["isdefault"], true);
  // Clearing the default from the same forged body again changes only the default flag.
  ASSERT_EQ(post("account/cancelAccountDefault", forged).status, 204);
  EXPECT_EQ(account(acct)["isdefault"], false);
  EXPECT_EQ(account(acct)["balance"], "10.00");
}

TEST_F(FundsApi, APostingWithoutAnAccountGoesToTheDefaultAndIsRefusedWhenThereIsNone) {
  // The second organisation starts with one bank account and no default.
  SignedIn other = second_admin();
  const std::string fallback = add_account("云帆默认卡", "银行卡", &other);
  // The second organisation has no default account yet, so a posting without one is refused.
  Reply none = save("", "5.00", "in", &other);
  EXPECT_EQ(none.status, 400) << none.body;
  ASSERT_EQ(post("account/updateAccountDefault", {{"id", fallback}}, &other).status, 204);
  json item;
  for (const auto& i : get("account/getProject", &other).json)
    if (i["name"] == "其他收入") item = i["id"];
  // Without an account named, the posting goes to the default, and the reply says which account it
  // took.
  Reply made = post("journal/save", {{"ftype", "in"}, {"projectid", item}, {"amount", "5.00"}}, &other);
  ASSERT_EQ(made.status, 200) << made.body;
  EXPECT_EQ(made.json["acct"], fallback);

  ASSERT_EQ(post("account/updateAccountDelete", {{"id", fallback}}, &other).status, 204);
  // Once archived, the account is no longer the default, so a posting without an account is
  // refused again.
  EXPECT_EQ(post("journal/save", {{"ftype", "in"}, {"projectid", item}, {"amount", "5.00"}}, &other).status, 400)
      << "an archived account is nobody's default";
  // Naming the archived account itself is a conflict rather than a bad request.
  EXPECT_EQ(post("journal/save", {{"ftype", "in"}, {"projectid", item}, {"amount", "5.00"}, {"acct", fallback}}, &other).status, 409)
      << "no new postings to an archived account";
  json archived = nullptr;
  for (const auto& a : get("account/findAccountArchiveAll", &other).json)
    if (a["id"] == fallback) archived = a;
  ASSERT_FALSE(archived.is_null());
  EXPECT_EQ(archived["balance"], "5.00") << "its postings stay";
  // Restoring it leaves the second organisation's account active again.
  ASSERT_EQ(post("account/recoverAccountDelete", {{"id", fallback}}, &other).status, 204);
}

TEST_F(FundsApi, DocumentPostingsCannotBeReversedAndAnotherOrganisationSeesAndReversesNothing) {
  // The demo year has postings from receipts: a document number and no reversal.
  json list = days({{"search", "SK"}, {"limit", 1}});
  ASSERT_GE(list["total"].get<int>(), 1);
  Reply detail = post("journal/findDetailByCondition", {{"createdate", list["records"][0]["createtime"]}, {"search", "SK"}});
  ASSERT_FALSE(detail.json.empty());
  const json doc_posting = detail.json[0];
  EXPECT_NE(doc_posting["number"], "");
  // A posting made by a document cannot be reversed in the journal.
  EXPECT_EQ(post("journal/cancel", {{"id", doc_posting["id"]}}).status, 409);

  SignedIn other = second_admin();
  EXPECT_EQ(days({{"search", "SK"}}, &other)["total"], 0);
  // To the other organisation the posting does not exist: its reversal is 404, not the 409 the
  // owner gets.
  EXPECT_EQ(post("journal/cancel", {{"id", doc_posting["id"]}}, &other).status, 404);
  EXPECT_TRUE(post("journal/findDetailByCondition", {{"createdate", list["records"][0]["createtime"]}, {"acc", doc_posting["accountId"]}},
                   &other).json.empty());
  // The other organisation cannot archive this account either.
  EXPECT_EQ(post("account/updateAccountDelete", {{"id", doc_posting["accountId"]}}, &other).status, 404);
}

TEST_F(FundsApi, TheDayListPagesTheSameByPageLimitAndByCurrentpagePagesize) {
  // The fund journal sends page/limit, the expense day book currentpage/pagesize.
  json all = days({{"page", 1}, {"limit", 200}});
  ASSERT_GE(all["total"].get<int>(), 4) << "the demo year has days";
  // Pages of 3 and of 1, first and second, compared in both parameter styles.
  for (const auto& [page, size] : std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {2, 1}}) {
    json by_limit = days({{"page", page}, {"limit", size}});
    json by_pagesize = days({{"currentpage", page}, {"pagesize", size}});
    ASSERT_EQ(by_pagesize["records"].size(), static_cast<std::size_t>(size)) << page << "/" << size;
    EXPECT_EQ(by_pagesize["records"], by_limit["records"]) << page << "/" << size;
    // Page 2 of size 3 starts with the fourth day, index (2 - 1) * 3 = 3 of the full list.
    EXPECT_EQ(by_pagesize["records"][0]["createtime"], all["records"][(page - 1) * size]["createtime"]);
    EXPECT_EQ(by_pagesize["total"], all["total"]);
  }
  // currentpage without pagesize gives pages of 20 rows, or fewer when there are fewer days.
  EXPECT_EQ(days({{"currentpage", 1}})["records"].size(), std::min<std::size_t>(20, all["total"].get<std::size_t>()));
  // Page 0 and pages over 200 rows are refused.
  for (const json& bad : {json{{"currentpage", 0}, {"pagesize", 20}}, json{{"currentpage", 1}, {"pagesize", 201}}})
    EXPECT_EQ(post("journal/list", bad).status, 400) << bad.dump();
  // The day book's entries of a day carry the day as the list sent it, without an account.
  Reply day = post("journal/findDetailByCondition", {{"createdate", all["records"][0]["createtime"]}});
  // The day's postings are found by the day alone, with no account in the filter.
  ASSERT_EQ(day.status, 200) << day.body;
  EXPECT_FALSE(day.json.empty());
}

TEST_F(FundsApi, DemoAccountsBalanceIsTheirNewestDayClosingAndTheTotalCardAddsUp) {
  std::int64_t total = 0;
  // Every active account's balance must equal the closing balance of its newest day in the
  // journal.
  for (const auto& a : get("account/getAccountAll").json) {
    json list = days({{"acc", a["id"]}, {"limit", 1}});
    if (list["records"].empty()) {
      EXPECT_EQ(a["balance"], "0.00") << a["name"] << " has no postings";
      continue;
    }
    EXPECT_EQ(list["records"][0]["balance"], a["balance"]) << a["name"];
    // Only yuan accounts are added up, since the all-accounts list closes in yuan; llround keeps
    // 879.50 × 100 from being cut to 87949.
    if (a["currency"] == "CNY") total += static_cast<std::int64_t>(std::llround(std::stod(a["balance"].get<std::string>()) * 100));
  }
  json all = days({{"limit", 1}});
  // The newest day across all accounts closes at the sum of the yuan accounts' balances.
  EXPECT_EQ(static_cast<std::int64_t>(std::llround(std::stod(all["records"][0]["balance"].get<std::string>()) * 100)), total);

  // A year gives one point per month; a month gives one per day, 28 for February 2026.
  Reply line = get("journal/getLineData?year=2026");
  ASSERT_EQ(line.status, 200);
  EXPECT_EQ(line.json.size(), 12u) << "every month is present";
  Reply month = get("journal/getLineData?year=2026&month=2");
  EXPECT_EQ(month.json.size(), 28u);
  EXPECT_EQ(get("journal/getLineData?year=20x6").status, 400);
}

TEST_F(FundsApi, FeeItemsAndAccountNamesRefuseBlanksAndDuplicates) {
  // A name of spaces alone counts as blank.
  EXPECT_EQ(post("account/saveAccount", {{"name", "  "}, {"paymeth", method_id("现金")}}).status, 400);
  add_account("重名卡");
  EXPECT_EQ(post("account/saveAccount", {{"name", "重名卡"}, {"paymeth", method_id("现金")}}).status, 409);
  Reply added = post("project/saveProject", {{"name", "接口费用项"}});
  ASSERT_EQ(added.status, 201) << added.body;
  EXPECT_EQ(post("project/saveProject", {{"name", "接口费用项"}}).status, 409);
  EXPECT_EQ(post("project/updateProject", {{"id", added.json["id"]}, {"name", ""}}).status, 400);
  // The built-in fee item 销售回款 cannot be renamed.
  EXPECT_EQ(post("project/updateProject", {{"id", item_id("销售回款")}, {"name", "x"}}).status, 409) << "built-in";
  // The fee item is removed by id in the query string with an empty body.
  ASSERT_EQ(client().post("finance/erp/project/delProject?id=" + added.json["id"].get<std::string>(), json::object(), admin.auth()).status,
            204);
}

TEST_F(FundsApi, SixteenClientsBookingIntoOneAccountAtOnceLoseNoUpdate) {
  const std::string acct = add_account("并发记账卡");
  const std::string item = item_id();
  // The race needs PostgreSQL's concurrent writers; SQLite takes one writer at a time, so a few
  // clients there check the same sums without queueing sixteen behind its lock. Half the clients
  // confirm receipts dated on days of their own (other day rows, so nothing else makes them wait
  // for each other), half enter today's postings.
  const int kClients = test_database_server() ? 16 : 4, kEach = 5;
  // Receipts are made for the even clients only, before any thread starts, so the threads only
  // confirm them.
  std::vector<std::vector<std::string>> receipts(kClients);
  for (int i = 0; i < kClients; i += 2)
    for (int n = 0; n < kEach; ++n) {
      // Client i's receipts fall on day 10 + i / 2 of months 1 to 5 of 2020: client 0 gets
      // 2020-01-10 to 2020-05-10, client 2 gets 2020-01-11 to 2020-05-11.
      const std::string day = "2020-0" + std::to_string(1 + n) + "-" + std::to_string(10 + i / 2);
      Reply made = post("receipt/save", {{"accountId", acct}, {"amount", "1.00"}, {"currency", "CNY"}, {"receiptDate", day}});
      ASSERT_EQ(made.status, 200) << made.body;
      receipts[i].push_back(made.json["id"]);
    }
  // Each thread writes only its own slot, keeping its last failure, so the threads share no
  // written value.
  std::vector<std::string> failures(kClients);
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i)
    threads.emplace_back([&, i] {
      // Each thread uses a client of its own rather than the fixture's.
      ApiClient own = client();
      for (int n = 0; n < kEach; ++n) {
        // Even clients confirm their receipts; odd clients enter 1.00 postings to the same
        // account.
        Reply r = i % 2 == 0 ? own.post("finance/erp/receipt/confirm", {{"id", receipts[i][n]}}, admin.auth())
                             : own.post("finance/erp/journal/save",
                                        {{"ftype", "in"}, {"projectid", item}, {"amount", "1.00"}, {"acct", acct}}, admin.auth());
        if (r.status != 200 && r.status != 204) failures[i] = std::to_string(r.status) + " " + r.body;
      }
    });
  for (auto& t : threads) t.join();
  for (const auto& f : failures) EXPECT_EQ(f, "");
  // Every request books 1.00, so 16 clients of 5 end at 80.00 and 4 clients at 20.00; a lost
  // update would leave less.
  const std::string booked = std::to_string(kClients * kEach) + ".00";
  EXPECT_EQ(account(acct)["balance"], booked);
  json list = days({{"acc", acct}, {"limit", 1}});
  EXPECT_EQ(list["records"][0]["balance"], booked) << "the newest day closes at the kept balance";
}

TEST_F(FundsApi, PostingsSayWhetherTheyCanBeReversedAndAnOpeningBalanceIsRefusedAsOne) {
  // The second company's only account came with a balance, which became its opening posting.
  const SignedIn other = second_admin();
  json accounts = get("account/getAccountAll", &other).json;
  ASSERT_EQ(accounts.size(), 1u) << accounts.dump();
  const std::string acct = accounts[0]["id"];
  std::string item;
  for (const auto& i : get("account/getProject", &other).json)
    if (i["name"] == "其他支出") item = i["id"];
  // A posting entered by hand, so the account has a manual posting beside its opening one.
  Reply manual = post("journal/save", {{"ftype", "out"}, {"projectid", item}, {"amount", "5.00"}, {"acct", acct}}, &other);
  ASSERT_EQ(manual.status, 200) << manual.body;
  json list = days({{"acc", acct}, {"limit", 200}}, &other);
  std::map<std::string, json> by_kind;
  // Collects the postings of every day by kind; a later posting of the same kind replaces an
  // earlier one in the map.
  for (const auto& d : list["records"]) {
    Reply day = post("journal/findDetailByCondition", {{"createdate", d["createtime"]}, {"acc", acct}}, &other);
    ASSERT_EQ(day.status, 200) << day.body;
    for (const auto& p : day.json) by_kind[p["sourceKind"].get<std::string>()] = p;
  }
  ASSERT_TRUE(by_kind.contains("opening")) << list.dump();
  ASSERT_TRUE(by_kind.contains("manual"));
  // The opening posting says it cannot be reversed, the manual one that it can.
  EXPECT_EQ(by_kind["opening"]["cancellable"], false);
  EXPECT_EQ(by_kind["manual"]["cancellable"], true);
  Reply refused = post("journal/cancel", {{"id", by_kind["opening"]["id"]}}, &other);
  EXPECT_EQ(refused.status, 409) << refused.body;
  EXPECT_EQ(refused.message().find("单据"), std::string::npos) << "an opening balance has no document: " << refused.message();
  EXPECT_EQ(post("journal/cancel", {{"id", by_kind["manual"]["id"]}}, &other).status, 204);
}

TEST_F(FundsApi, AllAccountsAddUpOneCurrencyAtATimeAndNameTheOthers) {
  // The demo's dollar account, deleted at first start, comes back.
  std::string usd;
  // The dollar account is found among the archived accounts by its name.
  for (const auto& a : get("account/findAccountArchiveAll").json)
    if (a["name"] == "PingPong 美元账户") usd = a["id"];
  ASSERT_FALSE(usd.empty());
  ASSERT_EQ(post("account/recoverAccountDelete", {{"id", usd}}).status, 204);
  const json restored = account(usd);
  ASSERT_TRUE(restored.is_object());
  EXPECT_EQ(restored["currency"], "USD");

  // Each currency's balances added up separately, in cents.
  std::map<std::string, std::int64_t> by_currency;
  for (const auto& a : get("account/getAccountAll").json)
    by_currency[a["currency"].get<std::string>()] += std::llround(std::stod(a["balance"].get<std::string>()) * 100);
  auto balance_cents = [](const json& list) {
    return static_cast<std::int64_t>(std::llround(std::stod(list["records"][0]["balance"].get<std::string>()) * 100));
  };
  json yuan = days({{"limit", 1}});
  EXPECT_EQ(yuan["currency"], "CNY");
  // Without a currency the list closes in yuan and names every currency the accounts hold.
  EXPECT_EQ(yuan["currencies"], json::array({"CNY", "USD"}));
  EXPECT_EQ(balance_cents(yuan), by_currency["CNY"]) << "the dollars are not added to the yuan";
  // The code is accepted in lower case and answered as USD.
  json dollars = days({{"limit", 1}, {"currency", "usd"}});
  EXPECT_EQ(dollars["currency"], "USD");
  EXPECT_EQ(balance_cents(dollars), by_currency["USD"]);
  // Filtered to one account, the list closes in that account's currency.
  EXPECT_EQ(days({{"acc", usd}, {"limit", 1}})["currency"], "USD");
  // A word that is no currency code is refused.
  EXPECT_EQ(post("journal/list", {{"currency", "dollars"}}).status, 400);
}

TEST_F(FundsApi, ARestoredDefaultCardIsItsMethodsDefaultAgain) {
  // A cash account made its method's default, archived and restored.
  const std::string acct = add_account("恢复默认卡", "现金");
  ASSERT_EQ(post("account/updateAccountDefault", {{"id", acct}}).status, 204);
  ASSERT_EQ(post("account/updateAccountDelete", {{"id", acct}}).status, 204);
  ASSERT_EQ(post("account/recoverAccountDelete", {{"id", acct}}).status, 204);
  EXPECT_EQ(account(acct)["isdefault"], true);
}

TEST_F(FundsApi, ADaysPostingsArePagedWithTheirCount) {
  const std::string acct = add_account("分页明细卡");
  // Five postings of 1.00 to 5.00, all on today.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(save(acct, std::to_string(i + 1) + ".00").status, 200);
  const json day = days({{"acc", acct}})["records"][0]["createtime"];
  std::vector<std::string> amounts;
  for (int page = 1; page <= 3; ++page) {
    // With page and limit the reply is an object with the day's total and one page of records,
    // unlike the bare array without them.
    Reply r = post("journal/findDetailByCondition", {{"createdate", day}, {"acc", acct}, {"page", page}, {"limit", 2}});
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json["total"], 5);
    for (const auto& p : r.json["records"]) amounts.push_back(p["amount"]);
  }
  // Pages of 2, 2 and 1 together return all five postings in the order they were entered.
  EXPECT_EQ(amounts, (std::vector<std::string>{"1.00", "2.00", "3.00", "4.00", "5.00"}));
}

TEST_F(FundsApi, ACallAskedWithTheWrongMethodNamesTheOneItTakes) {
  // Each of these calls takes only POST, so asking with GET is refused.
  for (const char* path : {"journal/cancel?id=1", "project/updateProject?id=1&name=x", "payment-form/updateRemark?id=1&remark=x"}) {
    Reply r = get(path);
    EXPECT_EQ(r.status, 405) << path << ": " << r.body;
    // The refusal message names POST as the method the call takes.
    EXPECT_NE(r.message().find("POST"), std::string::npos) << path << ": " << r.message();
  }
  // An unknown path under the journal gives 404, not 405.
  EXPECT_EQ(get("journal/no-such-call").status, 404);
}

}  // namespace
}  // namespace tovrel::testing

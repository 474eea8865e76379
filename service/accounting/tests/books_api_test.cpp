// The period and subject calls against the real service. They work in the second demo
// organisation, whose books hold no demo vouchers, so leaf flags and periods are its own.
#include <map>

#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// The helpers send every request as the second organisation's administrator to the accounting
// routes, so each subject, period and voucher a test creates or changes belongs to that
// organisation.
class BooksApi : public ServiceSuite<DefaultService> {
 protected:
  // Signs in after the base fixture's own setup, once per test, so every test starts with a fresh
  // session.
  void SetUp() override {
    ServiceSuite::SetUp();
    yunfan = second_admin();
  }

  // Each helper prefixes "finance/accounting/" and attaches the session's auth, so tests pass only
  // the route tail: get("periods/" + id) requests finance/accounting/periods/<id>.
  Reply put(const std::string& path, const json& body) { return c.put("finance/accounting/" + path, body, yunfan.auth()); }
  Reply get(const std::string& path) { return c.get("finance/accounting/" + path, yunfan.auth()); }
  Reply post(const std::string& path, const json& body) { return c.post("finance/accounting/" + path, body, yunfan.auth()); }
  Reply del(const std::string& path) { return c.del("finance/accounting/" + path, yunfan.auth()); }

  // Filters the list by code and then still compares each row's code exactly, because the code
  // filter can return several rows (four for 1002 in the test below). Returns a JSON null when no
  // row matches.
  json subject(const std::string& code) {
    for (const auto& s : get("subjects/list?subjectCode=" + code).json)
      if (s["subjectCode"] == code) return s;
    return nullptr;
  }

  // One client, built once per fixture and shared by all four helpers.
  ApiClient c = client();
  // Set in SetUp; its auth() goes on every helper request, so the helpers can only be used after
  // SetUp has run.
  SignedIn yunfan;
};

TEST_F(BooksApi, SubjectListServesThePageAndThePicker) {
  Reply all = get("subjects/list");
  ASSERT_EQ(all.status, 200);
  ASSERT_TRUE(all.json.is_array());
  // Only a lower bound is checked, so the exact size of the chart is not fixed by this test.
  EXPECT_GT(all.json.size(), 80u);
  const json bank = subject("100201");
  EXPECT_EQ(bank["subjectName"], "工商银行基本户");
  EXPECT_EQ(bank["parentCode"], "1002");
  EXPECT_EQ(bank["subjectLevel"], 2);
  EXPECT_EQ(bank["direction"], 1);
  EXPECT_EQ(bank["isLeaf"], 1);
  EXPECT_EQ(bank["id"], bank["subjectId"]);  // the picker's names
  EXPECT_EQ(bank["name"], bank["subjectName"]);

  // Each query must return exactly count rows in this organisation's chart; the query text is
  // attached to any failure so the failing case names itself.
  struct Case {
    std::string query;
    std::size_t count;
  };
  // The last case sends a URL-encoded percent sign and expects no rows, so a literal % in the name
  // filter is not taken as match-all.
  for (const auto& k : std::vector<Case>{{"subjectCode=1002", 4},
                                         {"parentCode=2221", 6},
                                         {"subjectType=3&direction=2", 6},
                                         {"subjectName=" + url_encode("应交"), 6},
                                         {"subjectName=" + url_encode("%"), 0}}) {
    Reply r = get("subjects/list?" + k.query);
    EXPECT_EQ(r.status, 200) << k.query;
    EXPECT_EQ(r.json.size(), k.count) << k.query;
  }
  // A subjectType outside the accepted set is refused with 400 rather than answered with an empty
  // list.
  EXPECT_EQ(get("subjects/list?subjectType=9").status, 400);
  // Fetching by id returns the same subject that the code search found.
  EXPECT_EQ(get("subjects/" + bank["subjectId"].get<std::string>()).json["subjectCode"], "100201");

  // Writing the standard chart again adds nothing the organisation already has.
  EXPECT_EQ(get("subjects/init/current").json["added"], 0);
}

TEST_F(BooksApi, TheServiceKeepsLevelsAndLeavesTrueToTheTree) {
  // A child without a code gets the next code under its parent, and the parent stops being a leaf.
  Reply child = post("subjects", {{"subjectName", "零钱"}, {"parentCode", "1001"}, {"subjectType", 1},
                                  {"direction", 1}, {"subjectLevel", 4}, {"isLeaf", 0}});
  ASSERT_EQ(child.status, 201) << child.body;
  // The code is derived from the parent: 1001 has no children yet, so the first child gets the
  // suffix 01 and becomes 100101.
  EXPECT_EQ(child.json["subjectCode"], "100101");
  EXPECT_EQ(child.json["subjectLevel"], 2) << "the level follows the parent, not the form";
  EXPECT_EQ(child.json["isLeaf"], 1);
  EXPECT_EQ(subject("1001")["isLeaf"], 0);
  // While 1001 has a child it cannot be deleted (409). Deleting the child (204) makes 1001 a leaf
  // again, so the leaf flag follows the tree in both directions.
  EXPECT_EQ(del("subjects/" + subject("1001")["subjectId"].get<std::string>()).status, 409);
  EXPECT_EQ(del("subjects/" + child.json["subjectId"].get<std::string>()).status, 204);
  EXPECT_EQ(subject("1001")["isLeaf"], 1);

  struct Case {
    std::string name;
    json body;
    int http;
  };
  // Malformed or inconsistent bodies get 400. Only the code that already exists gets 409.
  for (const auto& k : std::vector<Case>{
           {"another type under a parent", {{"subjectName", "x"}, {"parentCode", "1002"}, {"subjectType", 2}, {"direction", 2}}, 400},
           {"top level without a code", {{"subjectName", "x"}, {"subjectType", 1}, {"direction", 1}}, 400},
           {"code taken", {{"subjectCode", "1001"}, {"subjectName", "x"}, {"subjectType", 1}, {"direction", 1}}, 409},
           {"code with letters", {{"subjectCode", "10A1"}, {"subjectName", "x"}, {"subjectType", 1}, {"direction", 1}}, 400},
           {"no direction", {{"subjectCode", "1999"}, {"subjectName", "x"}, {"subjectType", 1}}, 400},
           {"blank name", {{"subjectCode", "1999"}, {"subjectName", "  "}, {"subjectType", 1}, {"direction", 1}}, 400},
           {"unknown parent", {{"subjectName", "x"}, {"parentCode", "8888"}, {"subjectType", 1}, {"direction", 1}}, 400},
       }) {
    Reply r = post("subjects", k.body);
    EXPECT_EQ(r.status, k.http) << k.name << ": " << r.body;
  }

  // Moving keeps the tree a tree: under another parent yes, under its own descendant no.
  json usd = subject("100203");
  // 100203 moves under 1012. 1002 still has other children, such as 100201, so it stays a
  // non-leaf.
  usd["parentCode"] = "1012";
  Reply moved = put("subjects", usd);
  ASSERT_EQ(moved.status, 200) << moved.body;
  EXPECT_EQ(moved.json["parentCode"], "1012");
  EXPECT_EQ(subject("1002")["isLeaf"], 0);
  json bank = subject("1002");
  // Placing 1002 under its own child 100201 would form a cycle and is refused with 400.
  bank["parentCode"] = "100201";
  EXPECT_EQ(put("subjects", bank).status, 400);
  // Refetched so that the refused parentCode change is not sent again together with the type
  // change.
  bank = subject("1002");
  bank["subjectType"] = 2;  // its children would be left of another type
  // Refused as a conflict with the existing children (409), not as a malformed body.
  EXPECT_EQ(put("subjects", bank).status, 409);

  // A subject with entries can neither be deleted nor get children: its entries would then sit
  // on a subject that no longer takes entries.
  json draft = {{"voucherType", "记"}, {"voucherNo", "1"}, {"voucherDate", "2026-12-01"}, {"voucherStatus", 0},
                {"entries", {{{"summary", "赊销"}, {"subjectId", subject("112202")["subjectId"]}, {"debitAmount", 10}}}}};
  // Even a draft with a single debit line counts as an entry on 112202 for the two refusals below.
  ASSERT_EQ(post("vouchers", draft).status, 201);
  EXPECT_EQ(del("subjects/" + subject("112202")["subjectId"].get<std::string>()).status, 409);
  EXPECT_EQ(post("subjects", {{"subjectName", "x"}, {"parentCode", "112202"}, {"subjectType", 1}, {"direction", 1}}).status, 409);
}

TEST_F(BooksApi, PeriodsRefuseOverlapsAndKeepTheirVouchers) {
  struct Case {
    std::string name;
    json body;
    int http;
  };
  // Each malformed period gets 400, and only the duplicate code gets 409. 202612 already exists in
  // this organisation, which the unclosing check further down also relies on.
  for (const auto& k : std::vector<Case>{
           {"code not YYYYMM", {{"periodCode", "2040-1"}, {"periodName", "x"}, {"startDate", "2040-01-01"}, {"endDate", "2040-01-31"}}, 400},
           {"end before start", {{"periodCode", "204001"}, {"periodName", "x"}, {"startDate", "2040-01-31"}, {"endDate", "2040-01-01"}}, 400},
           {"no name", {{"periodCode", "204001"}, {"periodName", " "}, {"startDate", "2040-01-01"}, {"endDate", "2040-01-31"}}, 400},
           {"bad date", {{"periodCode", "204001"}, {"periodName", "x"}, {"startDate", "2040-02-30"}, {"endDate", "2040-03-31"}}, 400},
           {"runs into the next month", {{"periodCode", "204012"}, {"periodName", "x"}, {"startDate", "2040-12-20"}, {"endDate", "2041-01-10"}}, 400},
           {"code of another month", {{"periodCode", "204101"}, {"periodName", "x"}, {"startDate", "2040-02-01"}, {"endDate", "2040-02-29"}}, 400},
           {"code taken", {{"periodCode", "202612"}, {"periodName", "x"}, {"startDate", "2026-12-01"}, {"endDate", "2026-12-31"}}, 409},
       }) {
    Reply r = post("periods", k.body);
    EXPECT_EQ(r.status, k.http) << k.name << ": " << r.body;
  }

  // Sends an explicit null periodId and a padded code. The create must treat the null id as new
  // and trim the code, which the detail below shows as "204001".
  Reply made = post("periods", {{"periodId", nullptr}, {"periodCode", " 204001 "}, {"periodName", "2040年1月"},
                                {"startDate", "2040-01-01"}, {"endDate", "2040-01-31"}});
  ASSERT_EQ(made.status, 201) << made.body;
  const std::string id = made.json["periodId"];
  Reply detail = get("periods/" + id);
  EXPECT_EQ(detail.json["periodCode"], "204001");
  // A new period starts with status 1 and is not current.
  EXPECT_EQ(detail.json["periodStatus"], 1);
  EXPECT_EQ(detail.json["isCurrent"], 0);

  // The voucher has no entries. Its date, 20 January, is enough to tie it to the new period.
  json voucher = {{"voucherType", "收"}, {"voucherNo", "1"}, {"voucherDate", "2040-01-20"}, {"voucherStatus", 0}};
  Reply v = post("vouchers", voucher);
  ASSERT_EQ(v.status, 201) << v.body;
  // A copy of the detail, so the PUT carries the period's own id.
  json shorter = detail.json;
  shorter["endDate"] = "2040-01-15";
  EXPECT_EQ(put("periods", shorter).status, 409) << "the voucher of the 20th would be left outside";
  // With the end date back on the 31st, the voucher is inside again, so only the name change goes
  // through.
  shorter["endDate"] = "2040-01-31";
  shorter["periodName"] = "二〇四〇年一月";
  EXPECT_EQ(put("periods", shorter).status, 200);
  // Deleting the period is refused while it holds the voucher. Once the voucher is deleted, the
  // period can be deleted too, and it then reads as 404.
  EXPECT_EQ(del("periods/" + id).status, 409);
  ASSERT_EQ(del("vouchers/" + v.json["voucherId"].get<std::string>()).status, 204);
  EXPECT_EQ(del("periods/" + id).status, 204);
  EXPECT_EQ(get("periods/" + id).status, 404);

  std::string current;
  // Keeps the last listed period whose isCurrent is 1; the page size of 1000 is meant to cover
  // every period in one page.
  for (const auto& p : get("periods/list?pageNum=1&pageSize=1000").json)
    if (p["isCurrent"] == 1) current = p["periodId"];
  ASSERT_FALSE(current.empty());
  // The current period cannot be deleted even though it has no vouchers of this test.
  EXPECT_EQ(del("periods/" + current).status, 409);
  // Reopening needs a closed period, so an open one gets 409, while closing an unknown code gets
  // 404.
  EXPECT_EQ(get("periods/unclosing?period=202612").status, 409) << "an open period cannot be reopened";
  EXPECT_EQ(get("periods/closing?period=209901").status, 404);
  // Out-of-range, fractional and empty years are all refused with 400 before any period is
  // written.
  for (const auto& year : {"1999", "2101", "2024.5", ""}) EXPECT_EQ(get(std::string("periods/initByYear?year=") + year).status, 400) << year;
}

TEST_F(BooksApi, AnotherOrganisationsSubjectsAndPeriodsAreNotFound) {
  SignedIn demo = demo_admin();
  std::string subject_id, period_id;
  // The ids are read with the demo organisation's session and then used with the second
  // organisation's session; each loop keeps the last row.
  for (const auto& s : c.get("finance/accounting/subjects/list?subjectCode=1001", demo.auth()).json) subject_id = s["subjectId"];
  for (const auto& p : c.get("finance/accounting/periods/list", demo.auth()).json) period_id = p["periodId"];
  ASSERT_FALSE(subject_id.empty());
  ASSERT_FALSE(period_id.empty());
  // Another organisation's ids are answered as not found (404) for reads, deletes and updates
  // alike, the same as ids that do not exist.
  EXPECT_EQ(get("subjects/" + subject_id).status, 404);
  EXPECT_EQ(del("subjects/" + subject_id).status, 404);
  Reply renamed = put("subjects", {{"subjectId", subject_id}, {"subjectCode", "1001"}, {"subjectName", "改名"},
                                   {"subjectType", 1}, {"direction", 1}});
  EXPECT_EQ(renamed.status, 404);
  EXPECT_EQ(renamed.message(), "会计科目不存在");
  EXPECT_EQ(get("periods/" + period_id).status, 404);
  EXPECT_EQ(del("periods/" + period_id).status, 404);
  // After the refused rename, the demo organisation's subject still has its original name.
  EXPECT_EQ(c.get("finance/accounting/subjects/" + subject_id, demo.auth()).json["subjectName"], "库存现金");
}

}  // namespace
}  // namespace tovrel::testing

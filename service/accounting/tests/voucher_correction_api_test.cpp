// Correcting vouchers against the real service: reversal of posted vouchers, un-review, and the
// organisation's rule that a preparer may not review. Each test works in its own month of 2032.
#include <string>
#include <vector>

#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// Every test signs in as the demo admin, initialises the periods of 2032 and maps each subject
// code to its id. sale() can then name the bank and revenue subjects by code. SetUp uses ASSERT,
// so a failed setup request stops the test before its body runs.
class VoucherCorrection : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    // The base SetUp has to run before this fixture makes any request of its own.
    ServiceSuite::SetUp();
    admin = demo_admin();
    ASSERT_EQ(c.get("finance/accounting/periods/initByYear?year=2032", admin.auth()).status, 200);
    Reply all = c.get("finance/accounting/subjects/list", admin.auth());
    ASSERT_EQ(all.status, 200) << all.body;
    // The map is keyed by subjectCode and holds subjectId. If a code is repeated, the last one
    // wins. subjects.at throws when a code is absent, and sale() depends on codes 100201 and 6001
    // being present.
    for (const auto& s : all.json) subjects[s["subjectCode"]] = s["subjectId"];
  }

  // A wrapper so that callers pass a SignedIn user, and the auth header is taken from it as in the
  // other helpers.
  Reply put(const std::string& path, const json& body, const SignedIn& who) { return c.put(path, body, who.auth()); }

  // Bank receives, revenue is earned.
  json sale(const std::string& number, const std::string& date, const std::string& amount = "100.00") {
    // A balanced pair of lines: the same amount is debited to 100201 and credited to 6001. Each
    // line leaves its other side null.
    json entries = json::array({
        {{"summary", "收到货款"}, {"subjectId", subjects.at("100201")}, {"debitAmount", amount}, {"creditAmount", nullptr}},
        {{"summary", "销售收入"}, {"subjectId", subjects.at("6001")}, {"debitAmount", nullptr}, {"creditAmount", amount}},
    });
    // Status 1 is the starting point; voucher_in_status lowers it to 0 or raises it through
    // approve and pass.
    return {{"voucherType", "记"}, {"voucherNo", number}, {"voucherDate", date}, {"voucherStatus", 1}, {"entries", entries}};
  }

  // A null who means the admin, so a test passes a second user only when it needs one.
  Reply load(const std::string& id, const SignedIn* who = nullptr) {
    return c.get("finance/accounting/vouchers/" + id, (who ? *who : admin).auth());
  }
  // Returns -1 when the reply has no voucherStatus, so a comparison with a real status fails
  // instead of matching by chance.
  int status_of(const std::string& id) { return load(id).json.value("voucherStatus", -1); }
  // approve, unapprove and pass each take a JSON array of voucher ids, so one call can act on a
  // batch.
  Reply approve(const json& ids) { return c.post("finance/accounting/vouchers/approve", ids, admin.auth()); }
  Reply unapprove(const json& ids) { return c.post("finance/accounting/vouchers/unapprove", ids, admin.auth()); }
  Reply pass(const json& ids) { return c.post("finance/accounting/vouchers/passVouchers", ids, admin.auth()); }
  // The reversal request carries only the original's id. Omitting it is expected to give 400.
  Reply reverse(const std::string& id, const SignedIn* who = nullptr) {
    return c.post("finance/accounting/vouchers/reverse", {{"voucherId", id}}, (who ? *who : admin).auth());
  }
  // The value is JSON rather than bool so that tests can send "yes" or null and check they are
  // refused.
  Reply set_separation(const json& value, const SignedIn* who = nullptr) {
    return put("finance/accounting/vouchers/settings", {{"separatePreparerReviewer", value}}, who ? *who : admin);
  }

  // Builds a voucher through the real workflow. For status 3, for example, it saves at 1, approve
  // brings it to 2 and pass to 3. The last check confirms that the service agrees. EXPECT is used
  // instead of ASSERT because gtest's fatal assertions only work in void functions.
  std::string voucher_in_status(int status, const std::string& number, const std::string& date) {
    json body = sale(number, date);
    if (status == 0) body["voucherStatus"] = 0;
    Reply made = c.post("finance/accounting/vouchers", body, admin.auth());
    EXPECT_EQ(made.status, 201) << made.body;
    // Falls back to an empty id when the reply has no voucherId. The status check below then
    // reports the failure.
    const std::string id = made.json.value("voucherId", "");
    if (status >= 2) EXPECT_EQ(approve(json::array({id})).status, 200);
    if (status >= 3) EXPECT_EQ(pass(json::array({id})).status, 200);
    EXPECT_EQ(status_of(id), status);
    return id;
  }

  // Created when the fixture is constructed, so it already exists when SetUp runs.
  ApiClient c = client();
  SignedIn admin;
  std::map<std::string, std::string> subjects;
};

TEST_F(VoucherCorrection, ReversalNegatesAPostedVoucherInTheCurrentPeriodAndIsPostedLikeAnyOther) {
  // Voucher number "6" with word 记 is shown as 记-006 in every label that follows.
  const std::string original = voucher_in_status(3, "6", "2032-02-10");
  // A snapshot taken before the reversal, so the test can show the original's lines were not
  // touched.
  const json before = load(original).json;

  Reply made = reverse(original);
  ASSERT_EQ(made.status, 201) << made.body;
  const json& r = made.json;
  const std::string reversal = r.value("voucherId", "");
  EXPECT_NE(reversal, original);
  EXPECT_EQ(r["voucherStatus"], 1);  // to be reviewed and posted like any other voucher
  EXPECT_EQ(r["voucherType"], "记");
  EXPECT_EQ(r["remark"], "冲销 记-006");
  EXPECT_EQ(r["reversalOfId"], original);
  EXPECT_EQ(r["reversalOfLabel"], "记-006");
  ASSERT_EQ(r["entries"].size(), 2u);
  EXPECT_EQ(r["entries"][0]["subjectId"], subjects.at("100201"));
  // 100.00 becomes 10000 cents, negated to -10000 on the same debit side. The sides are not
  // swapped.
  EXPECT_EQ(r["entries"][0]["debitCents"], -10000);
  // Each line's summary is the remark, a space, and then the original line's summary.
  EXPECT_EQ(r["entries"][0]["summary"], "冲销 记-006 收到货款");
  EXPECT_EQ(r["entries"][1]["subjectId"], subjects.at("6001"));
  EXPECT_EQ(r["entries"][1]["creditCents"], -10000);

  // Its month is open, so the month that was wrong is corrected in itself, never before the original.
  EXPECT_EQ(r["voucherDate"], "2032-02-10");

  // The original stays as posted, named by its reversal.
  const json after = load(original).json;
  EXPECT_EQ(after["voucherStatus"], 3);
  EXPECT_EQ(after["entries"], before["entries"]);
  // The link runs both ways: reversalOfId on the new voucher and reversedById on the original.
  EXPECT_EQ(after["reversedById"], reversal);

  // Once only; and the reversal goes through review and posting.
  Reply again = reverse(original);
  // A second reversal of the same original is a conflict, and the message names 记-006.
  EXPECT_EQ(again.status, 409) << again.body;
  EXPECT_NE(again.message().find("记-006"), std::string::npos) << again.message();
  // The reversal then follows the normal path, 1 to 2 to 3.
  EXPECT_EQ(approve(json::array({reversal})).status, 200);
  Reply posted = pass(json::array({reversal}));
  EXPECT_EQ(posted.status, 200) << posted.body;
  EXPECT_EQ(status_of(reversal), 3);
}

TEST_F(VoucherCorrection, AVoucherOfAClosedMonthIsReversedInTheCurrentPeriod) {
  Reply periods = c.get("finance/accounting/periods/list", admin.auth());
  ASSERT_EQ(periods.status, 200) << periods.body;
  // The period list may come as a bare array or as an object with rows; both shapes are accepted.
  const json& rows = periods.json.is_array() ? periods.json : periods.json["rows"];
  json current;
  std::string original;
  // One pass does two things. It remembers the period flagged isCurrent, and it looks for the
  // first period with periodStatus 3 that holds a posted voucher.
  for (const auto& p : rows) {
    if (p.value("isCurrent", 0) == 1) current = p;
    if (p.value("periodStatus", 0) != 3 || !original.empty()) continue;
    // For example, a startDate of "2032-01-01" gives "2032-01", which is used as both the start
    // and the end of the date filter.
    const std::string month = p["startDate"].get<std::string>().substr(0, 7);
    Reply listed = c.get("finance/accounting/vouchers/list?pageSize=1&voucherStatus=3&voucherDateStart=" + month +
                             "&voucherDateEnd=" + month, admin.auth());
    ASSERT_EQ(listed.status, 200) << listed.body;
    if (!listed.json["rows"].empty()) original = listed.json["rows"][0].value("voucherId", "");
  }
  ASSERT_TRUE(current.is_object()) << periods.body;
  ASSERT_FALSE(original.empty()) << "the demo's closed months hold posted vouchers";
  Reply made = reverse(original);
  ASSERT_EQ(made.status, 201) << made.body;
  const std::string day = made.json["voucherDate"];
  // YYYY-MM-DD strings sort the same way as the dates, so string comparison checks that the
  // reversal falls inside the current period.
  EXPECT_TRUE(current["startDate"].get<std::string>() <= day && day <= current["endDate"].get<std::string>()) << day;
}

TEST_F(VoucherCorrection, OnlyAPostedVoucherOfTheCallersOrganisationIsReversed) {
  struct Case {
    int status;
    int http;
  };
  int number = 10;
  // Numbers 11, 12 and 13 are used for draft, pending and reviewed. All three are refused with
  // 409, and the status stays as it was.
  for (const auto& k : std::vector<Case>{{0, 409}, {1, 409}, {2, 409}}) {
    const std::string id = voucher_in_status(k.status, std::to_string(++number), "2032-03-05");
    Reply r = reverse(id);
    EXPECT_EQ(r.status, k.http) << "status " << k.status << ": " << r.body;
    EXPECT_EQ(status_of(id), k.status);
  }
  const std::string posted = voucher_in_status(3, "20", "2032-03-06");
  SignedIn other = second_admin();
  EXPECT_EQ(reverse(posted, &other).status, 404);
  EXPECT_EQ(load(posted).json["reversedById"], nullptr);
  EXPECT_EQ(reverse("999999999").status, 404);
  // A body without voucherId is a bad request, not a missing voucher.
  EXPECT_EQ(c.post("finance/accounting/vouchers/reverse", json::object(), admin.auth()).status, 400);
}

TEST_F(VoucherCorrection, UnReviewGoesBackToPendingAndNeverAfterPosting) {
  struct Case {
    // status is the starting status, http the expected reply, and after the status that should
    // follow.
    int status, http, after;
  };
  int number = 30;
  // Pending is refused and stays 1. Reviewed goes back to 1. Posted is refused and stays 3.
  for (const auto& k : std::vector<Case>{{1, 409, 1}, {2, 200, 1}, {3, 409, 3}}) {
    const std::string id = voucher_in_status(k.status, std::to_string(++number), "2032-04-07");
    Reply r = unapprove(json::array({id}));
    EXPECT_EQ(r.status, k.http) << "status " << k.status << ": " << r.body;
    EXPECT_EQ(status_of(id), k.after) << "status " << k.status;
    if (k.http == 200) {
      // Un-review also clears the reviewer.
      EXPECT_EQ(load(id).json["auditorBy"], nullptr);
      // Pending again, so it can be corrected before a new review.
      json body = sale(std::to_string(number), "2032-04-08", "120.00");
      body["voucherId"] = id;
      EXPECT_EQ(put("finance/accounting/vouchers", body, admin).status, 200);
    }
  }
  // All or nothing: a posted voucher in the batch keeps the reviewed one reviewed.
  const std::string reviewed = voucher_in_status(2, "40", "2032-04-09");
  const std::string posted = voucher_in_status(3, "41", "2032-04-09");
  // Batch order is reviewed first, then posted. The posted one still makes the whole call fail.
  Reply batch = unapprove(json::array({reviewed, posted}));
  EXPECT_EQ(batch.status, 409) << batch.body;
  EXPECT_NE(batch.message().find("记-041"), std::string::npos) << batch.message();
  EXPECT_EQ(status_of(reviewed), 2);
  SignedIn other = second_admin();
  // Un-reviewing another organisation's voucher answers 404.
  EXPECT_EQ(c.post("finance/accounting/vouchers/unapprove", json::array({reviewed}), other.auth()).status, 404);
}

TEST_F(VoucherCorrection, WithSeparationOnThePreparerCannotReviewAndIsToldWhichVouchers) {
  Reply initial = c.get("finance/accounting/vouchers/settings", admin.auth());
  ASSERT_EQ(initial.status, 200) << initial.body;
  // Separation starts off.
  EXPECT_EQ(initial.json["separatePreparerReviewer"], false);

  // The admin prepares both vouchers, so with separation on the admin cannot review them.
  const std::string first = voucher_in_status(1, "51", "2032-05-03");
  const std::string second = voucher_in_status(1, "52", "2032-05-03");
  ASSERT_EQ(set_separation(true).status, 200);
  EXPECT_EQ(c.get("finance/accounting/vouchers/settings", admin.auth()).json["separatePreparerReviewer"], true);

  // Both vouchers are refused in one reply. The message names every offending label and the rule.
  Reply refused = approve(json::array({first, second}));
  EXPECT_EQ(refused.status, 409) << refused.body;
  for (const char* label : {"记-051", "记-052"})
    EXPECT_NE(refused.message().find(label), std::string::npos) << refused.message();
  EXPECT_NE(refused.message().find("制单人与审核人不能为同一人"), std::string::npos) << refused.message();
  EXPECT_EQ(status_of(first), 1);
  EXPECT_EQ(status_of(second), 1);

  // One organisation's rule is not another's; a setting that is not a yes or no is refused.
  SignedIn other = second_admin();
  // The admin's setting does not carry over to the second organisation.
  EXPECT_EQ(c.get("finance/accounting/vouchers/settings", other.auth()).json["separatePreparerReviewer"], false);
  EXPECT_EQ(set_separation("yes").status, 400);
  EXPECT_EQ(set_separation(nullptr).status, 400);

  // Once separation is off, the same batch goes through.
  ASSERT_EQ(set_separation(false).status, 200);
  EXPECT_EQ(approve(json::array({first, second})).status, 200);
  EXPECT_EQ(status_of(first), 2);
}

TEST_F(VoucherCorrection, NeighboursFollowDateThenNumberWithinTheOrganisation) {
  // Made out of order: the editor pages through them by date, then number.
  const std::string later = voucher_in_status(1, "63", "2032-06-20");
  const std::string first = voucher_in_status(1, "61", "2032-06-10");
  // The middle voucher is a draft, so drafts appear in the paging too.
  const std::string middle = voucher_in_status(0, "62", "2032-06-10");
  const auto near = [&](const std::string& id) {
    Reply r = c.get("finance/accounting/vouchers/neighbours?voucherId=" + id, admin.auth());
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json;
  };
  EXPECT_EQ(near(first)["nextId"], middle);
  EXPECT_EQ(near(middle)["previousId"], first);
  EXPECT_EQ(near(middle)["nextId"], later);
  EXPECT_EQ(near(later)["previousId"], middle);
  SignedIn other = second_admin();
  // A voucher of another organisation has no neighbours for this caller: 404. A request without
  // voucherId is 400.
  EXPECT_EQ(c.get("finance/accounting/vouchers/neighbours?voucherId=" + middle, other.auth()).status, 404);
  EXPECT_EQ(c.get("finance/accounting/vouchers/neighbours", admin.auth()).status, 400);
}

}  // namespace
}  // namespace tovrel::testing

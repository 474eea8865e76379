// 结转损益 against the real service, in January 2034, where no other voucher is: sales 1 000.00, a
// refund of 50.00 debited to the same income subject, commission 300.00. Moving them leaves 6001 and
// 660101 at zero and 650.00 on 本年利润, the profit the income statement shows.
#include <map>

#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;
using Lines = std::map<std::string, std::pair<std::int64_t, std::int64_t>>;  // subject → debit, credit cents

// Each test signs in as the second demo admin and makes sure 2034's periods exist. The helpers
// send every call under finance/accounting with that login.
class ProfitAndLossApi : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    ServiceSuite::SetUp();
    who = second_admin();
    // Initialising a year adds only the missing months, so running this before every test adds
    // nothing after the first time.
    ASSERT_EQ(get("periods/initByYear?year=2034").status, 200);
  }

  Reply get(const std::string& path) { return c.get("finance/accounting/" + path, who.auth()); }
  Reply post(const std::string& path, const json& body) { return c.post("finance/accounting/" + path, body, who.auth()); }

  std::string subject_id(const std::string& code) {
    const Reply found = get("subjects/list?subjectCode=" + code);
    for (const auto& s : found.json)
      if (s["subjectCode"] == code) return s["subjectId"];
    return "";
  }
  std::string period_id(const std::string& code) {
    const Reply found = get("periods/list?pageNum=1&pageSize=1000");
    for (const auto& p : found.json)
      if (p["periodCode"] == code) return p["periodId"];
    return "";
  }
  // debit code, credit code, yuan; posted unless told otherwise. Answers the voucher id.
  std::string voucher(const std::string& debit, const std::string& credit, const std::string& yuan, bool posted = true) {
    // The number is taken from nextVoucherNo, so vouchers made one after another in the same month
    // do not collide.
    const std::string no = post("vouchers/nextVoucherNo", {{"voucherType", "记"}, {"voucherDate", "2034-01-15"}}).json.value("voucherNo", "");
    Reply made = post("vouchers", {{"voucherType", "记"}, {"voucherNo", no}, {"voucherDate", "2034-01-15"}, {"voucherStatus", 1},
                                   {"entries", {{{"summary", "业务"}, {"subjectId", subject_id(debit)}, {"debitAmount", yuan}},
                                                {{"summary", "业务"}, {"subjectId", subject_id(credit)}, {"creditAmount", yuan}}}}});
    EXPECT_EQ(made.status, 201) << made.body;
    const std::string id = made.json.value("voucherId", "");
    // Vouchers are created pending (status 1); posting one goes through pass.
    if (posted) pass(id);
    return id;
  }
  // Approval has to come before passing. An ASSERT failure here returns only from pass, not from
  // the test.
  void pass(const std::string& id) {
    ASSERT_EQ(post("vouchers/approve", json::array({id})).status, 200);
    ASSERT_EQ(post("vouchers/passVouchers", json::array({id})).status, 200);
  }
  Lines lines_of(const std::string& id) {
    Lines out;
    const Reply v = get("vouchers/" + id);
    // Keyed by subject code, so a voucher with two entries on one code would keep only the last.
    // The vouchers compared here have one entry per code.
    for (const auto& e : v.json["entries"]) out[e["subjectCode"]] = {e["debitCents"], e["creditCents"]};
    return out;
  }
  // Returns amounts in cents for each code, over periods starting at 203401, for the amount type
  // asked for (end balance, debit total or credit total).
  std::map<std::string, std::int64_t> balances(const std::string& type, const std::vector<std::string>& codes) {
    Reply r = post("subject-balance/balances", {{"startPeriod", "203401"}, {"subjectCodes", codes}, {"amountType", type}});
    EXPECT_EQ(r.status, 200) << r.body;
    std::map<std::string, std::int64_t> out;
    for (auto& [k, v] : r.json["balancesCents"].items()) out[k] = v;
    return out;
  }

  SignedIn who;
  ApiClient c = client();
};

// 6001 is credited 1000.00 and debited 50.00, leaving a 950.00 credit; 660101 is debited 300.00.
// Moving both gives a profit of 950 − 300 = 650.00.
TEST_F(ProfitAndLossApi, IncomeAndExpenseSubjectsMoveToCurrentYearProfit) {
  voucher("1001", "6001", "1000.00");
  voucher("6001", "1001", "50.00");
  voucher("660101", "1001", "300.00");
  // Left unposted on purpose, so the first attempt to generate is refused.
  const std::string late = voucher("660201", "1001", "9.99", false);
  const std::string period = period_id("203401");

  // An unposted voucher on such a subject would be left behind: refused, naming it.
  Reply refused = post("closing/profit-and-loss", {{"periodId", period}});
  EXPECT_EQ(refused.status, 409) << refused.body;
  // The refusal has to name the blocking voucher by its number.
  EXPECT_NE(refused.message().find(get("vouchers/" + late).json.value("voucherNo", "?")), std::string::npos) << refused.body;
  ASSERT_EQ(c.del("finance/accounting/vouchers/" + late, who.auth()).status, 204);

  Reply first = post("closing/profit-and-loss", {{"periodId", period}});
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.json["profit"], "650.00");
  // Generating again replaces the unposted one instead of adding another.
  Reply again = post("closing/profit-and-loss", {{"periodId", period}});
  ASSERT_EQ(again.status, 200) << again.body;
  // Generating again deletes the earlier unposted transfer, so its id no longer exists.
  EXPECT_EQ(get("vouchers/" + first.json["voucherId"].get<std::string>()).status, 404);
  const std::string id = again.json["voucherId"];
  EXPECT_EQ(get("vouchers/" + id).json["voucherStatus"], 1) << "pending review";
  // 6001 is debited its 950.00 credit balance and 660101 is credited its 300.00 debit; the 650.00
  // difference is credited to 4103.
  EXPECT_EQ(lines_of(id), (Lines{{"6001", {950'00, 0}}, {"660101", {0, 300'00}}, {"4103", {0, 650'00}}}));

  auto statement = [&] {
    return c.post("finance/accounting/report/generate", {{"templateCode", "INCOME_STATEMENT"}, {"period", "203401"}, {"amountUnit", "1"}},
                  who.auth());
  };
  EXPECT_EQ(statement().json["unpostedVouchers"], 1) << "the statement says the transfer is not in it yet";

  pass(id);
  // 6602 is zero as well, because the only voucher on 660201 was deleted.
  EXPECT_EQ(balances("END_BALANCE", {"6001", "660101", "6602"}), (std::map<std::string, std::int64_t>{{"6001", 0}, {"660101", 0}, {"6602", 0}}));
  // Profit is read as 4103's credit total minus its debit total over the period: 650.00 − 0.
  const auto profit = balances("CREDIT_TOTAL", {"4103"})["4103"] - balances("DEBIT_TOTAL", {"4103"})["4103"];
  EXPECT_EQ(profit, 650'00);
  Reply income = statement();
  ASSERT_EQ(income.status, 200) << income.body;
  EXPECT_EQ(income.json["unpostedVouchers"], 0);
  std::map<std::string, json> items;
  for (const auto& l : income.json["items"]) items[l["itemCode"]] = l;
  EXPECT_EQ(items["NET_PROFIT"]["amountCents"], profit);
  // Revenue stays at 1000 − 50 = 950.00. The transfer's 950.00 debit on 6001 is not taken off it.
  EXPECT_EQ(items["OPERATING_REVENUE"]["amountCents"], 950'00) << "the carry-over is not income of its own";

  // With everything moved, there is nothing left to generate.
  Reply nothing = post("closing/profit-and-loss", {{"periodId", period}});
  ASSERT_EQ(nothing.status, 200) << nothing.body;
  // A call with nothing left to move still answers 200, with a null voucher id instead of an
  // error.
  EXPECT_TRUE(nothing.json["voucherId"].is_null()) << nothing.body;
}

}  // namespace
}  // namespace tovrel::testing

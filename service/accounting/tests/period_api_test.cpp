// Period closing and reopening against the real service, in the second demo organisation. The
// year 2000 is set up first, so its months come before every other period of the organisation.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "date.h"
#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

class PeriodApi : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    ServiceSuite::SetUp();
    yunfan = second_admin();
  }
  Reply get(const std::string& path) { return c.get("finance/accounting/" + path, yunfan.auth()); }
  Reply post(const std::string& path, const json& body) { return c.post("finance/accounting/" + path, body, yunfan.auth()); }
  Reply del(const std::string& path) { return c.del("finance/accounting/" + path, yunfan.auth()); }

  json period(const std::string& code) {
    for (const auto& p : get("periods/list?pageNum=1&pageSize=1000").json)
      if (p["periodCode"] == code) return p;
    return nullptr;
  }
  std::string subject_id(const std::string& code) {
    for (const auto& s : get("subjects/list?subjectCode=" + code).json)
      if (s["subjectCode"] == code) return s["subjectId"];
    return "";
  }
  // A balanced voucher of 2000-01, created in status 0 or 1 and taken on to 3 when asked.
  std::string voucher(int number, int status) {
    json body = {{"voucherType", "记"}, {"voucherNo", std::to_string(number)}, {"voucherDate", "2000-01-15"},
                 {"voucherStatus", status == 0 ? 0 : 1},
                 {"entries", {{{"summary", "收款"}, {"subjectId", subject_id("100201")}, {"debitAmount", 50}},
                              {{"summary", "收入"}, {"subjectId", subject_id("6001")}, {"creditAmount", 50}}}}};
    Reply made = post("vouchers", body);
    EXPECT_EQ(made.status, 201) << made.body;
    const std::string id = made.json.value("voucherId", "");
    if (status == 3) {
      EXPECT_EQ(post("vouchers/approve", json::array({id})).status, 200);
      EXPECT_EQ(post("vouchers/passVouchers", json::array({id})).status, 200);
    }
    return id;
  }

  ApiClient c = client();
  SignedIn yunfan;
};

TEST_F(PeriodApi, InitialisingAYearAddsOnlyTheMissingMonths) {
  EXPECT_EQ(get("periods/initByYear?year=2000").json["added"], 12);
  EXPECT_EQ(get("periods/initByYear?year=2000").json["added"], 0);
  ASSERT_EQ(del("periods/" + period("200005")["periodId"].get<std::string>()).status, 204);
  json renamed = period("200007");
  EXPECT_EQ(get("periods/initByYear?year=2000").json["added"], 1);
  EXPECT_EQ(period("200005")["startDate"], "2000-05-01");
  EXPECT_EQ(period("200007")["periodId"], renamed["periodId"]) << "an existing month is left as it is";

  // A month made by hand over part of its days is that month's period: the year leaves it as it is.
  ASSERT_EQ(post("periods", {{"periodCode", "200103"}, {"periodName", "三月下旬"}, {"startDate", "2001-03-20"},
                             {"endDate", "2001-03-31"}}).status, 201);
  EXPECT_EQ(get("periods/initByYear?year=2001").json["added"], 11);
  EXPECT_EQ(period("200103")["startDate"], "2001-03-20");
}

TEST_F(PeriodApi, PeriodsCloseInOrderWhenTheirVouchersArePostedAndReopenFromTheLatest) {
  ASSERT_EQ(get("periods/initByYear?year=2000").status, 200);
  const std::string draft = voucher(1, 0), pending = voucher(2, 1);
  voucher(3, 3);  // a posted voucher never holds a period open

  struct Step {
    std::string call;
    int http;
    std::string says;  // a part of the refusal
  };
  const std::string reason = "&reason=" + url_encode("补录一月凭证");
  const std::vector<Step> steps = {
      {"closing?period=200002", 409, "2000年1月"},
      {"closing?period=200001", 409, "还有 2 张"},  // the draft and the pending voucher
      {"delete " + draft, 204, ""},
      {"closing?period=200001", 409, "还有 1 张"},
      {"delete " + pending, 204, ""},
      {"closing?period=200001", 204, ""},
      {"closing?period=200001", 409, "2000年1月"},  // already closed
      {"closing?period=200002", 204, ""},
      {"unclosing?period=200001" + reason, 409, "2000年2月"},
      {"unclosing?period=200002", 400, "reason"},
      {"unclosing?period=200002&reason=%20%20", 400, "reason"},
      {"unclosing?period=200003" + reason, 409, "2000年3月"},  // open, nothing to reopen
      {"unclosing?period=200002" + reason, 204, ""},
      {"unclosing?period=200001" + reason, 204, ""},
      {"closing?period=200002", 409, "2000年1月"},
  };
  for (const auto& s : steps) {
    Reply r = s.call.starts_with("delete ") ? del("vouchers/" + s.call.substr(7)) : get("periods/" + s.call);
    EXPECT_EQ(r.status, s.http) << s.call << ": " << r.body;
    if (!s.says.empty()) EXPECT_NE(r.message().find(s.says), std::string::npos) << s.call << ": " << r.message();
  }
  const json january = period("200001");
  EXPECT_EQ(january["periodStatus"], 1);
  EXPECT_EQ(january["reopenReason"], "补录一月凭证");
  EXPECT_EQ(period("200003")["reopenReason"], "");
}

TEST_F(PeriodApi, AClosedPeriodOrOneWithVouchersIsNotDeleted) {
  ASSERT_EQ(get("periods/initByYear?year=2000").status, 200);
  voucher(1, 3);
  EXPECT_EQ(del("periods/" + period("200001")["periodId"].get<std::string>()).status, 409);
  ASSERT_EQ(get("periods/closing?period=200001").status, 204);
  Reply closed = del("periods/" + period("200001")["periodId"].get<std::string>());
  EXPECT_EQ(closed.status, 409) << closed.body;
  EXPECT_EQ(del("periods/" + period("200003")["periodId"].get<std::string>()).status, 204);
}

TEST_F(PeriodApi, ExportSendsTheBookOfPeriods) {
  Reply r = c.post("finance/accounting/periods/export", json::object(), yunfan.auth());
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_NE(r.headers.find("Content-Type")->second.find("spreadsheetml"), std::string::npos);
  EXPECT_NE(r.headers.find("Content-Disposition")->second.find("fin-accounting-periods.xlsx"), std::string::npos);
  EXPECT_EQ(r.body.substr(0, 2), "PK") << "an .xlsx file is a zip archive";
  // Each period's first and last day are date cells, which a sheet sorts and filters as days.
  const json periods = get("periods/list").json;
  ASSERT_FALSE(periods.empty());
  const std::string start = periods[0]["startDate"];
  const auto day = Date::parse(start);
  ASSERT_TRUE(day) << start;
  const auto file = std::filesystem::temp_directory_path() / ("tovrel-period-export-" + std::to_string(::getpid()) + ".xlsx");
  std::ofstream(file, std::ios::binary) << r.body;
  std::string sheet;
  if (FILE* p = ::popen(("unzip -p '" + file.string() + "' xl/worksheets/sheet1.xml 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) sheet.append(buffer, n);
    ::pclose(p);
  }
  std::filesystem::remove(file);
  ASSERT_FALSE(sheet.empty());
  EXPECT_NE(sheet.find("<v>" + std::to_string(days_since_epoch(*day) + 25569) + "</v>"), std::string::npos) << sheet.substr(0, 2000);
  EXPECT_EQ(sheet.find(start), std::string::npos) << "the day is no text cell";
}

// The demo company works in today's month with its earlier months closed: a closed month reopened
// and closed again gives the mark back to today's month, not to the month after it.
TEST_F(PeriodApi, AReopenedMonthClosedAgainGivesTheCurrentMarkBack) {
  yunfan = demo_admin();
  json latest_closed, current;
  for (const auto& p : get("periods/list").json) {
    if (p.value("periodStatus", 0) == 3 && (latest_closed.is_null() || latest_closed["startDate"] < p["startDate"])) latest_closed = p;
    if (p.value("isCurrent", 0) == 1) current = p;
  }
  ASSERT_TRUE(latest_closed.is_object() && current.is_object());
  const std::string month = latest_closed["periodCode"];
  ASSERT_EQ(get("periods/unclosing?period=" + month + "&reason=" + url_encode("补录")).status, 204);
  EXPECT_EQ(period(month)["isCurrent"], 1);
  Reply closed = get("periods/closing?period=" + month);
  ASSERT_EQ(closed.status, 204) << closed.body;
  EXPECT_EQ(period(current["periodCode"])["isCurrent"], 1) << "back to " << current["periodCode"];
}

}  // namespace
}  // namespace tovrel::testing

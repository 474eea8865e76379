// Custom metrics and custom reports against the real service and a fresh database: the registers'
// lists, saves and deletes, formulas checked when saved, a metric in use kept, and one
// organisation never seeing or changing another's definitions.
#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// admin and other are signed in to different organisations, which is the basis for the isolation
// test.
class ReportCenterApi : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    ServiceSuite::SetUp();
    admin = demo_admin();
    other = second_admin();
  }

  // Every call is a POST under finance/erp/ carrying the caller's own auth, so the organisation
  // comes from who is signed in.
  Reply post(const std::string& call, const json& body, const SignedIn& who) { return client().post("finance/erp/" + call, body, who.auth()); }
  // Expects 200 and returns the "id" string of the answer, or "" when there is none.
  std::string saved_id(const std::string& call, const json& body, const SignedIn& who) {
    Reply r = post(call, body, who);
    EXPECT_EQ(r.status, 200) << body << ": " << r.body;
    return r.json.value("id", "");
  }
  // Defaults to a manual metric with sum aggregation, saved by admin unless another user is
  // passed.
  std::string add_metric(const std::string& name, const std::string& code, const std::string& formula = "", const SignedIn* who = nullptr) {
    return saved_id("custom-metrics/save", {{"name", name}, {"code", code}, {"metricType", "manual"}, {"aggregation", "sum"}, {"formula", formula}},
                    who ? *who : admin);
  }
  // Saves a settlement report with no dimensions. metrics may list names or codes.
  std::string add_report(const std::string& name, const json& metrics, const SignedIn* who = nullptr) {
    return saved_id("custom-reports/save", {{"name", name}, {"dataSource", "settlement"}, {"dimensions", json::array()}, {"metrics", metrics}},
                    who ? *who : admin);
  }
  json list(const std::string& register_, const json& body, const SignedIn& who) {
    Reply r = post(register_ + "/list", body, who);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json;
  }
  // Looks only at the first 100 rows of page 1, newest first. It returns JSON null when the id is
  // absent, and the tests read that as deleted or not visible.
  json find(const std::string& register_, const std::string& id, const SignedIn& who) {
    const json page = list(register_, {{"page", 1}, {"limit", 100}}, who);
    for (const auto& row : page["records"])
      if (row["id"] == id) return row;
    return nullptr;
  }

  SignedIn admin, other;
};

// Saves with padded name and code, reads the row back through the list, edits it by id and deletes
// it.
TEST_F(ReportCenterApi, AMetricIsSavedTrimmedListedEditedAndDeleted) {
  const std::string id = saved_id("custom-metrics/save",
                                  {{"name", "  毛利额 "}, {"code", " gm_life "}, {"description", "毛利"}, {"metricType", "system"},
                                   {"aggregation", "max"}, {"unit", "元"}},
                                  admin);
  json row = find("custom-metrics", id, admin);
  ASSERT_TRUE(row.is_object());
  EXPECT_EQ(row["name"], "毛利额");
  EXPECT_EQ(row["code"], "gm_life");
  EXPECT_EQ(row["metricType"], "system");
  EXPECT_EQ(row["aggregation"], "max");
  EXPECT_EQ(row["unit"], "元");
  EXPECT_EQ(row["formula"], "");
  // createdAt comes back as a 19-character string, not as milliseconds.
  EXPECT_EQ(row["createdAt"].get<std::string>().size(), 19u) << row["createdAt"];

  // Without metricType or aggregation, the metric is stored as manual with sum.
  const std::string defaults = saved_id("custom-metrics/save", {{"name", "默认"}, {"code", "defaults_life"}}, admin);
  EXPECT_EQ(find("custom-metrics", defaults, admin)["metricType"], "manual");
  EXPECT_EQ(find("custom-metrics", defaults, admin)["aggregation"], "sum");

  // A save carrying an id edits that row and answers with the same id. The new formula may name
  // the other metric just saved.
  EXPECT_EQ(saved_id("custom-metrics/save", {{"id", id}, {"name", "毛利"}, {"code", "gm_life"}, {"formula", "defaults_life * 2"}}, admin), id);
  row = find("custom-metrics", id, admin);
  EXPECT_EQ(row["name"], "毛利");
  EXPECT_EQ(row["formula"], "defaults_life * 2");

  // The first delete answers 204. Deleting again, or saving to the gone id, answers 404.
  EXPECT_EQ(post("custom-metrics/delete", {{"id", id}}, admin).status, 204);
  EXPECT_TRUE(find("custom-metrics", id, admin).is_null());
  EXPECT_EQ(post("custom-metrics/delete", {{"id", id}}, admin).status, 404);
  EXPECT_EQ(post("custom-metrics/save", {{"id", id}, {"name", "x"}, {"code", "x_gone"}}, admin).status, 404);
}

// Field problems answer 400 with the reason in "message". A code another metric already holds
// answers 409 and names that metric.
TEST_F(ReportCenterApi, MetricsAreRefusedWithAClearReason) {
  add_metric("销售额", "sales_chk");
  add_metric("毛利率", "margin_chk", "sales_chk * 0.3");
  struct Case {
    json body;
    int status;
    std::string says;
  };
  for (const auto& c : std::vector<Case>{
           {{{"name", " "}, {"code", "a1"}}, 400, "名称"},
           {{{"name", "x"}, {"code", "  "}}, 400, "编码"},
           {{{"name", "x"}, {"code", "a-b"}}, 400, "字母"},
           {{{"name", "x"}, {"code", "a1"}, {"aggregation", "median"}}, 400, "聚合"},
           {{{"name", "x"}, {"code", "a1"}, {"formula", "sales_chk + cost"}}, 400, "“cost”"},
           {{{"name", "x"}, {"code", "a1"}, {"formula", "sales_chk *"}}, 400, "公式有误"},
           {{{"name", "x"}, {"code", "a1"}, {"formula", "a1 + 1"}}, 400, "自身"},
           {{{"name", "x"}, {"code", "sales_chk"}}, 409, "销售额"},
       }) {
    Reply r = post("custom-metrics/save", c.body, admin);
    EXPECT_EQ(r.status, c.status) << c.body << ": " << r.body;
    EXPECT_NE(r.json.value("message", "").find(c.says), std::string::npos) << c.body << ": " << r.body;
  }
  // sales_chk made to read margin_chk, which reads sales_chk: never computable.
  const json sales = list("custom-metrics", {{"search", "sales_chk"}}, admin)["records"][0];
  // The new formula is legal on its own, but margin_chk already reads sales_chk. The save is
  // refused and the message names margin_chk.
  Reply cycle = post("custom-metrics/save", {{"id", sales["id"]}, {"name", "销售额"}, {"code", "sales_chk"}, {"formula", "margin_chk / 0.3"}}, admin);
  EXPECT_EQ(cycle.status, 400) << cycle.body;
  EXPECT_NE(cycle.json.value("message", "").find("margin_chk"), std::string::npos) << cycle.body;
}

// net reads revenue and cost in its formula. The report names revenue by its name and net by its
// code.
TEST_F(ReportCenterApi, AMetricAReportOrFormulaUsesIsKept) {
  const std::string revenue = add_metric("营收", "revenue_use");
  const std::string cost = add_metric("成本", "cost_use");
  const std::string net = add_metric("净额", "net_use", "revenue_use - cost_use");
  const std::string report = add_report("经营月报", {"营收", "net_use"});

  // revenue is read by net's formula, so the delete is refused and the message names net.
  Reply refused = post("custom-metrics/delete", {{"id", revenue}}, admin);
  EXPECT_EQ(refused.status, 409) << refused.body;
  EXPECT_NE(refused.json.value("message", "").find("净额"), std::string::npos) << "names the formula using it: " << refused.body;

  // net is named by the report, so it is refused too and the row stays.
  refused = post("custom-metrics/delete", {{"id", net}}, admin);
  EXPECT_EQ(refused.status, 409) << refused.body;
  EXPECT_NE(refused.json.value("message", "").find("经营月报"), std::string::npos) << "names the report using it: " << refused.body;
  EXPECT_TRUE(find("custom-metrics", net, admin).is_object());

  // Renaming what the report names would leave it naming nothing; the code it does not name may change.
  EXPECT_EQ(post("custom-metrics/save", {{"id", net}, {"name", "净额"}, {"code", "net_renamed"}}, admin).status, 409);
  // cost's code appears in net's formula, so changing it is refused.
  EXPECT_EQ(post("custom-metrics/save", {{"id", cost}, {"name", "成本"}, {"code", "cost_renamed"}}, admin).status, 409) << "a formula names it";
  // The report names net by code, so changing only its name is allowed.
  EXPECT_EQ(post("custom-metrics/save", {{"id", net}, {"name", "净收入"}, {"code", "net_use"}}, admin).status, 200);

  // Once the report no longer names it, the metric goes.
  EXPECT_EQ(post("custom-reports/save", {{"id", report}, {"name", "经营月报"}, {"metrics", {"营收"}}}, admin).status, 200);
  // With the report no longer listing net and no formula reading it, the delete goes through.
  EXPECT_EQ(post("custom-metrics/delete", {{"id", net}}, admin).status, 204);
}

// Covers trimming with blank dimensions dropped, defaults, search and refusals for a report.
TEST_F(ReportCenterApi, AReportIsSavedWithItsListsTrimmedAndSearchedByName) {
  const std::string id = saved_id("custom-reports/save",
                                  {{"name", " 广告周报 "}, {"description", "按周"}, {"dataSource", "advertising"},
                                   {"dimensions", {" 店铺", "", "站点 "}}, {"metrics", json::array()}},
                                  admin);
  json row = find("custom-reports", id, admin);
  ASSERT_TRUE(row.is_object());
  EXPECT_EQ(row["name"], "广告周报");
  EXPECT_EQ(row["dataSource"], "advertising");
  EXPECT_EQ(row["dimensions"], json({"店铺", "站点"}));
  EXPECT_EQ(row["metrics"], json::array());

  // A report saved with only a name gets the settlement source and no dimensions.
  const std::string without = saved_id("custom-reports/save", {{"name", "无维度报表"}}, admin);
  EXPECT_EQ(find("custom-reports", without, admin)["dataSource"], "settlement");
  EXPECT_EQ(find("custom-reports", without, admin)["dimensions"], json::array());

  // Search matches part of the name. total counts the matches, not the whole register.
  const json found = list("custom-reports", {{"search", "广告"}, {"page", 1}, {"limit", 20}}, admin);
  ASSERT_EQ(found["records"].size(), 1u) << found;
  EXPECT_EQ(found["total"], 1);
  EXPECT_EQ(found["records"][0]["id"], id);

  // Refused with 400: a blank name, the unknown source "erp", dimensions given as a string, and
  // metrics given as numbers.
  for (const json& body : {json{{"name", "  "}}, json{{"name", "x"}, {"dataSource", "erp"}}, json{{"name", "x"}, {"dimensions", "店铺"}},
                           json{{"name", "x"}, {"metrics", {1, 2}}}})
    EXPECT_EQ(post("custom-reports/save", body, admin).status, 400) << body;

  EXPECT_EQ(post("custom-reports/delete", {{"id", id}}, admin).status, 204);
  EXPECT_TRUE(find("custom-reports", id, admin).is_null());
}

// The three metrics are saved in the order 1, 2, 3. Newest first, page 2 with a limit of 2 holds
// only the oldest, paged_1, and total is still 3. Page 0 is refused.
TEST_F(ReportCenterApi, ListsPageNewestFirst) {
  for (int i = 1; i <= 3; ++i) add_metric("分页指标" + std::to_string(i), "paged_" + std::to_string(i));
  const json second = list("custom-metrics", {{"search", "分页指标"}, {"page", 2}, {"limit", 2}}, admin);
  EXPECT_EQ(second["total"], 3);
  ASSERT_EQ(second["records"].size(), 1u) << second;
  EXPECT_EQ(second["records"][0]["code"], "paged_1");
  EXPECT_EQ(post("custom-metrics/list", {{"page", 0}}, admin).status, 400);
}

// Each organisation sees, edits and deletes only its own definitions, and codes are unique per
// organisation.
TEST_F(ReportCenterApi, AnotherOrganisationsDefinitionsStayApart) {
  const std::string metric = add_metric("他司指标", "shared_code");
  add_metric("本司独有", "ours_only");
  const std::string report = add_report("他司报表", {"他司指标"});
  // Neither the other organisation's lists nor its lookups show our rows.
  EXPECT_TRUE(find("custom-metrics", metric, other).is_null());
  EXPECT_TRUE(find("custom-reports", report, other).is_null());
  // The same code is free in another organisation, and its formulas cannot name ours.
  add_metric("本司指标", "shared_code", "", &other);
  // ours_only is unknown in the other organisation, so a formula naming it is refused like any
  // unknown code.
  EXPECT_EQ(post("custom-metrics/save", {{"name", "x"}, {"code", "x_other"}, {"formula", "ours_only + 1"}}, other).status, 400);

  // Another organisation's ids answer 404, the same as ids that do not exist.
  EXPECT_EQ(post("custom-metrics/delete", {{"id", metric}}, other).status, 404);
  EXPECT_EQ(post("custom-reports/delete", {{"id", report}}, other).status, 404);
  EXPECT_EQ(post("custom-reports/save", {{"id", report}, {"name", "改名"}}, other).status, 404);
  EXPECT_EQ(post("custom-metrics/save", {{"id", metric}, {"name", "改名"}, {"code", "renamed"}}, other).status, 404);
  // The refused rename left our report unchanged.
  EXPECT_EQ(find("custom-reports", report, admin)["name"], "他司报表");
  // Our metric is still in use by our report, however the other organisation's report reads.
  add_report("他方报表", json::array(), &other);
  EXPECT_EQ(post("custom-metrics/delete", {{"id", metric}}, admin).status, 409);
}

}  // namespace
}  // namespace tovrel::testing

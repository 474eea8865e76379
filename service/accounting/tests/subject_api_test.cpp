// Moving subjects in the chart against the real service, in the second demo organisation (its
// standard chart holds no demo vouchers). A move is an update with a new parent code.
#include <map>

#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

class SubjectApi : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    ServiceSuite::SetUp();
    yunfan = second_admin();
  }
  Reply get(const std::string& path) { return c.get("finance/accounting/" + path, yunfan.auth()); }
  Reply post(const std::string& path, const json& body) { return c.post("finance/accounting/" + path, body, yunfan.auth()); }
  Reply put(const std::string& path, const json& body) { return c.put("finance/accounting/" + path, body, yunfan.auth()); }

  std::map<std::string, json> chart() {
    std::map<std::string, json> out;
    for (const auto& s : get("subjects/list").json) out[s["subjectCode"]] = s;
    return out;
  }
  Reply move(const std::string& code, const std::string& parent) {
    json s = chart().at(code);
    s["parentCode"] = parent;
    return put("subjects", s);
  }

  ApiClient c = client();
  SignedIn yunfan;
};

TEST_F(SubjectApi, AMoveCarriesItsSubtreeAndKeepsTheTreeSound) {
  // 100201 gets a child, 100203 a third level and a new top-level leaf 1099 appears before the moves.
  ASSERT_EQ(post("subjects", {{"subjectCode", "1099"}, {"subjectName", "备用资金"}, {"subjectType", 1}, {"direction", 1}}).status, 201);
  Reply child = post("subjects", {{"subjectName", "美元户"}, {"parentCode", "100201"}, {"subjectType", 1}, {"direction", 1}});
  ASSERT_EQ(child.status, 201) << child.body;
  ASSERT_EQ(child.json["subjectCode"], "10020101");
  Reply deep = post("subjects", {{"subjectName", "三级"}, {"parentCode", "100203"}, {"subjectType", 1}, {"direction", 1}});
  ASSERT_EQ(deep.status, 201) << deep.body;
  ASSERT_EQ(get("periods/initByYear?year=2000").status, 200);
  json draft = {{"voucherType", "记"}, {"voucherNo", "1"}, {"voucherDate", "2000-01-10"},
                {"voucherStatus", 0}, {"entries", {{{"summary", "赊销"}, {"subjectId", chart().at("112202")["subjectId"]},
                                                    {"debitAmount", 10}}}}};

  struct Case {
    std::string name, code, parent;
    int http;
    std::map<std::string, std::pair<int, int>> after;  // code → (level, isLeaf)
  };
  const std::vector<Case> cases = {
      {"under another top-level subject", "100201", "1099", 200,
       {{"100201", {2, 0}}, {"10020101", {3, 1}}, {"1099", {1, 0}}, {"1002", {1, 0}}}},
      {"one level deeper, under a leaf", "100201", "100202", 200,
       {{"100201", {3, 0}}, {"10020101", {4, 1}}, {"100202", {2, 0}}, {"1099", {1, 1}}}},
      {"under its own descendant", "100202", "10020101", 400, {{"100202", {2, 0}}, {"10020101", {4, 1}}}},
      {"under another type", "100202", "2202", 400, {{"100202", {2, 0}}, {"100201", {3, 0}}}},
      // 100202 would go to level 4, so 10020101 to level 6: nothing of the subtree moves.
      {"too deep for its subtree", "100202", deep.json.value("subjectCode", ""), 400,
       {{"100202", {2, 0}}, {"100201", {3, 0}}, {"10020101", {4, 1}}}},
      {"back to the top", "100201", "0", 200, {{"100201", {1, 0}}, {"10020101", {2, 1}}, {"100202", {2, 1}}}},
  };
  for (const auto& k : cases) {
    Reply r = move(k.code, k.parent);
    EXPECT_EQ(r.status, k.http) << k.name << ": " << r.body;
    const auto now = chart();
    for (const auto& [code, want] : k.after) {
      ASSERT_TRUE(now.contains(code)) << k.name << ": " << code;
      EXPECT_EQ(now.at(code)["subjectLevel"], want.first) << k.name << ": level of " << code;
      EXPECT_EQ(now.at(code)["isLeaf"], want.second) << k.name << ": leaf flag of " << code;
    }
  }

  // A subject with postings takes no children, by a move as by a new subject.
  ASSERT_EQ(post("vouchers", draft).status, 201);
  Reply onto_posted = move("100202", "112202");
  EXPECT_EQ(onto_posted.status, 409) << onto_posted.body;
  EXPECT_EQ(chart().at("112202")["isLeaf"], 1);
  EXPECT_EQ(chart().at("100202")["parentCode"], "1002");
}

// The demo company's 660101 and its parent 6601 carry posted entries of closed months: what
// those months show must not change by an edit of the chart.
TEST_F(SubjectApi, ASubjectWithPostedEntriesKeepsWhatItsBooksRestOn) {
  yunfan = demo_admin();
  auto edit = [&](const std::string& code, const std::string& key, const json& value) {
    json s = chart().at(code);
    s[key] = value;
    return put("subjects", s);
  };
  struct Case { std::string name, code, key; json value; int http; };
  const std::vector<Case> cases = {
      {"moved under another parent", "660101", "parentCode", "6602", 409},
      {"direction turned", "660101", "direction", 2, 409},
      {"code renamed", "660101", "subjectCode", "660191", 409},
      {"direction turned on the parent of posted entries", "6601", "direction", 2, 409},
      {"name changed", "660101", "subjectName", "平台佣金", 200},
  };
  for (const auto& k : cases) {
    Reply r = edit(k.code, k.key, k.value);
    EXPECT_EQ(r.status, k.http) << k.name << ": " << r.body;
    if (k.http == 409) EXPECT_NE(r.message().find("转账凭证"), std::string::npos) << k.name << ": " << r.body;
  }
  const auto now = chart();
  EXPECT_EQ(now.at("660101")["parentCode"], "6601");
  EXPECT_EQ(now.at("660101")["direction"], 1);
  EXPECT_EQ(now.at("660101")["subjectName"], "平台佣金");
  EXPECT_EQ(now.at("6601")["direction"], 1);
}

}  // namespace
}  // namespace tovrel::testing

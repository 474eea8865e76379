// The coding engine against the real service: concurrent generation issues each code once and
// in order, every rule change leaves a version and an audit row and can be rolled back, values
// are read strictly, and another organisation sees none of it. Runs on PostgreSQL as well when
// TOVREL_TEST_DATABASE_URL names a server.
#include <algorithm>
#include <map>
#include <set>
#include <thread>

#include "migration/tabular_file.h"
#include "tests/http/service_fixture.h"
#include "tests/support/workbook_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

class CodeApi : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    ServiceSuite::SetUp();
    admin = demo_admin();
  }

  Reply put(const std::string& path, const json& body, const SignedIn& who) { return c.put(path, body, who.auth()); }

  json rule_body(const std::string& code, const std::string& structure) {
    return {{"ruleCode", code}, {"ruleName", code + " 名称"}, {"ruleType", "VOUCHER"}, {"ruleStructure", structure},
            {"separator", ""},  {"prefix", ""},              {"suffix", ""}};
  }

  // The rule's record as the list shows it.
  json rule(const std::string& code, const SignedIn& who) {
    auto r = c.get("finance/code/rule/list?ruleCode=" + url_encode(code), who.auth());
    EXPECT_EQ(r.status, 200) << r.body;
    for (const auto& row : r.json["rows"])
      if (row["ruleCode"] == code) return row;
    return nullptr;
  }

  void create_rule(const json& body) {
    auto r = c.post("finance/code/rule", body, admin.auth());
    ASSERT_EQ(r.status, 204) << r.body;
  }

  Reply generate(ApiClient& client, const std::string& code, const json& params = json::object(),
                 const json& parent = nullptr) {
    return client.post("finance/code/generate/generate",
                       {{"ruleCode", code}, {"businessType", "PZ"}, {"businessName", "测试"}, {"parentCode", parent},
                        {"params", params}, {"customParams", params.dump()}},
                       admin.auth());
  }

  json rows_of(const std::string& path, const SignedIn& who) {
    auto r = c.get(path, who.auth());
    EXPECT_EQ(r.status, 200) << path << " " << r.body;
    return r.json.value("rows", json::array());
  }

  ApiClient c = client();
  SignedIn admin;
};

TEST_F(CodeApi, EightClientsGetAThousandDistinctConsecutiveCodes) {
  create_rule(rule_body("CONC", "YYYY+SEQ6"));
  constexpr int kClients = 8, kEach = 125;
  std::vector<std::vector<std::string>> codes(kClients);
  std::vector<std::string> failures(kClients);
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i)
    threads.emplace_back([&, i] {
      ApiClient own = client();
      for (int n = 0; n < kEach; ++n) {
        auto r = generate(own, "CONC");
        if (r.status != 200) {
          failures[i] = std::to_string(r.status) + " " + r.body;
          return;
        }
        codes[i].push_back(r.json.value("generatedCode", ""));
      }
    });
  for (auto& t : threads) t.join();
  for (const auto& f : failures) ASSERT_EQ(f, "");
  std::vector<std::int64_t> seqs;
  std::set<std::string> distinct;
  for (const auto& list : codes)
    for (const auto& code : list) {
      distinct.insert(code);
      ASSERT_EQ(code.size(), 10u) << code;
      seqs.push_back(std::stoll(code.substr(4)));
    }
  EXPECT_EQ(distinct.size(), 1000u);
  std::sort(seqs.begin(), seqs.end());
  for (std::size_t i = 0; i < seqs.size(); ++i) ASSERT_EQ(seqs[i], static_cast<std::int64_t>(i + 1));
  // What generation left behind agrees: a thousand log rows and the cache at 1000.
  EXPECT_EQ(c.get("finance/code/log/list?ruleCode=CONC&pageSize=1", admin.auth()).json.value("total", 0), 1000);
  auto cache = rows_of("finance/code/cache/list?ruleCode=CONC", admin);
  ASSERT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache[0]["cacheValue"], "1000");
  EXPECT_EQ(rule("CONC", admin)["currentValue"], "1000");
}

TEST_F(CodeApi, EveryRuleChangeIsVersionedAuditedAndCanBeRolledBack) {
  auto body = rule_body("ROLL", "YYYY+SEQ3");
  body["prefix"] = "A";
  // Who and from where come from the caller, not from what the body claims.
  body["operator"] = "mallory";
  body["ipAddress"] = "10.9.9.9";
  create_rule(body);
  ASSERT_EQ(generate(c, "ROLL").status, 200);
  auto id = rule("ROLL", admin)["id"].get<std::string>();

  auto changed = rule("ROLL", admin);
  changed["prefix"] = "B";
  changed["ruleStructure"] = "YY+SEQ4";
  ASSERT_EQ(put("finance/code/rule", changed, admin).status, 204);
  changed = rule("ROLL", admin);
  changed["status"] = "0";
  ASSERT_EQ(put("finance/code/rule", changed, admin).status, 204);

  auto versions = rows_of("finance/code/rule-version/list?ruleCode=ROLL", admin);
  ASSERT_EQ(versions.size(), 3u);
  json first;
  for (const auto& v : versions)
    if (v["version"] == "1") first = v;
  ASSERT_TRUE(first.is_object());
  EXPECT_EQ(first["prefix"], "A");
  EXPECT_EQ(first["createdBy"], "admin");

  // A version corrected by hand is rolled back as it now reads.
  first["suffix"] = "Z";
  ASSERT_EQ(put("finance/code/rule-version", first, admin).status, 204);
  auto rolled = c.post("finance/code/rule-version/rollback/" + first["id"].get<std::string>(), {{"id", first["id"]}}, admin.auth());
  ASSERT_EQ(rolled.status, 200) << rolled.body;
  auto now = rule("ROLL", admin);
  EXPECT_EQ(now["id"], id);
  EXPECT_EQ(now["prefix"], "A");
  EXPECT_EQ(now["ruleStructure"], "YYYY+SEQ3");
  EXPECT_EQ(now["suffix"], "Z");
  EXPECT_EQ(now["status"], "1");  // version 1 was enabled
  // The sequence is not rolled back: the next code follows the one already issued.
  auto next = generate(c, "ROLL");
  ASSERT_EQ(next.status, 200) << next.body;
  EXPECT_EQ(next.json["generatedCode"].get<std::string>().substr(5), "002Z");

  versions = rows_of("finance/code/rule-version/list?ruleCode=ROLL", admin);
  ASSERT_EQ(versions.size(), 4u);
  EXPECT_EQ(versions[0]["version"], "4");  // newest first
  EXPECT_NE(versions[0]["changeReason"].get<std::string>().find("1"), std::string::npos);

  auto audits = rows_of("finance/code/rule-audit/list?ruleCode=ROLL", admin);
  std::multiset<std::string> ops;
  for (const auto& a : audits) {
    ops.insert(a["operationType"].get<std::string>());
    EXPECT_EQ(a["operator"], "admin");
    EXPECT_EQ(a["ipAddress"], "127.0.0.1");
  }
  EXPECT_EQ(ops, (std::multiset<std::string>{"CREATE", "UPDATE", "DISABLE", "UPDATE"}));
  // The rollback's audit row carries what the rule was before and after it.
  const auto& last = audits[0];
  EXPECT_EQ(json::parse(last["oldValue"].get<std::string>())["prefix"], "B");
  EXPECT_EQ(json::parse(last["newValue"].get<std::string>())["prefix"], "A");

  // The history cannot be edited or removed away.
  EXPECT_EQ(c.del("finance/code/rule-audit/" + last["id"].get<std::string>(), admin.auth()).status, 409);
  auto removed_rule = c.del("finance/code/rule/" + id, admin.auth());
  EXPECT_EQ(removed_rule.status, 204) << removed_rule.body;
  EXPECT_EQ(rows_of("finance/code/rule-audit/list?ruleCode=ROLL&operationType=DELETE", admin).size(), 1u);
}

TEST_F(CodeApi, AnEditedCurrentValueIsWhereTheSequenceContinues) {
  create_rule(rule_body("CONT", "SEQ4"));
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(generate(c, "CONT").status, 200) << i;
  auto edited = rule("CONT", admin);
  edited["currentValue"] = "100";
  ASSERT_EQ(put("finance/code/rule", edited, admin).status, 204);
  EXPECT_EQ(generate(c, "CONT").json.value("generatedCode", ""), "0101");
  EXPECT_EQ(rule("CONT", admin)["currentValue"], "101");

  // Below a number already issued would hand out 0051…0101 again: refused, and nothing moves.
  edited = rule("CONT", admin);
  edited["currentValue"] = "50";
  auto back = put("finance/code/rule", edited, admin);
  EXPECT_EQ(back.status, 409) << back.body;
  EXPECT_NE(back.message().find("101"), std::string::npos) << back.body;
  EXPECT_EQ(rule("CONT", admin)["currentValue"], "101");
  EXPECT_EQ(generate(c, "CONT").json.value("generatedCode", ""), "0102");
}

TEST_F(CodeApi, AuditAndGenerationRowsAreWrittenOnlyByTheService) {
  create_rule(rule_body("FORGE", "SEQ"));
  for (const auto& [path, body] : std::vector<std::pair<std::string, json>>{
           {"finance/code/rule-audit", {{"ruleCode", "FORGE"}, {"operationType", "DELETE"}, {"operator", "system"}, {"ipAddress", "10.0.0.1"}}},
           {"finance/code/log", {{"generatedCode", "FORGE-1"}, {"ruleCode", "FORGE"}, {"businessType", "PZ"}, {"businessName", "x"},
                                 {"accountSetId", "1"}, {"operator", "system"}}}}) {
    auto r = c.post(path, body, admin.auth());
    EXPECT_EQ(r.status, 409) << path << " " << r.body;
  }
  auto audits = rows_of("finance/code/rule-audit/list?ruleCode=FORGE", admin);
  ASSERT_EQ(audits.size(), 1u);
  EXPECT_EQ(audits[0]["operationType"], "CREATE");
  EXPECT_EQ(rows_of("finance/code/log/list?ruleCode=FORGE", admin).size(), 0u);
}

TEST_F(CodeApi, TheDemoCompanyHasRulesToGenerateFrom) {
  std::set<std::string> offered;
  for (const auto& r : rows_of("finance/code/generate/rules", admin)) offered.insert(r["ruleCode"]);
  EXPECT_TRUE(offered.contains("SK_NO") && offered.contains("FA_NO")) << json(offered).dump();
  EXPECT_FALSE(offered.contains("PZ_NO")) << "the voucher number rule is left switched off";
  auto asset = generate(c, "FA_NO", {{"dept", "OPS"}});
  ASSERT_EQ(asset.status, 200) << asset.body;
  const std::string code = asset.json["generatedCode"];
  EXPECT_EQ(code.substr(0, 2), "FA") << code;
  EXPECT_NE(code.find("OPS-"), std::string::npos) << code;
  EXPECT_EQ(code.substr(code.size() - 4), "0001") << code;
  // Their codes take over nobody's numbering: a receipt is still numbered by the receipts.
  auto receipt = c.post("finance/erp/receipt/save", {{"amount", "10.00"}, {"currency", "CNY"}, {"source", "other"}}, admin.auth());
  ASSERT_EQ(receipt.status, 200) << receipt.body;
  EXPECT_EQ(receipt.json.value("number", "").substr(0, 2), "SK");
  EXPECT_EQ(rows_of("finance/code/log/list?ruleCode=SK_NO", admin).size(), 0u);
}

TEST_F(CodeApi, ValuesAreReadStrictlyAndRulesChecked) {
  create_rule(rule_body("DUP", "SEQ"));
  struct Case { std::string name; std::string key; json value; int status; };
  const std::vector<Case> cases = {
      {"duplicate rule code", "ruleCode", "DUP", 409},
      {"current value not a number", "currentValue", "12a", 400},
      {"min length not a number", "minLength", "three", 400},
      {"min above max", "minLength", "9", 400},  // max set to 5 below
      {"structure without SEQ", "ruleStructure", "YYYYMM", 400},
      {"template not JSON", "ruleTemplate", "{step:2", 400},
      {"unknown rule type", "ruleType", "OTHER", 400},
      {"missing rule name", "ruleName", nullptr, 400},
  };
  for (const auto& k : cases) {
    auto body = rule_body("STRICT", "SEQ");
    body["maxLength"] = "5";
    body[k.key] = k.value;
    auto r = c.post("finance/code/rule", body, admin.auth());
    EXPECT_EQ(r.status, k.status) << k.name << ": " << r.body;
    EXPECT_FALSE(r.message().empty()) << k.name;
  }
  // A unique key met is told in the caller's words, not the database's.
  const json param = {{"ruleCode", "DUP"}, {"paramKey", "k"}, {"paramValue", "v"}};
  ASSERT_EQ(c.post("finance/code/rule-param", param, admin.auth()).status, 204);
  auto again = c.post("finance/code/rule-param", param, admin.auth());
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.message().find("UNIQUE"), std::string::npos) << again.body;
  EXPECT_NE(again.message().find("规则参数"), std::string::npos) << again.body;
  EXPECT_EQ(c.get("finance/code/rule/list?currentValue=1&status=x", admin.auth()).status, 400);
  EXPECT_EQ(c.get("finance/code/cache/list?cacheValue=abc", admin.auth()).status, 400);
  EXPECT_EQ(c.get("finance/code/rule/list?pageNum=0", admin.auth()).status, 400);
  EXPECT_EQ(c.del("finance/code/rule/1,x", admin.auth()).status, 400);
}

TEST_F(CodeApi, ParametersLevelsAndExhaustion) {
  create_rule(rule_body("PARAM", "{dept}+{site}+SEQ2"));
  for (json p : {json{{"ruleCode", "PARAM"}, {"paramKey", "dept"}, {"paramValue", ""}, {"required", "1"}, {"paramOrder", "1"}},
                 json{{"ruleCode", "PARAM"}, {"paramKey", "site"}, {"paramValue", "CN"}, {"paramType", "STRING"}, {"paramOrder", "2"}}}) {
    if (p["paramValue"] == "") p["paramValue"] = "X";  // a required value: the default fills the form, blank is sent by the caller
    auto r = c.post("finance/code/rule-param", p, admin.auth());
    ASSERT_EQ(r.status, 204) << r.body;
  }
  struct Case { std::string name; json params; int status; std::string code; };
  const std::vector<Case> cases = {
      {"defaults fill what is not sent", json::object(), 200, "X-CN-01"},
      {"sent values win", {{"dept", "FIN"}, {"site", "US"}}, 200, "FIN-US-02"},
      {"unknown parameter", {{"desk", "A"}}, 400, ""},
      {"an optional value sent empty drops its segment", {{"dept", "FIN"}, {"site", ""}}, 200, "FIN-03"},
      {"a required value sent empty is refused", {{"dept", ""}}, 400, ""},
  };
  auto sep = rule("PARAM", admin);
  sep["separator"] = "-";
  ASSERT_EQ(put("finance/code/rule", sep, admin).status, 204);
  for (const auto& k : cases) {
    auto r = generate(c, "PARAM", k.params);
    EXPECT_EQ(r.status, k.status) << k.name << ": " << r.body;
    if (!k.code.empty()) EXPECT_EQ(r.json.value("generatedCode", ""), k.code) << k.name;
  }

  create_rule(rule_body("LEVEL", "2-2"));
  EXPECT_EQ(generate(c, "LEVEL").json.value("generatedCode", ""), "01");
  EXPECT_EQ(generate(c, "LEVEL", json::object(), "01").json.value("generatedCode", ""), "0101");
  EXPECT_EQ(generate(c, "LEVEL", json::object(), "01").json.value("generatedCode", ""), "0102");
  EXPECT_EQ(generate(c, "LEVEL", json::object(), "02").json.value("generatedCode", ""), "0201");  // its own sequence
  EXPECT_EQ(generate(c, "LEVEL", json::object(), "0101").status, 400);                          // last level

  create_rule(rule_body("TINY", "SEQ1"));
  for (int i = 1; i <= 9; ++i) ASSERT_EQ(generate(c, "TINY").status, 200) << i;
  auto used_up = generate(c, "TINY");
  EXPECT_EQ(used_up.status, 409);
  EXPECT_NE(used_up.message().find("流水号已用尽"), std::string::npos) << used_up.body;

  // A cache set back by hand does not make the engine issue a code twice: it skips what was issued.
  create_rule(rule_body("BACK", "SEQ3"));
  ASSERT_EQ(generate(c, "BACK").json.value("generatedCode", ""), "001");
  ASSERT_EQ(generate(c, "BACK").json.value("generatedCode", ""), "002");
  auto cache = rows_of("finance/code/cache/list?ruleCode=BACK", admin);
  ASSERT_EQ(cache.size(), 1u);
  cache[0]["cacheValue"] = "0";
  ASSERT_EQ(put("finance/code/cache", cache[0], admin).status, 204);
  EXPECT_EQ(generate(c, "BACK").json.value("generatedCode", ""), "003");

  // Set back behind more than a thousand issued codes, it still finds the next free one at once.
  create_rule(rule_body("LONG", "SEQ5"));
  for (int i = 1; i <= 1200; ++i) ASSERT_EQ(generate(c, "LONG").status, 200) << i;
  cache = rows_of("finance/code/cache/list?ruleCode=LONG", admin);
  ASSERT_EQ(cache.size(), 1u);
  cache[0]["cacheValue"] = "0";
  ASSERT_EQ(put("finance/code/cache", cache[0], admin).status, 204);
  EXPECT_EQ(generate(c, "LONG").json.value("generatedCode", ""), "01201");
  EXPECT_EQ(generate(c, "LONG").json.value("generatedCode", ""), "01202");
}

TEST_F(CodeApi, AnotherOrganisationSeesAndTouchesNothing) {
  create_rule(rule_body("MINE", "SEQ"));
  ASSERT_EQ(generate(c, "MINE").status, 200);
  const auto mine = rule("MINE", admin);
  auto other = second_admin();
  EXPECT_TRUE(rule("MINE", other).is_null());
  EXPECT_EQ(c.get("finance/code/rule/" + mine["id"].get<std::string>(), other.auth()).status, 404);
  EXPECT_EQ(c.del("finance/code/rule/" + mine["id"].get<std::string>(), other.auth()).status, 404);
  auto by_id = c.post("finance/code/generate/generate",
                      {{"ruleId", mine["id"]}, {"businessType", "PZ"}, {"businessName", "x"}}, other.auth());
  EXPECT_EQ(by_id.status, 404) << by_id.body;
  auto versions = rows_of("finance/code/rule-version/list?ruleCode=MINE", admin);
  ASSERT_FALSE(versions.empty());
  EXPECT_EQ(c.post("finance/code/rule-version/rollback/" + versions[0]["id"].get<std::string>(), json::object(), other.auth()).status, 404);
  EXPECT_EQ(rows_of("finance/code/log/list", other).size(), 0u);
  // Exports follow the same filters and scope: a sheet for us, an empty one for them, a refusal for a bad filter.
  auto sheet = c.post("finance/code/rule/export", {{"ruleCode", "MINE"}}, admin.auth());
  EXPECT_EQ(sheet.status, 200) << sheet.body;
  EXPECT_NE(sheet.headers.find("Content-Type")->second.find("spreadsheetml"), std::string::npos);
  auto theirs_sheet = c.post("finance/code/rule/export", {{"ruleCode", "MINE"}}, other.auth());
  EXPECT_EQ(theirs_sheet.status, 200);
  EXPECT_LT(theirs_sheet.body.size(), sheet.body.size());
  EXPECT_EQ(c.post("finance/code/rule/export", {{"status", "x"}}, admin.auth()).status, 400);
  EXPECT_EQ(rows_of("finance/code/generate/history", other).size(), 0u);
  // The same rule code in another organisation is its own rule with its own sequence.
  ASSERT_EQ(c.post("finance/code/rule", rule_body("MINE", "SEQ"), other.auth()).status, 204);
  auto theirs = c.post("finance/code/generate/generate", {{"ruleCode", "MINE"}, {"businessType", "PZ"}, {"businessName", "x"}},
                       other.auth());
  EXPECT_EQ(theirs.json.value("generatedCode", ""), "0001") << theirs.body;
}

// The export holds days and times as date cells a sheet sorts by, reading back as the page shows them.
TEST_F(CodeApi, ExportWritesDaysAndTimesAsDateCells) {
  create_rule(rule_body("CELLS", "SEQ3"));
  ASSERT_EQ(generate(c, "CELLS").status, 200);
  auto cache = rows_of("finance/code/cache/list?ruleCode=CELLS", admin);
  ASSERT_EQ(cache.size(), 1u);
  cache[0]["businessDate"] = "2026-01-05";
  cache[0]["expireTime"] = "2026-02-06 08:30:15";
  ASSERT_EQ(put("finance/code/cache", cache[0], admin).status, 204);
  const std::string created = rows_of("finance/code/log/list?ruleCode=CELLS", admin).at(0)["createdTime"];
  const std::string generated = rows_of("finance/code/log/list?ruleCode=CELLS", admin).at(0)["generatedTime"];

  struct Case {
    const char* path;
    std::vector<std::pair<std::string, std::string>> cells;  // header, the text the page shows
  };
  for (const auto& t : std::vector<Case>{
           {"finance/code/cache/export", {{"业务日期", "2026-01-05"}, {"过期时间", "2026-02-06 08:30:15"}}},
           {"finance/code/log/export", {{"生成时间", generated}, {"创建时间", created}}}}) {
    auto r = c.post(t.path, {{"ruleCode", "CELLS"}}, admin.auth());
    ASSERT_EQ(r.status, 200) << t.path << r.body.substr(0, 200);
    auto sheet = migration::read_xlsx(r.body, {});
    ASSERT_TRUE(sheet) << sheet.error().message;
    ASSERT_EQ(sheet->rows.size(), 1u) << t.path;
    const std::string xml = part_of(r.body, "xl/worksheets/sheet1.xml");
    for (const auto& [header, text] : t.cells) {
      const auto at = std::find(sheet->headers.begin(), sheet->headers.end(), header);
      ASSERT_NE(at, sheet->headers.end()) << header;
      EXPECT_EQ(sheet->cell(0, static_cast<std::size_t>(at - sheet->headers.begin())), text) << t.path << " " << header;
      EXPECT_EQ(xml.find(text), std::string::npos) << t.path << " " << header << ": a date cell, not text";
    }
  }
}

TEST_F(CodeApi, ReceiptsTakeTheirNumberFromARuleWhileOneIsEnabled) {
  auto receipt = [&] {
    auto r = c.post("finance/erp/receipt/save", {{"amount", "10.00"}, {"currency", "CNY"}, {"source", "other"}}, admin.auth());
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json.value("number", "");
  };
  EXPECT_EQ(receipt().substr(0, 2), "SK");  // no rule: the receipts' own numbering
  auto body = rule_body("RECEIPT", "YYYY+SEQ4");
  body["prefix"] = "RC-";
  create_rule(body);
  const auto first = receipt();
  EXPECT_EQ(first.substr(0, 3), "RC-");
  EXPECT_EQ(first.substr(first.size() - 4), "0001");
  EXPECT_EQ(receipt().substr(first.size() - 4), "0002");
  auto logged = rows_of("finance/code/log/list?ruleCode=RECEIPT", admin);
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[1]["generatedCode"], first);
  auto off = rule("RECEIPT", admin);
  off["status"] = "0";
  ASSERT_EQ(put("finance/code/rule", off, admin).status, 204);
  EXPECT_EQ(receipt().substr(0, 2), "SK");
}

// Subject codes and voucher numbers handed to the rules SUBJECT and VOUCHER by the books' settings.
// A suite of its own, so the settings it turns on meet no other test.
class CodeNumbering : public CodeApi {
 protected:
  // The suite's tests share one service when the binary runs them together; each starts with the
  // books numbering on their own.
  void TearDown() override {
    EXPECT_EQ(settings({{"separatePreparerReviewer", false}, {"subjectCodeFromRule", false}, {"voucherNoFromRule", false}}).status, 200);
    CodeApi::TearDown();
  }
  Reply settings(const json& body) { return put("finance/accounting/vouchers/settings", body, admin); }
  Reply subject(const json& body) { return c.post("finance/accounting/subjects", body, admin.auth()); }
  json child_of(const std::string& parent, const std::string& name, int direction = 1) {
    json body = {{"subjectName", name}, {"parentCode", parent}, {"subjectType", 1}, {"direction", direction}};
    if (direction == 0) body.erase("direction");
    return body;
  }
  Reply voucher(const std::string& number, const std::string& word = "记") {
    return c.post("finance/accounting/vouchers",
                  {{"voucherType", word}, {"voucherNo", number}, {"voucherDate", "2031-03-10"}, {"voucherStatus", 0}, {"entries", json::array()}},
                  admin.auth());
  }
  Reply next_no(const std::string& word = "记") {
    return c.post("finance/accounting/vouchers/nextVoucherNo", {{"voucherType", word}, {"voucherDate", "2031-03-10"}}, admin.auth());
  }
  std::size_t logged(const std::string& rule) { return rows_of("finance/code/log/list?ruleCode=" + rule, admin).size(); }
  // A sale of 2031-03-10 brought to posted, numbered however the books number now.
  Reply posted_sale() {
    std::map<std::string, json> ids;
    for (const auto& s : c.get("finance/accounting/subjects/list", admin.auth()).json) ids[s["subjectCode"]] = s["subjectId"];
    json entries = json::array({
        {{"summary", "收到货款"}, {"subjectId", ids.at("100201")}, {"debitAmount", "50.00"}},
        {{"summary", "销售收入"}, {"subjectId", ids.at("6001")}, {"creditAmount", "50.00"}},
    });
    Reply made = c.post("finance/accounting/vouchers",
                        {{"voucherType", "记"}, {"voucherNo", "900"}, {"voucherDate", "2031-03-10"}, {"voucherStatus", 1}, {"entries", entries}},
                        admin.auth());
    EXPECT_EQ(made.status, 201) << made.body;
    const json id = json::array({made.json.value("voucherId", "")});
    EXPECT_EQ(c.post("finance/accounting/vouchers/approve", id, admin.auth()).status, 200);
    EXPECT_EQ(c.post("finance/accounting/vouchers/passVouchers", id, admin.auth()).status, 200);
    return made;
  }
};

TEST_F(CodeNumbering, SettingsAreOffUntilSetAndEachSwitchIsSavedAlone) {
  auto initial = c.get("finance/accounting/vouchers/settings", admin.auth());
  ASSERT_EQ(initial.status, 200) << initial.body;
  EXPECT_EQ(initial.json, (json{{"separatePreparerReviewer", false}, {"subjectCodeFromRule", false}, {"voucherNoFromRule", false}}));
  auto one = settings({{"voucherNoFromRule", true}});
  ASSERT_EQ(one.status, 200) << one.body;
  auto two = settings({{"separatePreparerReviewer", true}});
  EXPECT_EQ(two.json, (json{{"separatePreparerReviewer", true}, {"subjectCodeFromRule", false}, {"voucherNoFromRule", true}}));
  EXPECT_EQ(c.get("finance/accounting/vouchers/settings", admin.auth()).json, two.json);
  for (const json& bad : {json::object(), json{{"subjectCodeFromRule", 1}}, json{{"voucherNoFromRule", "true"}}})
    EXPECT_EQ(settings(bad).status, 400) << bad.dump();
  EXPECT_EQ(c.get("finance/accounting/vouchers/settings", admin.auth()).json, two.json);
}

TEST_F(CodeNumbering, SubjectCodesComeFromTheRuleWhileTheSettingIsOn) {
  ASSERT_EQ(subject({{"subjectCode", "1950"}, {"subjectName", "编码测试"}, {"subjectType", 1}, {"direction", 1}}).status, 201);
  auto code_of = [](const Reply& r) { return r.json.value("subjectCode", ""); };
  // Off: the chart's own next child code, whatever rule exists.
  create_rule(rule_body("SUBJECT", "4-2-2"));
  auto own = subject(child_of("1950", "自编一"));
  ASSERT_EQ(own.status, 201) << own.body;
  EXPECT_EQ(code_of(own), "195001");
  EXPECT_EQ(logged("SUBJECT"), 0u);

  ASSERT_EQ(settings({{"subjectCodeFromRule", true}}).status, 200);
  // On: the rule's level code under the parent; 195001 is held by the chart and passed over.
  auto first = subject(child_of("1950", "规则一"));
  ASSERT_EQ(first.status, 201) << first.body;
  EXPECT_EQ(code_of(first), "195002");
  // A save refused after the code was drawn (no balance direction) issues nothing.
  auto refused = subject(child_of("1950", "缺方向", 0));
  EXPECT_EQ(refused.status, 400) << refused.body;
  auto second = subject(child_of("1950", "规则二"));
  ASSERT_EQ(second.status, 201) << second.body;
  EXPECT_EQ(code_of(second), "195003");
  // A code typed in is kept; the rule only fills an empty one.
  auto typed = subject({{"subjectCode", "195050"}, {"subjectName", "手填"}, {"parentCode", "1950"}, {"subjectType", 1}, {"direction", 1}});
  EXPECT_EQ(code_of(typed), "195050") << typed.body;
  auto grandchild = subject(child_of("195003", "三级"));
  EXPECT_EQ(code_of(grandchild), "19500301") << grandchild.body;
  EXPECT_EQ(logged("SUBJECT"), 3u);

  // On with the rule disabled: a refusal naming the rule, not the chart's numbering.
  auto off_rule = rule("SUBJECT", admin);
  off_rule["status"] = "0";
  ASSERT_EQ(put("finance/code/rule", off_rule, admin).status, 204);
  auto no_rule = subject(child_of("1950", "无规则"));
  EXPECT_EQ(no_rule.status, 409) << no_rule.body;
  EXPECT_NE(no_rule.body.find("SUBJECT"), std::string::npos) << no_rule.body;
  EXPECT_EQ(logged("SUBJECT"), 3u);

  ASSERT_EQ(settings({{"subjectCodeFromRule", false}}).status, 200);
  auto back = subject(child_of("1950", "自编二"));
  ASSERT_EQ(back.status, 201) << back.body;
  EXPECT_EQ(code_of(back), "195051");
}

TEST_F(CodeNumbering, VoucherNumbersComeFromTheRuleWhileTheSettingIsOn) {
  ASSERT_EQ(c.get("finance/accounting/periods/initByYear?year=2031", admin.auth()).status, 200);
  auto number_of = [](const Reply& r) { return r.json.value("voucherNo", ""); };
  // Off: the period's own numbering.
  auto own_next = next_no();
  ASSERT_EQ(own_next.status, 200) << own_next.body;
  EXPECT_EQ(number_of(own_next), "001");
  EXPECT_EQ(own_next.json.value("fromRule", true), false);
  ASSERT_EQ(voucher("1").status, 201);

  ASSERT_EQ(settings({{"voucherNoFromRule", true}}).status, 200);
  // On without a rule: both the preview and the save say which rule is missing.
  for (const Reply& r : {next_no(), voucher("2")}) {
    EXPECT_EQ(r.status, 409) << r.body;
    EXPECT_NE(r.body.find("VOUCHER"), std::string::npos) << r.body;
  }

  create_rule(rule_body("VOUCHER", "SEQ"));
  // The preview issues nothing: asked twice, it offers the same number; 记-001 is passed over.
  for (int i = 0; i < 2; ++i) {
    auto preview = next_no();
    ASSERT_EQ(preview.status, 200) << preview.body;
    EXPECT_EQ(number_of(preview), "002");
    EXPECT_EQ(preview.json.value("fromRule", false), true);
  }
  EXPECT_EQ(logged("VOUCHER"), 0u);
  // The saved number is the rule's, whatever the editor sent.
  auto first = voucher("77");
  ASSERT_EQ(first.status, 201) << first.body;
  EXPECT_EQ(number_of(first), "002");
  auto second = voucher("");
  ASSERT_EQ(second.status, 201) << second.body;
  EXPECT_EQ(number_of(second), "003");

  // A code that cannot be a voucher number is refused after it was drawn, and nothing is issued.
  auto lettered = rule("VOUCHER", admin);
  lettered["prefix"] = "V";
  ASSERT_EQ(put("finance/code/rule", lettered, admin).status, 204);
  auto refused = voucher("");
  EXPECT_EQ(refused.status, 409) << refused.body;
  EXPECT_NE(refused.body.find("V0004"), std::string::npos) << refused.body;
  EXPECT_EQ(logged("VOUCHER"), 2u);
  lettered = rule("VOUCHER", admin);
  lettered["prefix"] = nullptr;
  ASSERT_EQ(put("finance/code/rule", lettered, admin).status, 204);
  auto third = voucher("");
  ASSERT_EQ(third.status, 201) << third.body;
  EXPECT_EQ(number_of(third), "004");
  EXPECT_EQ(logged("VOUCHER"), 3u);

  // A reversal, made in the sale's own month while it is open, is numbered by the rule too: the code just logged.
  auto sale = posted_sale();
  EXPECT_EQ(number_of(sale), "005");
  auto reversal = c.post("finance/accounting/vouchers/reverse", {{"voucherId", sale.json.value("voucherId", "")}}, admin.auth());
  ASSERT_EQ(reversal.status, 201) << reversal.body;
  auto log = rows_of("finance/code/log/list?ruleCode=VOUCHER", admin);
  ASSERT_EQ(log.size(), 5u);
  std::vector<int> issued;
  for (const auto& row : log) issued.push_back(std::stoi(row["generatedCode"].get<std::string>()));
  EXPECT_NE(std::find(issued.begin(), issued.end(), std::stoi(number_of(reversal))), issued.end()) << reversal.body;

  EXPECT_EQ(number_of(reversal), "006");
  // Off again: the period's numbering continues after the highest number used, the reversal's.
  ASSERT_EQ(settings({{"voucherNoFromRule", false}}).status, 200);
  EXPECT_EQ(number_of(next_no()), "007");
  EXPECT_EQ(voucher("").status, 400);
}

}  // namespace
}  // namespace tovrel::testing

/*
 * Seeds the demo organisation's coding rules, and one rule parameter, through the same form
 * reading and repository the pages use. Each rule is read and checked, inserted, then given a
 * first version and a CREATE audit row holding its stored record. The first failure stops the
 * seeding and returns its error.
 */
#include "code/demo_code_rules.h"

#include "code/code_engine.h"
#include "code/code_repository.h"

namespace tovrel::code {

namespace {

using nlohmann::json;

// Reads the form against table t, inserts it for org_id and hands back the new id through id when
// a pointer is given.
Result<void> add(db::Sql& sql, const Table& t, std::int64_t org_id, const json& form, std::int64_t now_ms,
                 std::optional<std::int64_t>* id = nullptr) {
  auto values = read_form(t, form);
  if (!values) return values.error();
  // Compared by address, so only the rules table itself gets check_rule.
  if (&t == &rules_table())
    if (auto ok = check_rule(*values); !ok) return ok.error();
  auto made = TableRepository(sql, t).insert(org_id, *values, now_ms);
  if (!made) return made.error();
  if (id) *id = *made;
  return {};
}

}  // namespace

Result<void> seed_demo_code_rules(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms) {
  const Actor system{"system", "", ""};
  const json rules = json::array({
      {{"ruleCode", "SK_NO"}, {"ruleName", "收款单号"}, {"ruleType", "VOUCHER"}, {"ruleStructure", "YYYYMMDD+SEQ4"},
       {"prefix", "SK"}, {"resetFrequency", "DAILY"}, {"status", "1"}, {"description", "每天从 0001 起编号的收款单号"}},
      {{"ruleCode", "PZ_NO"}, {"ruleName", "记账凭证号"}, {"ruleType", "VOUCHER"}, {"ruleStructure", "SEQ3"},
       {"resetFrequency", "MONTHLY"}, {"status", "0"}, {"description", "按月重新编号的凭证号，启用前凭证仍按期间自行编号"}},
      {{"ruleCode", "FA_NO"}, {"ruleName", "固定资产编码"}, {"ruleType", "ASSET"}, {"ruleStructure", "{dept}+YYYY+SEQ4"},
       {"separator", "-"}, {"prefix", "FA"}, {"status", "1"}, {"description", "部门-年份-流水号，部门作为参数传入"}},
  });
  for (const auto& form : rules) {
    std::optional<std::int64_t> id;
    if (auto ok = add(sql, rules_table(), orgs.demo_org_id, form, now_ms, &id); !ok) return ok;
    // Safe to dereference: add succeeded with &id, so the id was set.
    if (auto v = write_version(sql, orgs.demo_org_id, *id, system, std::string("演示规则")); !v) return v.error();
    // Reread so the audit's new value is the record as stored, fallbacks included, not the form as
    // sent.
    auto row = TableRepository(sql, rules_table()).find(orgs.demo_org_id, *id);
    if (!row) return row.error();
    if (auto a = write_audit(sql, orgs.demo_org_id, form["ruleCode"], "CREATE", system, "演示规则", std::nullopt,
                             record_json(rules_table(), **row));
        !a)
      return a;
  }
  // The default for FA_NO's {dept} segment, added after the rules loop.
  return add(sql, params_table(), orgs.demo_org_id,
             {{"ruleCode", "FA_NO"}, {"paramKey", "dept"}, {"paramValue", "ADM"}, {"paramType", "STRING"}, {"required", "1"},
              {"paramOrder", "1"}, {"description", "使用部门"}},
             now_ms);
}

}  // namespace tovrel::code

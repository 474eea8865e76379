/*
 * Describes each of the nine coding-engine tables as data. A description holds each field's JSON
 * key, column, kind, whether it is required, bilingual labels, allowed options and fallback text,
 * plus the list filters and the ORDER BY text. `read_form` checks a JSON body against a table's
 * fields and returns `Values` in field order. `record_json` and `values_of_row` read back a row in
 * the order `select_sql` produces: id first, then the fields, then the two timestamps. Because
 * both sides index by position, reordering a table's fields changes the columns its SQL touches
 * and the slots its `Values` use. `parse_local_time` and `parse_id_list` check the time text and
 * the comma-separated id lists those callers receive.
 */
#include "code/code_tables.h"

#include <charconv>
#include <ctime>
#include <set>

#include "code/code_rules.h"
#include "date.h"
#include "errors.h"
#include "http/body.h"
#include "i18n.h"

namespace tovrel::code {

namespace {

using nlohmann::json;

// Option values must match these spellings exactly, case included, because read_form compares
// whole strings.
const std::vector<std::string_view> kRuleTypes{"SUBJECT", "VOUCHER", "AUXILIARY", "ASSET", "REPORT"};
const std::vector<std::string_view> kResets{"NEVER", "DAILY", "MONTHLY", "YEARLY"};
const std::vector<std::string_view> kParamTypes{"STRING", "NUMBER", "DATE", "BOOLEAN"};
const std::vector<std::string_view> kRelationTypes{"EXTENDS", "REFERENCES", "DEPENDS"};
const std::vector<std::string_view> kOperations{"CREATE", "UPDATE", "ENABLE", "DISABLE", "DELETE"};

// The fallback text stands in when the body leaves the field absent, null or blank. It is then
// checked like any sent value.
Field f(std::string_view key, std::string_view column, Kind kind, bool required, std::string_view zh, std::string_view en,
        std::vector<std::string_view> options = {}, std::string_view fallback = {}) {
  return Field{key, column, kind, required, zh, en, std::move(options), fallback};
}

// Picks the Chinese or the English label, as tr does for messages.
std::string label(const Field& fd) { return tr(fd.zh, fd.en); }

// The limit is in bytes, not characters. For example, 200 bytes holds about 66 Chinese characters
// in UTF-8.
std::size_t max_bytes(Kind k) { return k == Kind::long_text || k == Kind::json_text ? 4000 : 200; }

}  // namespace

// Each filter names its key and column. A third value of true marks exact matching in list_query,
// and an omitted one means the contains form. On a flag or whole column the filter compares as a
// number in any case.
const Table& rules_table() {
  static const Table t{
      "rule", "code_rules", "编码规则", "Code Rule",
      {f("ruleCode", "rule_code", Kind::text, true, "规则编码", "Rule Code"),
       f("ruleName", "rule_name", Kind::text, true, "规则名称", "Rule Name"),
       f("ruleType", "rule_type", Kind::option, true, "规则类型", "Rule Type", kRuleTypes),
       f("ruleStructure", "rule_structure", Kind::text, true, "编码结构", "Code Structure"),
       f("separator", "separator", Kind::text, false, "分隔符", "Separator"),
       f("prefix", "prefix", Kind::text, false, "前缀", "Prefix"),
       f("suffix", "suffix", Kind::text, false, "后缀", "Suffix"),
       f("autoIncrement", "auto_increment", Kind::flag, false, "是否自动递增", "Auto Increment", {}, "1"),
       f("currentValue", "current_value", Kind::whole, false, "当前序列值", "Current Value", {}, "0"),
       f("minLength", "min_length", Kind::whole, false, "最小长度", "Min Length"),
       f("maxLength", "max_length", Kind::whole, false, "最大长度", "Max Length"),
       f("resetFrequency", "reset_frequency", Kind::option, false, "重置频率", "Reset Frequency", kResets, "NEVER"),
       f("status", "status", Kind::flag, false, "状态", "Status", {}, "1"),
       f("ruleTemplate", "rule_template", Kind::json_text, false, "规则模板(JSON)", "Rule Template (JSON)"),
       f("description", "description", Kind::long_text, false, "规则描述", "Description")},
      {{"ruleCode", "rule_code"}, {"ruleName", "rule_name"}, {"ruleType", "rule_type", true},
       {"ruleStructure", "rule_structure"}, {"status", "status", true}},
      "rule_code, id"};
  return t;
}

// Unlike in the rules table, status and required have no fallback here, so an omitted value is
// stored as null.
const Table& params_table() {
  static const Table t{
      "rule-param", "code_rule_params", "规则参数", "Rule Parameter",
      {f("ruleCode", "rule_code", Kind::text, true, "规则编码", "Rule Code"),
       f("paramKey", "param_key", Kind::text, true, "参数键", "Parameter Key"),
       f("paramValue", "param_value", Kind::text, true, "参数值", "Parameter Value"),
       f("paramType", "param_type", Kind::option, false, "参数类型", "Parameter Type", kParamTypes),
       f("required", "required", Kind::flag, false, "是否必填", "Required"),
       f("paramOrder", "param_order", Kind::whole, false, "排序", "Sort Order"),
       f("status", "status", Kind::flag, false, "状态", "Status"),
       f("description", "description", Kind::long_text, false, "参数描述", "Description")},
      {{"ruleCode", "rule_code"}, {"paramKey", "param_key"}, {"paramValue", "param_value"},
       {"paramType", "param_type", true}, {"status", "status", true}},
      "rule_code, param_order, id"};
  return t;
}

const Table& rule_categories_table() {
  static const Table t{"rule-category", "code_rule_categories", "编码规则分类", "Code Rule Category",
                       {f("ruleCode", "rule_code", Kind::text, true, "规则编码", "Rule Code"),
                        f("categoryCode", "category_code", Kind::text, true, "所属分类", "Category")},
                       {{"ruleCode", "rule_code"}, {"categoryCode", "category_code"}},
                       "rule_code, category_code, id"};
  return t;
}

// Ordered so the highest version of each rule comes first.
const Table& versions_table() {
  static const Table t{"rule-version", "code_rule_versions", "规则版本", "Rule Version",
                       {f("ruleCode", "rule_code", Kind::text, true, "规则编码", "Rule Code"),
                        f("version", "version", Kind::whole, true, "版本号", "Version"),
                        f("ruleStructure", "rule_structure", Kind::text, true, "编码结构", "Code Structure"),
                        f("separator", "separator", Kind::text, false, "分隔符", "Separator"),
                        f("prefix", "prefix", Kind::text, false, "前缀", "Prefix"),
                        f("suffix", "suffix", Kind::text, false, "后缀", "Suffix"),
                        f("createdBy", "created_by", Kind::text, true, "创建人", "Created By"),
                        f("changeReason", "change_reason", Kind::long_text, false, "变更原因", "Change Reason"),
                        f("ruleTemplate", "rule_template", Kind::json_text, false, "规则模板(JSON)", "Rule Template (JSON)"),
                        f("description", "description", Kind::long_text, false, "描述", "Description")},
                       {{"ruleCode", "rule_code"}, {"version", "version", true}, {"ruleStructure", "rule_structure"},
                        {"createdBy", "created_by"}},
                       "rule_code, version DESC, id DESC"};
  return t;
}

const Table& relations_table() {
  static const Table t{"rule-relation", "code_rule_relations", "规则关系", "Rule Relation",
                       {f("parentRuleCode", "parent_rule_code", Kind::text, true, "父规则编码", "Parent Rule Code"),
                        f("childRuleCode", "child_rule_code", Kind::text, true, "子规则编码", "Child Rule Code"),
                        f("relationType", "relation_type", Kind::option, true, "关系类型", "Relation Type", kRelationTypes),
                        f("priority", "priority", Kind::whole, false, "优先级", "Priority"),
                        f("status", "status", Kind::flag, false, "状态", "Status"),
                        f("conditionExpression", "condition_expression", Kind::long_text, false, "条件表达式", "Condition Expression")},
                       {{"parentRuleCode", "parent_rule_code"}, {"childRuleCode", "child_rule_code"},
                        {"relationType", "relation_type", true}, {"status", "status", true}},
                       "parent_rule_code, priority, id"};
  return t;
}

// operationTime is a time field. An insert without it stores the insert time, and an update
// without it keeps the stored time.
const Table& audits_table() {
  static const Table t{"rule-audit", "code_rule_audits", "规则审计记录", "Rule Audit Record",
                       {f("ruleCode", "rule_code", Kind::text, true, "规则编码", "Rule Code"),
                        f("operationType", "operation_type", Kind::option, true, "操作类型", "Operation Type", kOperations),
                        f("operator", "operator", Kind::text, true, "操作人", "Operator"),
                        f("ipAddress", "ip_address", Kind::text, false, "IP地址", "IP Address"),
                        f("operationDetail", "operation_detail", Kind::long_text, false, "操作明细", "Operation Detail"),
                        f("oldValue", "old_value", Kind::json_text, false, "变更前值(JSON)", "Old Value (JSON)"),
                        f("newValue", "new_value", Kind::json_text, false, "变更后值(JSON)", "New Value (JSON)"),
                        f("operationTime", "operation_time", Kind::time_ms, false, "操作时间", "Operation Time")},
                       {{"ruleCode", "rule_code"}, {"operationType", "operation_type", true},
                        {"operationDetail", "operation_detail"}, {"operator", "operator"}, {"ipAddress", "ip_address"}},
                       "operation_time DESC, id DESC", true};
  return t;
}

const Table& categories_table() {
  static const Table t{"category", "code_categories", "编码分类", "Code Category",
                       {f("categoryCode", "category_code", Kind::text, true, "分类编码", "Category Code"),
                        f("categoryName", "category_name", Kind::text, true, "分类名称", "Category Name"),
                        f("parentCategoryCode", "parent_category_code", Kind::text, false, "父级分类编码", "Parent Category Code"),
                        f("categoryLevel", "category_level", Kind::whole, false, "分类级别", "Category Level"),
                        f("sortOrder", "sort_order", Kind::whole, false, "排序", "Sort Order"),
                        f("status", "status", Kind::flag, false, "状态", "Status"),
                        f("description", "description", Kind::long_text, false, "分类描述", "Description")},
                       {{"categoryCode", "category_code"}, {"categoryName", "category_name"},
                        {"parentCategoryCode", "parent_category_code"}, {"categoryLevel", "category_level", true},
                        {"status", "status", true}},
                       "category_code, id"};
  return t;
}

// cacheValue is a whole number, while businessDate and expireTime are checked as times but stored
// as the text sent.
const Table& cache_table() {
  static const Table t{"cache", "code_cache", "编码缓存", "Code Cache",
                       {f("cacheKey", "cache_key", Kind::text, true, "缓存键", "Cache Key"),
                        f("cacheValue", "cache_value", Kind::whole, true, "缓存值", "Cache Value"),
                        f("ruleCode", "rule_code", Kind::text, true, "规则编码", "Rule Code"),
                        f("accountSetId", "account_set_id", Kind::text, true, "账套ID", "Account Set ID"),
                        f("businessDate", "business_date", Kind::date_text, false, "业务日期", "Business Date"),
                        f("expireTime", "expire_time", Kind::date_text, false, "过期时间", "Expire Time")},
                       {{"cacheKey", "cache_key"}, {"cacheValue", "cache_value"}, {"ruleCode", "rule_code"}},
                       "rule_code, cache_key, id"};
  return t;
}

// The log's order_by puts the newest generation first, which recent_log relies on.
const Table& log_table() {
  static const Table t{"log", "code_log", "编码生成记录", "Code Generation Record",
                       {f("generatedCode", "generated_code", Kind::text, true, "生成的编码", "Generated Code"),
                        f("ruleCode", "rule_code", Kind::text, true, "规则编码", "Rule Code"),
                        f("ruleName", "rule_name", Kind::text, false, "规则名称", "Rule Name"),
                        f("businessType", "business_type", Kind::text, true, "业务类型", "Business Type"),
                        f("businessName", "business_name", Kind::text, true, "业务名称", "Business Name"),
                        f("accountSetId", "account_set_id", Kind::text, true, "账套ID", "Account Set ID"),
                        f("parentCode", "parent_code", Kind::text, false, "父级编码", "Parent Code"),
                        f("generatedTime", "generated_time", Kind::time_ms, false, "生成时间", "Generated Time"),
                        f("operator", "operator", Kind::text, true, "操作人", "Operator"),
                        f("ipAddress", "ip_address", Kind::text, false, "IP地址", "IP Address"),
                        f("customParams", "custom_params", Kind::json_text, false, "自定义参数(JSON)", "Custom Params (JSON)"),
                        f("userAgent", "user_agent", Kind::long_text, false, "用户代理", "User Agent")},
                       {{"generatedCode", "generated_code"}, {"ruleCode", "rule_code"}, {"ruleName", "rule_name"},
                        {"businessName", "business_name"}, {"operator", "operator"}, {"ipAddress", "ip_address"}},
                       "generated_time DESC, id DESC", true};
  return t;
}

Values values_of_row(const Table& t, const db::Row& row) {
  Values v;
  // Row index 0 is id, so field i sits at column i + 1.
  for (std::size_t i = 0; i < t.fields.size(); ++i) v.push_back(row.value(i + 1));
  return v;
}

const std::vector<const Table*>& all_tables() {
  // Pointers to the function-local tables, built once and never copied, so the addresses stay
  // valid for the program's life.
  static const std::vector<const Table*> all{&rules_table(),    &params_table(), &rule_categories_table(),
                                             &versions_table(), &relations_table(), &audits_table(),
                                             &categories_table(), &cache_table(), &log_table()};
  return all;
}

// Accepts "YYYY-MM-DD" or exactly 19 characters with a ' ' or 'T' and colons at 13 and 16. A date
// alone means midnight.
Result<std::int64_t> parse_local_time(std::string_view text) {
  auto day = Date::parse(text.substr(0, 10));
  int h = 0, m = 0, s = 0;
  bool ok = day.has_value();
  if (ok && text.size() > 10) {
    // The size check comes first, so the separator positions are only read on 19-character text.
    // Lengths 11 to 18 are refused.
    ok = text.size() == 19 && (text[10] == ' ' || text[10] == 'T') && text[13] == ':' && text[16] == ':';
    auto two = [&](std::size_t at, int high, int& out) {
      auto [p, ec] = std::from_chars(text.data() + at, text.data() + at + 2, out);
      // Exactly two characters must parse. A '-' sign parses but fails the lower bound, so "-1" is
      // refused like "24" or "60".
      return ec == std::errc() && p == text.data() + at + 2 && out >= 0 && out <= high;
    };
    ok = ok && two(11, 23, h) && two(14, 59, m) && two(17, 59, s);
  }
  if (!ok) return invalid(tr("时间无效，格式应为 YYYY-MM-DD 或 YYYY-MM-DD HH:MM:SS：", "Invalid time, expected YYYY-MM-DD or YYYY-MM-DD HH:MM:SS: ") +
                          std::string(text.substr(0, 40)));
  std::tm tm{};
  tm.tm_year = day->year - 1900;
  tm.tm_mon = day->month - 1;
  tm.tm_mday = day->day;
  tm.tm_hour = h;
  tm.tm_min = m;
  tm.tm_sec = s;
  // -1 lets the C library decide daylight saving. The fields are read as local time, and the
  // seconds are scaled to milliseconds.
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm)) * 1000;
}

Result<Values> read_form(const Table& t, const json& body) {
  if (!body.is_object()) return invalid(tr("请求内容必须是对象", "The request must be an object"));
  Values out;
  // Produces exactly one entry per field, in field order, or stops at the first refusal. Strings
  // are trimmed. Integers become decimal text, and booleans become "1" or "0".
  for (const auto& fd : t.fields) {
    // Values arrive as text; numbers are accepted too, since a caller other than the page may send them.
    std::optional<std::string> text;
    if (body.contains(fd.key)) {
      const auto& v = body[std::string(fd.key)];
      if (v.is_string()) text = http::trim(v.get<std::string>());
      else if (v.is_number_integer()) text = std::to_string(v.get<std::int64_t>());
      else if (v.is_boolean()) text = v.get<bool>() ? "1" : "0";
      else if (!v.is_null()) return invalid(label(fd) + tr("必须是文本：", " must be text: ") + http::describe(v));
    }
    // Blank text is treated as absent, so a required field cannot be satisfied by spaces.
    if (text && text->empty()) text.reset();
    if (!text && !fd.fallback.empty()) text = std::string(fd.fallback);
    if (!text) {
      if (fd.required) return invalid(label(fd) + tr("不能为空", " cannot be empty"));
      // An optional field with no value and no fallback is stored as monostate, which the
      // repository writes as null.
      out.emplace_back(std::monostate{});
      continue;
    }
    // The length limit is checked before parsing, so an over-long number fails on length rather
    // than on its format.
    if (text->size() > max_bytes(fd.kind))
      return invalid(label(fd) + tr("过长，最多 ", " is too long, at most ") + std::to_string(max_bytes(fd.kind)) + tr(" 字节", " bytes"));
    switch (fd.kind) {
      case Kind::whole: {
        auto n = parse_whole(*text, label(fd));
        if (!n) return n.error();
        out.emplace_back(*n);
        break;
      }
      case Kind::flag:
        // Only exact "0" or "1" are accepted here, unlike flag_is_true. JSON booleans have already
        // become one of these.
        if (*text != "0" && *text != "1") return invalid(label(fd) + tr("只能是 0 或 1：", " must be 0 or 1: ") + text->substr(0, 20));
        out.emplace_back(std::int64_t{*text == "1"});
        break;
      case Kind::option: {
        bool known = false;
        for (auto o : fd.options) known = known || o == *text;
        if (!known) return invalid(label(fd) + tr("取值无效：", " has an unknown value: ") + text->substr(0, 40));
        out.emplace_back(*text);
        break;
      }
      case Kind::json_text:
        // Only validity is checked. The text is kept as sent, not reformatted.
        if (json::parse(*text, nullptr, false).is_discarded())
          return invalid(label(fd) + tr("不是有效的 JSON", " is not valid JSON"));
        out.emplace_back(*text);
        break;
      case Kind::date_text: {
        auto ms = parse_local_time(*text);
        if (!ms) return invalid(label(fd) + tr("：", ": ") + ms.error().message);
        // A date field keeps its text once the time check passes, while a time field stores the
        // milliseconds instead.
        out.emplace_back(*text);
        break;
      }
      case Kind::time_ms: {
        auto ms = parse_local_time(*text);
        if (!ms) return invalid(label(fd) + tr("：", ": ") + ms.error().message);
        out.emplace_back(*ms);
        break;
      }
      default:
        // Plain and long text are stored trimmed.
        out.emplace_back(*text);
    }
  }
  return out;
}

json record_json(const Table& t, const db::Row& row) {
  // Ids and whole numbers are sent as strings.
  json out{{"id", std::to_string(row.integer(0))}};
  for (std::size_t i = 0; i < t.fields.size(); ++i) {
    const auto& fd = t.fields[i];
    const std::size_t at = i + 1;
    // The null check comes first, so a null time or number is sent as JSON null and never
    // converted.
    if (row.is_null(at)) out[std::string(fd.key)] = nullptr;
    else if (fd.kind == Kind::time_ms) out[std::string(fd.key)] = local_time_text(row.integer(at));
    else if (fd.kind == Kind::whole || fd.kind == Kind::flag) out[std::string(fd.key)] = std::to_string(row.integer(at));
    else out[std::string(fd.key)] = row.text(at);
  }
  // The timestamps sit after the fields, as select_sql places them.
  out["createdTime"] = local_time_text(row.integer(t.fields.size() + 1));
  out["updatedTime"] = local_time_text(row.integer(t.fields.size() + 2));
  return out;
}

const db::Value& value_of(const Table& t, const Values& v, std::string_view key) {
  for (std::size_t i = 0; i < t.fields.size(); ++i)
    if (t.fields[i].key == key) return v.at(i);
  // An unknown key gets a shared default value, returned by reference. Being static, it outlives
  // every caller.
  static const db::Value none;
  return none;
}

std::optional<std::string> text_of(const Table& t, const Values& v, std::string_view key) {
  const auto& value = value_of(t, v, key);
  if (auto s = std::get_if<std::string>(&value)) return *s;
  // A number is given as decimal text, so a flag reads as "1" or "0".
  if (auto n = std::get_if<std::int64_t>(&value)) return std::to_string(*n);
  return std::nullopt;
}

std::optional<std::int64_t> whole_of(const Table& t, const Values& v, std::string_view key) {
  if (auto n = std::get_if<std::int64_t>(&value_of(t, v, key))) return *n;
  return std::nullopt;
}

// Splits on commas and trims each part. An empty part, as in "1,,2" or a trailing comma, is
// refused. Duplicates keep their first position, so "3, 5,3" gives {3, 5}.
Result<std::vector<std::int64_t>> parse_id_list(std::string_view text) {
  std::vector<std::int64_t> ids;
  std::set<std::int64_t> seen;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto comma = text.find(',', start);
    const auto part = http::trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    auto id = http::id_from_text(part, "id");
    if (!id) return id.error();
    if (!*id) return invalid(tr("ID 不能为空", "An ID cannot be empty"));
    if (seen.insert(**id).second) ids.push_back(**id);
    // The check runs after each insertion, so the 501st distinct id is refused. Repeated ids do
    // not count towards the limit.
    if (ids.size() > 500) return invalid(tr("一次最多删除 500 条", "At most 500 records can be deleted at once"));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return ids;
}

}  // namespace tovrel::code

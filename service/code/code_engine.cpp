/*
 * Issues codes from configured rules inside a transaction and keeps each rule's version and audit
 * trail. generate and next_code_for find the rule by id or code. issue then checks the rule is
 * enabled and auto-incrementing, merges and type-checks parameters, and ensures a code_cache row
 * exists for the rule, organisation, period and parent. It locks that row, takes the next number,
 * steps past numbers already logged or reported taken, logs the code and stores the number back.
 * That cache row is the point every issuer of one sequence passes through. For never-reset rules
 * without a parent, the rule's current_value follows it.
 */
#include "code/code_engine.h"

#include "clock.h"
#include "code/code_repository.h"
#include "date.h"
#include "db/concurrency.h"
#include "errors.h"
#include "i18n.h"

namespace tovrel::code {

// Who issued a code, for the log and audit rows: the caller's username, the remote address and the
// User-Agent header.
Actor actor_of(const http::Request& req, const http::Caller& caller) {
  return {caller.username, req.remote_addr(), req.header("User-Agent")};
}

namespace {

using nlohmann::json;

// Empty string when the rule has no text under the key.
std::string text_or(const Values& v, std::string_view key) { return text_of(rules_table(), v, key).value_or(""); }

// The last day the period's sequence is used, for the cache row's expiry.
std::optional<std::string> period_end(Reset reset, const Date& day) {
  // A monthly sequence expires at 23:59:59 on the month's last day. Reset::never, or any other
  // value, gets no expiry.
  switch (reset) {
    case Reset::daily: return day.to_string() + " 23:59:59";
    case Reset::monthly: return last_day_of_month(day.year, day.month).to_string() + " 23:59:59";
    case Reset::yearly: return std::to_string(day.year) + "-12-31 23:59:59";
    default: return std::nullopt;
  }
}

// An explicit rule_id wins and rule_code is then ignored. Otherwise the rule is looked up by code
// within the organisation. No match gives an empty optional.
Result<std::optional<db::Row>> find_rule(db::Sql& sql, std::int64_t org_id, const GenerateRequest& r) {
  TableRepository repo(sql, rules_table());
  if (r.rule_id) return repo.find(org_id, *r.rule_id);
  return sql.query_one(repo.select_sql() + " WHERE org_id = ? AND rule_code = ?", org_id, r.rule_code);
}

// Accepts a leading minus only when something follows it, then digits and at most one dot, with at
// least one digit. So -1.5, .5 and 5. pass, while -, -., 1.2.3 and 1e3 fail.
bool is_number(std::string_view s) {
  std::size_t i = s.size() > 1 && s[0] == '-' ? 1 : 0, digits = 0, dots = 0;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') ++digits;
    else if (s[i] == '.' && ++dots == 1) continue;
    else return false;
  }
  return digits > 0;
}

// The rule's parameters with what the caller sent laid over their defaults, each checked by type.
Result<std::map<std::string, std::string>> merged_params(db::Sql& sql, std::int64_t org_id, const std::string& rule_code,
                                                         const std::map<std::string, std::string>& sent) {
  // Only active parameters count, read in parameter order.
  auto rows = sql.query(
      "SELECT param_key, param_value, param_type, required FROM code_rule_params"
      " WHERE org_id = ? AND rule_code = ? AND (status IS NULL OR status = 1) ORDER BY param_order, id",
      org_id, rule_code);
  if (!rows) return rows.error();
  std::map<std::string, std::string> out;
  // Every key the caller sent must name an active parameter. Any other key fails the request
  // before defaults are read.
  for (const auto& [key, value] : sent) {
    bool known = false;
    for (const auto& r : *rows) known = known || r.text(0) == key;
    if (!known) return invalid(tr("规则没有参数「", "The rule has no parameter \"") + key.substr(0, 40) + tr("」", "\""));
  }
  for (const auto& r : *rows) {
    const std::string key = r.text(0), type = r.text(2);
    auto it = sent.find(key);
    // A sent value replaces the stored default even when empty, and the required check then
    // applies to it.
    std::string value = it != sent.end() ? it->second : r.text(1);
    if (value.empty()) {
      // A NULL or 0 in column 3 makes the parameter optional, and it is stored as empty. A
      // required parameter with no sent value and no default fails.
      if (!r.is_null(3) && r.integer(3) != 0)
        return invalid(tr("参数「", "Parameter \"") + key + tr("」不能为空", "\" cannot be empty"));
      out[key] = "";
      continue;
    }
    bool ok = true;
    // Types other than NUMBER, DATE and BOOLEAN pass unchecked.
    if (type == "NUMBER") ok = is_number(value);
    else if (type == "DATE") ok = Date::parse(value).has_value();
    else if (type == "BOOLEAN") ok = value == "true" || value == "false" || value == "1" || value == "0";
    if (!ok)
      return invalid(tr("参数「", "Parameter \"") + key + tr("」的值与类型 ", "\" does not match its type ") + type + tr(" 不符：", ": ") +
                     value.substr(0, 40));
    out[key] = value;
  }
  return out;
}

// Joins rule|org|period|parent, so a period-less, parentless sequence of rule R in organisation 5
// is R|5||.
std::string sequence_key(const std::string& rule_code, std::int64_t org_id, const std::string& period, const std::string& parent) {
  return rule_code + "|" + std::to_string(org_id) + "|" + period + "|" + parent;
}

// Runs inside the caller's transaction; every error returned leaves the caller to roll back.
Result<Issued> issue(db::Sql& tx, std::int64_t org_id, const db::Row& rule_row, const GenerateRequest& request,
                     const Actor& actor) {
  const auto& t = rules_table();
  const Values rule = values_of_row(t, rule_row);
  const std::string rule_code = text_or(rule, "ruleCode");
  // Status and autoIncrement count as 1 when unset, so only an explicit other value refuses.
  if (whole_of(t, rule, "status").value_or(1) != 1)
    return conflict(tr("编码规则已停用：", "The code rule is disabled: ") + rule_code);
  if (whole_of(t, rule, "autoIncrement").value_or(1) != 1)
    return conflict(tr("编码规则未开启自动递增，不能生成编码：", "The code rule does not auto-increment, so it cannot issue codes: ") + rule_code);
  auto shape = shape_of(rule);
  if (!shape) return shape.error();
  auto params = merged_params(tx, org_id, rule_code, request.params);
  if (!params) return params.error();

  // The day defaults to today's local date. It picks the period and becomes the cache row's
  // business date.
  ComposeInput in{request.day.value_or(today_local()), request.business_type, request.parent_code, *params};
  auto level = level_for_parent(*shape, in.parent_code);
  if (!level) return level.error();
  const std::string account_set = std::to_string(org_id);
  const std::string period = period_of(shape->reset, in.day);
  const std::string parent = in.parent_code.value_or("");
  const std::string key = sequence_key(rule_code, org_id, period, parent);
  // A sequence that never resets continues from the rule's current value; a new period starts over.
  const std::int64_t start = shape->reset == Reset::never && parent.empty() ? whole_of(t, rule, "currentValue").value_or(0) : 0;
  const std::int64_t now = now_ms();

  // The insert does nothing when the key exists. The first issuer of a period creates the row at
  // start; later issuers read what is stored, so start matters only at creation.
  if (auto made = tx.execute(
          "INSERT INTO code_cache (org_id, cache_key, cache_value, rule_code, account_set_id, business_date, expire_time,"
          " created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (org_id, cache_key) DO NOTHING",
          org_id, key, start, rule_code, account_set, in.day.to_string(), period_end(shape->reset, in.day), now, now);
      !made)
    return made.error();
  // On PostgreSQL the row lock holds a second generator here until this one commits; SQLite's
  // writer lock (BEGIN IMMEDIATE) already did.
  const std::string lock = tx.dialect() == db::Dialect::postgres ? " FOR UPDATE" : "";
  auto cached = tx.query_one("SELECT id, cache_value FROM code_cache WHERE org_id = ? AND cache_key = ?" + lock, org_id, key);
  if (!cached) return cached.error();
  // The row was just inserted or already existed, so its absence is reported as internal.
  if (!*cached) return make_error("internal", "code cache row missing after insert");
  const std::int64_t cache_id = (*cached)->integer(0);
  // The last number issued on this key; next_sequence derives the first candidate from it and the
  // level.
  std::int64_t last = (*cached)->integer(1);

  // The next number is normally free. When it is not (a cache row removed or set back by hand),
  // the issued numbers ahead are skipped by doubling strides and halving back, so a sequence set
  // far back costs a few dozen lookups rather than one per issued code; the number finally taken
  // is always checked free, so a gap found early never repeats a code.
  auto free_at = [&](std::int64_t n) -> Result<std::optional<std::string>> {
    // A number counts as taken when its composed code is already in code_log for this rule, or
    // when the caller's taken hook says so. An empty optional means taken.
    auto composed = compose(*shape, in, n);
    if (!composed) return composed.error();
    auto taken = tx.query_one("SELECT 1 FROM code_log WHERE org_id = ? AND rule_code = ? AND generated_code = ?", org_id,
                              rule_code, *composed);
    if (!taken) return taken.error();
    if (*taken) return std::optional<std::string>{};
    if (request.taken) {
      auto held = request.taken(tx, *composed);
      if (!held) return held.error();
      if (*held) return std::optional<std::string>{};
    }
    return std::optional<std::string>{*composed};
  };
  auto first = next_sequence(*shape, *level, last);
  if (!first) return first.error();
  auto code_at = free_at(*first);
  if (!code_at) return code_at.error();
  std::int64_t seq = *first;
  if (!*code_at) {
    // taken is the highest number known to be taken. Each taken probe doubles the stride, so with
    // step 1 the distance past it grows 1, 2, 4, 8 and so on.
    std::int64_t taken = *first, stride = shape->step, found = 0;
    std::optional<std::string> found_code;
    // 62 rounds bound the doubling so the stride stays within a signed 64-bit value at step 1.
    for (int round = 0; round < 62 && !found_code; ++round) {
      RuleShape strided = *shape;
      strided.step = stride;
      auto probe = next_sequence(strided, *level, taken);
      // A probe past the sequence's end drops back to the base step and continues from the last
      // taken number.
      if (!probe) {
        if (stride == shape->step) return probe.error();  // not even the next number is left
        stride = shape->step;
        continue;
      }
      auto at = free_at(*probe);
      if (!at) return at.error();
      if (*at) {
        found = *probe;
        found_code = *at;
      } else {
        taken = *probe;
        stride *= 2;
      }
    }
    // Reached only when no free number turns up within 62 rounds.
    if (!found_code) return conflict(tr("流水号已用尽", "The serial numbers are used up"));
    // Halve back between the last taken number and the free one, to the first free number after taken.
    std::int64_t lo = taken, hi = found;
    // Binary search over step-aligned numbers between lo (taken) and hi (free) until they are one
    // step apart; hi stays free throughout. With lo 104 and hi 108: mid 106 is free, so hi becomes
    // 106. Then mid 105 is taken, so lo becomes 105. The search stops and 106 is issued.
    while ((hi - lo) / shape->step > 1) {
      const std::int64_t mid = lo + ((hi - lo) / shape->step / 2) * shape->step;
      auto at = free_at(mid);
      if (!at) return at.error();
      if (*at) {
        hi = mid;
        found_code = *at;
      } else {
        lo = mid;
      }
    }
    seq = hi;
    code_at = found_code;
  }
  const std::string code = **code_at;

  json custom = json::object();
  for (const auto& [k, v] : *params) custom[k] = v;
  // A duplicate or conflict error on the log insert becomes a conflict naming the code; other
  // errors pass through.
  if (auto logged = tx.execute(
          "INSERT INTO code_log (org_id, generated_code, rule_code, rule_name, business_type, business_name, account_set_id,"
          " parent_code, generated_time, operator, ip_address, custom_params, user_agent, created_at, updated_at)"
          " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          org_id, code, rule_code, text_or(rule, "ruleName"), request.business_type, request.business_name, account_set,
          request.parent_code, now, actor.name, actor.ip, custom.dump(), actor.user_agent.substr(0, 4000), now, now);
      !logged)
    return logged.error().code == "duplicate" || logged.error().code == "conflict"
               ? conflict(tr("编码已被使用：", "The code is already in use: ") + code)
               : logged.error();
  // The cache keeps the number actually issued, so a jump past taken numbers is remembered and the
  // next issue starts after it.
  if (auto saved = tx.execute("UPDATE code_cache SET cache_value = ?, updated_at = ? WHERE org_id = ? AND id = ?", seq, now,
                              org_id, cache_id);
      !saved)
    return saved.error();
  // current_value tracks the cache here. A cache row created later for this key seeds from
  // current_value and so continues from this number.
  if (shape->reset == Reset::never && parent.empty())
    if (auto moved = tx.execute("UPDATE code_rules SET current_value = ? WHERE org_id = ? AND id = ?", seq, org_id,
                                rule_row.integer(0));
        !moved)
      return moved.error();
  return Issued{code, rule_code, seq};
}

}  // namespace

// Sets the period-less, parentless sequence of a rule to value. A value equal to the last issued
// number is allowed; a lower one is refused.
Result<void> move_sequence(db::Sql& tx, std::int64_t org_id, const std::string& rule_code, std::int64_t value) {
  const std::string key = sequence_key(rule_code, org_id, "", "");
  const std::string lock = tx.dialect() == db::Dialect::postgres ? " FOR UPDATE" : "";
  auto cached = tx.query_one("SELECT id, cache_value FROM code_cache WHERE org_id = ? AND cache_key = ?" + lock, org_id, key);
  if (!cached) return cached.error();
  // Nothing issued yet: the first code is seeded from the rule's value as it is saved.
  if (!*cached) return {};
  const std::int64_t issued = (*cached)->integer(1);
  // Without this check the next issue would start below numbers already used.
  if (value < issued)
    return conflict(tr("当前序列值不能小于已生成的序列值 ", "The current value cannot be below the last issued value ") +
                    std::to_string(issued) + tr("，否则会再次生成已用过的编码", ", or codes already issued would be issued again"));
  auto moved = tx.execute("UPDATE code_cache SET cache_value = ?, updated_at = ? WHERE org_id = ? AND id = ?", value, now_ms(),
                          org_id, (*cached)->integer(0));
  if (!moved) return moved.error();
  return {};
}

// Builds a RuleShape from stored values. The reset frequency defaults to NEVER when unset, and
// step and sequence width come from the template. Any parse error is returned unchanged.
Result<RuleShape> shape_of(const Values& rule) {
  const auto& t = rules_table();
  RuleShape s;
  s.structure_text = text_or(rule, "ruleStructure");
  auto structure = parse_structure(s.structure_text);
  if (!structure) return structure.error();
  s.structure = *structure;
  s.separator = text_or(rule, "separator");
  s.prefix = text_or(rule, "prefix");
  s.suffix = text_or(rule, "suffix");
  auto reset = parse_reset(text_of(t, rule, "resetFrequency").value_or("NEVER"));
  if (!reset) return reset.error();
  s.reset = *reset;
  auto settings = parse_template(text_of(t, rule, "ruleTemplate"));
  if (!settings) return settings.error();
  s.step = settings->step;
  s.seq_width = settings->seq_width;
  s.min_length = whole_of(t, rule, "minLength");
  s.max_length = whole_of(t, rule, "maxLength");
  return s;
}

// Used by rollback on the restored form. The shape must parse, any stated length must be at least
// 1 with min not above max, and currentValue must not be negative. An absent length is not
// checked.
Result<void> check_rule(const Values& rule) {
  const auto& t = rules_table();
  auto shape = shape_of(rule);
  if (!shape) return shape.error();
  if (shape->min_length && *shape->min_length < 1) return invalid(tr("最小长度至少为 1", "The minimum length must be at least 1"));
  if (shape->max_length && *shape->max_length < 1) return invalid(tr("最大长度至少为 1", "The maximum length must be at least 1"));
  if (shape->min_length && shape->max_length && *shape->min_length > *shape->max_length)
    return invalid(tr("最小长度不能大于最大长度", "The minimum length cannot be greater than the maximum length"));
  if (whole_of(t, rule, "currentValue").value_or(0) < 0) return invalid(tr("当前序列值不能小于 0", "The current value cannot be below 0"));
  return {};
}

// out starts as an error so a transaction that never ran cannot read as success. Each retry
// overwrites it, and returning its error rolls the try back.
Result<Issued> generate(db::Db& db, std::int64_t org_id, const GenerateRequest& request, const Actor& actor) {
  Result<Issued> out = make_error("internal", "not run");
  // Many callers issuing at once may outwait the store's busy timeout; each try starts afresh.
  auto done = db::transaction_with_retry(db, [&](db::Sql& tx) -> Result<void> {
    auto rule = find_rule(tx, org_id, request);
    if (!rule) return rule.error();
    if (!*rule) return not_found(tr("编码规则不存在", "Code rule not found"));
    out = issue(tx, org_id, **rule, request, actor);
    if (!out) return out.error();
    return {};
  });
  if (!done) return done.error();
  return out;
}

// Runs in the caller's transaction, so the code and the caller's own writes commit or roll back
// together. The purpose serves as both rule code and business type.
Result<std::optional<std::string>> next_code_for(db::Sql& tx, std::int64_t org_id, std::string_view purpose, const Actor& actor,
                                                 const std::string& business_name, const CodeFor& options) {
  GenerateRequest request;
  request.rule_code = std::string(purpose);
  request.business_type = std::string(purpose);
  request.business_name = business_name;
  request.parent_code = options.parent_code;
  request.day = options.day;
  request.taken = options.taken;
  // A missing or disabled rule returns an empty optional rather than an error.
  auto rule = find_rule(tx, org_id, request);
  if (!rule) return rule.error();
  // Only an enabled rule takes over the numbering; a disabled one hands it back to the area.
  if (!*rule || (*rule)->is_null(13) || (*rule)->integer(13) != 1) return std::optional<std::string>{};
  auto issued = issue(tx, org_id, **rule, request, actor);
  if (!issued) return issued.error();
  return std::optional<std::string>{issued->code};
}

// Shows the code next_code_for would issue without keeping any cache, log or rule change.
Result<std::optional<std::string>> preview_code_for(db::Db& db, std::int64_t org_id, std::string_view purpose,
                                                    const Actor& actor, const std::string& business_name,
                                                    const CodeFor& options) {
  std::optional<Result<std::optional<std::string>>> seen;
  // seen is filled inside the lambda before the forced error, so the code survives the rollback.
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    seen = next_code_for(tx, org_id, purpose, actor, business_name, options);
    // Nothing of a preview may stay: always roll back.
    return make_error("preview", "rolled back");
  });
  // When seen stayed empty, the transaction's own error is returned, or an internal error if it
  // reported success.
  if (!seen) return done ? make_error("internal", "preview transaction did not run") : done.error();
  return *seen;
}

// The next version is MAX(version)+1 for the rule code, or 1 when none exists. The row copies the
// rule's columns and a JSON snapshot of the whole record, which rollback reads first.
Result<std::int64_t> write_version(db::Sql& tx, std::int64_t org_id, std::int64_t rule_id, const Actor& actor,
                                   const std::optional<std::string>& reason) {
  const auto& t = rules_table();
  auto row = TableRepository(tx, t).find(org_id, rule_id);
  if (!row) return row.error();
  if (!*row) return not_found(tr("编码规则不存在", "Code rule not found"));
  const Values rule = values_of_row(t, **row);
  const std::string code = text_or(rule, "ruleCode");
  auto last = tx.query_one("SELECT MAX(version) FROM code_rule_versions WHERE org_id = ? AND rule_code = ?", org_id, code);
  if (!last) return last.error();
  const std::int64_t version = (*last && !(*last)->is_null(0) ? (*last)->integer(0) : 0) + 1;
  const std::int64_t now = now_ms();
  auto made = tx.execute(
      "INSERT INTO code_rule_versions (org_id, rule_code, version, rule_structure, separator, prefix, suffix, created_by,"
      " change_reason, rule_template, description, snapshot, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      org_id, code, version, text_or(rule, "ruleStructure"), text_of(t, rule, "separator"), text_of(t, rule, "prefix"),
      text_of(t, rule, "suffix"), actor.name, reason, text_of(t, rule, "ruleTemplate"), text_of(t, rule, "description"),
      record_json(t, **row).dump(), now, now);
  if (!made) return made.error();
  return version;
}

// Old and new values are stored as JSON text, NULL when absent. Operation, creation and update
// times are one reading of the clock.
Result<void> write_audit(db::Sql& tx, std::int64_t org_id, const std::string& rule_code, std::string_view operation,
                         const Actor& actor, const std::string& detail, const std::optional<json>& old_value,
                         const std::optional<json>& new_value) {
  const std::int64_t now = now_ms();
  auto dumped = [](const std::optional<json>& v) { return v ? std::optional<std::string>(v->dump()) : std::nullopt; };
  auto made = tx.execute(
      "INSERT INTO code_rule_audits (org_id, rule_code, operation_type, operator, ip_address, operation_detail, old_value,"
      " new_value, operation_time, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      org_id, rule_code, std::string(operation), actor.name, actor.ip, detail, dumped(old_value), dumped(new_value), now, now, now);
  if (!made) return made.error();
  return {};
}

// Restores a version onto its rule: snapshot fields first, then the version's own columns, checked
// by check_rule. It then writes a new version and an audit row holding the before and after
// records. The number returned is the restored version, not the new one.
Result<std::int64_t> rollback(db::Sql& tx, std::int64_t org_id, std::int64_t version_id, const Actor& actor) {
  const auto& rt = rules_table();
  const auto& vt = versions_table();
  auto version_row = tx.query_one(
      "SELECT rule_code, version, rule_structure, separator, prefix, suffix, rule_template, description, snapshot"
      " FROM code_rule_versions WHERE org_id = ? AND id = ?",
      org_id, version_id);
  if (!version_row) return version_row.error();
  if (!*version_row) return not_found(tr("规则版本不存在", "Rule version not found"));
  const auto& ver = **version_row;
  (void)vt;
  TableRepository rules(tx, rt);
  auto rule_row = tx.query_one(rules.select_sql() + " WHERE org_id = ? AND rule_code = ?", org_id, ver.text(0));
  if (!rule_row) return rule_row.error();
  if (!*rule_row) return not_found(tr("版本所属的编码规则不存在：", "The version's code rule does not exist: ") + ver.text(0));
  const json before = record_json(rt, **rule_row);

  // The version's configuration over the rule: its snapshot when the service wrote it, then the
  // columns a person may have corrected on the version since. The rule's code and sequence stay.
  json form = before;
  // A snapshot that fails to parse or is not an object is ignored. Keys absent from the current
  // record are dropped, so a field no longer present is not brought back.
  if (!ver.is_null(8)) {
    auto snapshot = json::parse(ver.text(8), nullptr, false);
    if (snapshot.is_object())
      for (const auto& [k, v] : snapshot.items())
        if (k != "ruleCode" && k != "currentValue" && k != "id" && form.contains(k)) form[k] = v;
  }
  form["ruleStructure"] = ver.text(2);
  // A NULL column on the version clears the field, overriding the snapshot.
  form["separator"] = ver.is_null(3) ? json(nullptr) : json(ver.text(3));
  form["prefix"] = ver.is_null(4) ? json(nullptr) : json(ver.text(4));
  form["suffix"] = ver.is_null(5) ? json(nullptr) : json(ver.text(5));
  form["ruleTemplate"] = ver.is_null(6) ? json(nullptr) : json(ver.text(6));
  form["description"] = ver.is_null(7) ? json(nullptr) : json(ver.text(7));
  auto values = read_form(rt, form);
  if (!values) return values.error();
  if (auto ok = check_rule(*values); !ok) return ok.error();
  const std::int64_t rule_id = (*rule_row)->integer(0);
  auto changed = rules.update(org_id, rule_id, *values, now_ms());
  if (!changed) return changed.error();
  const std::int64_t restored = ver.integer(1);
  const std::string reason = tr("回滚到版本 ", "Rolled back to version ") + std::to_string(restored);
  auto made = write_version(tx, org_id, rule_id, actor, reason);
  if (!made) return made.error();
  // Re-read after the update so the audit's new value is what the store holds.
  auto after = rules.find(org_id, rule_id);
  if (!after) return after.error();
  if (auto a = write_audit(tx, org_id, ver.text(0), "UPDATE", actor, reason, before, record_json(rt, **after)); !a) return a.error();
  return restored;
}

}  // namespace tovrel::code

// The coding engine's calls: one set of maintenance calls per table (list, detail, create, update,
// delete, export), the rule's own lifecycle (versions and audit written here, rollback), and
// generation. Every statement is scoped to the verified caller's organisation.
#include "code/code_routes.h"

#include "clock.h"
#include "code/code_engine.h"
#include "code/code_repository.h"
#include "errors.h"
#include "http/body.h"
#include "http/paging.h"
#include "http/reply.h"
#include "i18n.h"
#include "xlsx/sheet_writer.h"

namespace tovrel::code {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

// Only the filters the table declares are read from the query string; any other query key is
// ignored, and a filter that is not sent is left out of the map, so it does not narrow the list.
FilterValues filters_from_query(const Request& req, const Table& t) {
  FilterValues f;
  for (const auto& flt : t.filters)
    if (auto v = http::text_query(req, flt.key)) f[std::string(flt.key)] = *v;
  return f;
}

// Reads the export's filters from the JSON body, since the export is a POST. A missing or null
// filter is skipped. An integer becomes its decimal text, so {"status": 1} filters like "1". A
// string is trimmed, and one left empty is dropped. Any other type, such as a bool, float or
// object, refuses the whole export.
Result<FilterValues> filters_from_body(const json& body, const Table& t) {
  FilterValues f;
  for (const auto& flt : t.filters) {
    if (!body.contains(flt.key) || body[std::string(flt.key)].is_null()) continue;
    const auto& v = body[std::string(flt.key)];
    if (v.is_number_integer()) f[std::string(flt.key)] = std::to_string(v.get<std::int64_t>());
    else if (v.is_string()) {
      auto text = http::trim(v.get<std::string>());
      // The limit is on std::string size, so it counts bytes: 200 bytes holds fewer Chinese
      // characters than Latin ones.
      if (text.size() > 200) return invalid(tr("筛选值过长", "A filter value is too long"));
      if (!text.empty()) f[std::string(flt.key)] = text;
    } else return invalid(tr("筛选值必须是文本：", "A filter value must be text: ") + http::describe(v));
  }
  return f;
}

// id_from_text gives an error for text it cannot read, and an empty optional when there is no id.
// Both end the request before any query runs.
Result<std::int64_t> id_param(const Request& req) {
  auto id = http::id_from_text(req.param("id"), "id");
  if (!id) return id.error();
  if (!*id) return invalid(tr("缺少 id", "Missing id"));
  return **id;
}

// Paging reads pageNum and pageSize, with 10 rows by default and at most 500. The total counts
// every row that matches the filters, not just this page, so the client can work out how many
// pages there are.
void handle_list(const Table& t, const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto paging = http::read_paging(req, {.page_key = "pageNum", .size_key = "pageSize", .default_size = 10, .max_size = 500});
  if (!paging) return http::reply_error(res, paging.error());
  const auto f = filters_from_query(req, t);
  TableRepository repo(db, t);
  auto total = repo.count(caller.org_id, f);
  if (!total) return http::reply_error(res, total.error());
  auto rows = repo.page(caller.org_id, f, *paging);
  if (!rows) return http::reply_error(res, rows.error());
  json out = json::array();
  for (const auto& r : *rows) out.push_back(record_json(t, r));
  http::reply_json(res, 200, http::page_json(std::move(out), *total));
}

void handle_detail(const Table& t, const Request& req, Response& res, const Caller& caller, db::Db& db) {
  // Lookups carry the caller's org_id, so an id held by another organisation answers 404 like one
  // that never existed.
  auto id = id_param(req);
  if (!id) return http::reply_error(res, id.error());
  auto row = TableRepository(db, t).find(caller.org_id, *id);
  if (!row) return http::reply_error(res, row.error());
  if (!*row) return http::reply_error(res, 404, tr(t.zh, t.en) + tr("不存在", " not found"));
  http::reply_json(res, 200, {{"data", record_json(t, **row)}});
}

// ---- rules: every change leaves a version and an audit row in the same transaction -------------

Result<void> rule_code_free(db::Sql& tx, std::int64_t org_id, const std::string& code, std::optional<std::int64_t> except) {
  // except lets an update keep its own code: the code is taken only when a different rule id holds
  // it. create_rule passes nullopt, so any existing rule with that code conflicts.
  auto other = rule_id_by_code(tx, org_id, code);
  if (!other) return other.error();
  if (*other && (!except || **other != *except))
    return conflict(tr("规则编码已存在：", "The rule code already exists: ") + code);
  return {};
}

// A changeReason that is not a string is ignored rather than refused. One that is empty after
// trimming gives nullopt, so the caller's own default reason is used instead. The kept text is cut
// to 4000 bytes.
std::optional<std::string> reason_of(const json& body) {
  if (body.contains("changeReason") && body["changeReason"].is_string()) {
    auto r = http::trim(body["changeReason"].get<std::string>());
    if (!r.empty()) return r.substr(0, 4000);
  }
  return std::nullopt;
}

// The order matters. The code is checked as free first, then the row is inserted, because
// write_version reads the rule as it now stands and needs the insert to have happened. The row is
// then read back, so the audit's new value shows what was stored, including defaults and times.
Result<void> create_rule(db::Sql& tx, const Caller& caller, const Actor& actor, const Values& v, const json& body) {
  const auto& t = rules_table();
  const std::string code = *text_of(t, v, "ruleCode");
  if (auto free = rule_code_free(tx, caller.org_id, code, std::nullopt); !free) return free.error();
  TableRepository repo(tx, t);
  auto id = repo.insert(caller.org_id, v, now_ms());
  if (!id) return id.error();
  auto version = write_version(tx, caller.org_id, *id, actor, reason_of(body).value_or(tr("新建规则", "Rule created")));
  if (!version) return version.error();
  auto row = repo.find(caller.org_id, *id);
  if (!row) return row.error();
  return write_audit(tx, caller.org_id, code, "CREATE", actor, tr("新建规则", "Rule created"), std::nullopt, record_json(t, **row));
}

Result<void> update_rule(db::Sql& tx, const Caller& caller, const Actor& actor, std::int64_t id, const Values& v,
                         const json& body) {
  const auto& t = rules_table();
  TableRepository repo(tx, t);
  // The before image is taken ahead of the update. It feeds the rename check, the changed-field
  // list and the audit's old value.
  auto old = repo.find(caller.org_id, id);
  if (!old) return old.error();
  if (!*old) return not_found(tr("编码规则不存在", "Code rule not found"));
  const json before = record_json(t, **old);
  const std::string code = *text_of(t, v, "ruleCode");
  // Parameters, versions, the cache and the log name the rule by its code; renaming it would
  // cut it off from all of them.
  if (before.value("ruleCode", "") != code)
    return conflict(tr("规则编码不可修改，请新建规则", "A rule code cannot be changed; create a new rule instead"));
  auto changed = repo.update(caller.org_id, id, v, now_ms());
  if (!changed) return changed.error();
  // A missing currentValue counts as 0 on both sides. The sequence is moved only when the saved
  // value differs. For example, an old value of 10 and a form value of 10 moves nothing, while 25
  // calls move_sequence with 25. If move_sequence refuses, the transaction fails and the field
  // update above is undone with it.
  const std::int64_t old_value = whole_of(t, values_of_row(t, **old), "currentValue").value_or(0);
  if (const std::int64_t value = whole_of(t, v, "currentValue").value_or(0); value != old_value)
    if (auto moved = move_sequence(tx, caller.org_id, code, value); !moved) return moved.error();
  auto after_row = repo.find(caller.org_id, id);
  if (!after_row) return after_row.error();
  const json after = record_json(t, **after_row);
  std::string op = "UPDATE";
  // A status change outweighs other edits: a new status of "1" is logged as ENABLE and any other
  // status as DISABLE.
  if (before["status"] != after["status"]) op = after["status"] == "1" ? "ENABLE" : "DISABLE";
  std::string detail;
  // Lists the keys whose values differ, leaving out updatedTime, which moves on every save.
  // Changing the name and status gives "Changed: ruleName, status". When a change reason is not
  // given, this text also becomes the version's reason.
  for (const auto& [k, value] : after.items())
    if (k != "updatedTime" && before[k] != value) detail += (detail.empty() ? "" : ", ") + k;
  detail = tr("修改：", "Changed: ") + (detail.empty() ? tr("无", "nothing") : detail);
  auto version = write_version(tx, caller.org_id, id, actor, reason_of(body).value_or(detail));
  if (!version) return version.error();
  return write_audit(tx, caller.org_id, code, op, actor, detail, before, after);
}

// Handles both create (update false) and update (update true) for every table. Tables marked
// append_only answer 409 to both, before the body is examined further.
void handle_save(const Table& t, bool update, const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  std::optional<std::int64_t> id;
  // Audit and generation rows are the service's own account of what happened: a row a caller
  // could add would read like one, with any operator and address it liked.
  if (t.append_only && !update)
    return http::reply_error(res, 409, tr(t.zh, t.en) + tr("由系统在操作时记录，不可手工新增", " is recorded by the system as things happen and cannot be added by hand"));
  if (update) {
    if (t.append_only)
      return http::reply_error(res, 409, tr(t.zh, t.en) + tr("是历史记录，不可修改", " is a record of what happened and cannot be changed"));
    // On update the id comes from the body, not the path, because PUT is registered on the bare
    // table path.
    auto given = http::optional_id(*body, "id");
    if (!given) return http::reply_error(res, given.error());
    if (!*given) return http::reply_error(res, 400, tr("缺少 id", "Missing id"));
    id = **given;
  }
  // The form is read, and for rules checked, before any transaction opens, so invalid input never
  // touches the database.
  auto values = read_form(t, *body);
  if (!values) return http::reply_error(res, values.error());
  // Compares addresses, so this holds only for the single instance that rules_table() returns.
  const bool is_rule = &t == &rules_table();
  if (is_rule)
    if (auto ok = check_rule(*values); !ok) return http::reply_error(res, ok.error());
  const Actor actor = actor_of(req, caller);
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    // Rules go through create_rule or update_rule, so each save also writes its version and audit
    // rows in the same transaction.
    if (is_rule) return id ? update_rule(tx, caller, actor, *id, *values, *body) : create_rule(tx, caller, actor, *values, *body);
    TableRepository repo(tx, t);
    if (!id) {
      auto made = repo.insert(caller.org_id, *values, now_ms());
      if (!made) return made.error();
      return {};
    }
    auto changed = repo.update(caller.org_id, *id, *values, now_ms());
    if (!changed) return changed.error();
    // Zero changed rows means no row with that id exists in the caller's organisation, so the
    // update answers not found.
    if (*changed == 0) return not_found(tr(t.zh, t.en) + tr("不存在", " not found"));
    return {};
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

// The ids are a list taken from the path. Every id must belong to the caller's organisation, or
// nothing is deleted.
void handle_delete(const Table& t, const Request& req, Response& res, const Caller& caller, db::Db& db) {
  if (t.append_only)
    return http::reply_error(res, 409, tr(t.zh, t.en) + tr("是历史记录，不可删除", " is a record of what happened and cannot be deleted"));
  auto ids = parse_id_list(req.param("ids"));
  if (!ids) return http::reply_error(res, ids.error());
  const Actor actor = actor_of(req, caller);
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    TableRepository repo(tx, t);
    auto found = repo.find_many(caller.org_id, *ids);
    if (!found) return found.error();
    // All or nothing: an id this organisation does not hold refuses the whole batch.
    if (found->size() != ids->size()) return not_found(tr(t.zh, t.en) + tr("不存在或已删除", " not found or already deleted"));
    // The audit rows are written before the removal, while the rows still exist to be recorded as
    // the old value. Column 1 of each row is passed as the rule code.
    if (&t == &rules_table())
      for (const auto& row : *found)
        if (auto a = write_audit(tx, caller.org_id, row.text(1), "DELETE", actor, tr("删除规则", "Rule deleted"), record_json(t, row),
                                 std::nullopt);
            !a)
          return a.error();
    auto removed = repo.remove(caller.org_id, *ids);
    if (!removed) return removed.error();
    return {};
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

// A day typed as text is kept as the text it was, but exported as a date (or date-time) cell, so a
// spreadsheet sorts it as one.
xlsx::Cell date_cell(const Field& fd, const std::string& text) {
  // Tries a plain date first, then a local date-time, and otherwise keeps the text unchanged, so
  // an unreadable value still reaches the sheet.
  if (fd.kind != Kind::date_text) return text;
  if (auto day = Date::parse(text)) return *day;
  if (auto ms = parse_local_time(text)) return xlsx::LocalTime{*ms};
  return text;
}

// Builds the spreadsheet. The first column is the ID, with width 10. Each field follows, at 40 for
// long or JSON text and 18 otherwise. Created and updated times come last, at width 20 each. Only
// the first xlsx::kMaxDataRows matching rows are exported, as page 1 of that size.
void handle_export(const Table& t, const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto f = filters_from_body(*body, t);
  if (!f) return http::reply_error(res, f.error());
  std::vector<xlsx::Column> columns{{tr("主键ID", "ID"), 10}};
  for (const auto& fd : t.fields) columns.push_back({tr(fd.zh, fd.en), fd.kind == Kind::long_text || fd.kind == Kind::json_text ? 40.0 : 18.0});
  columns.push_back({tr("创建时间", "Created Time"), 20});
  columns.push_back({tr("更新时间", "Updated Time"), 20});
  auto sheet = xlsx::SheetWriter::create(tr(t.zh, t.en), std::move(columns));
  if (!sheet) return http::reply_error(res, sheet.error());
  auto rows = TableRepository(db, t).page(caller.org_id, *f, {.page = 1, .size = xlsx::kMaxDataRows});
  if (!rows) return http::reply_error(res, rows.error());
  // Row column 0 is the id and the fields take columns 1 to n, so the created time sits at n+1 and
  // the updated time at n+2. With 3 fields, those are columns 4 and 5.
  const std::size_t created_at = t.fields.size() + 1;
  for (const auto& r : *rows) {
    const json rec = record_json(t, r);
    std::vector<xlsx::Cell> cells{rec["id"].get<std::string>()};
    for (std::size_t i = 0; i < t.fields.size(); ++i) {
      const auto& fd = t.fields[i];
      // A time_ms field is read as its raw integer from the row (column i+1) rather than from the
      // record's text, so the cell becomes a real time value.
      const auto& v = rec[std::string(fd.key)];
      if (v.is_null()) cells.emplace_back();
      else if (fd.kind == Kind::time_ms) cells.emplace_back(xlsx::LocalTime{r.integer(i + 1)});
      else cells.push_back(date_cell(fd, v.get<std::string>()));
    }
    cells.emplace_back(xlsx::LocalTime{r.integer(created_at)});
    cells.emplace_back(xlsx::LocalTime{r.integer(created_at + 1)});
    // A row the writer refuses ends the export with an error, and no partial file is sent.
    if (auto added = (*sheet)->add_row(cells); !added) return http::reply_error(res, added.error());
  }
  auto file = (*sheet)->finish();
  if (!file) return http::reply_error(res, file.error());
  http::reply_file(res, *file, xlsx::kContentType, "code_" + std::string(t.endpoint) + ".xlsx");
}

// ---- versions and generation ----------------------------------------------------------------

void handle_rollback(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  // rollback runs inside a transaction opened here. restored is set inside that transaction and
  // sent only once the transaction has committed.
  auto id = id_param(req);
  if (!id) return http::reply_error(res, id.error());
  const Actor actor = actor_of(req, caller);
  std::int64_t restored = 0;
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    auto v = rollback(tx, caller.org_id, *id, actor);
    if (!v) return v.error();
    restored = *v;
    return {};
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_json(res, 200, {{"version", std::to_string(restored)}});
}

void handle_generation_rules(const Request&, Response& res, const Caller& caller, db::Db& db) {
  // The id is sent as text, as other ids in these replies are. Column order is taken as id, code,
  // name and business type. The total is simply the list length, because this list is not paged.
  auto rows = enabled_rules(db, caller.org_id);
  if (!rows) return http::reply_error(res, rows.error());
  json out = json::array();
  for (const auto& r : *rows)
    out.push_back({{"id", std::to_string(r.integer(0))}, {"ruleCode", r.text(1)}, {"ruleName", r.text(2)}, {"businessType", r.text(3)}});
  http::reply_json(res, 200, http::page_json(out, static_cast<std::int64_t>(out.size())));
}

void handle_history(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  // The page pages the history itself; the latest thousand are what "recent" means.
  auto rows = recent_log(db, caller.org_id, http::text_query(req, "ruleCode"), 1000);
  if (!rows) return http::reply_error(res, rows.error());
  json out = json::array();
  for (const auto& r : *rows) out.push_back(record_json(log_table(), r));
  http::reply_json(res, 200, http::page_json(out, static_cast<std::int64_t>(out.size())));
}

// The max limit is applied by optional_text before trimming. A value that is absent, or only
// whitespace, comes back as an empty optional, and anything else comes back trimmed.
Result<std::optional<std::string>> optional_trimmed(const json& body, std::string_view key, std::size_t max = 200) {
  auto text = http::optional_text(body, key, max);
  if (!text) return text.error();
  if (!*text || http::trim(**text).empty()) return std::optional<std::string>{};
  return std::optional<std::string>{http::trim(**text)};
}

// Builds a GenerateRequest from the body. A ruleId or a ruleCode must be given, and both may be
// sent. businessType and businessName are required, and parentCode is optional. generate opens its
// own transaction on db, and the reply gives the code and rule code but not the sequence number.
void handle_generate(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  GenerateRequest g;
  auto rule_id = http::optional_id(*body, "ruleId");
  if (!rule_id) return http::reply_error(res, rule_id.error());
  g.rule_id = *rule_id;
  auto code = optional_trimmed(*body, "ruleCode");
  if (!code) return http::reply_error(res, code.error());
  if (!g.rule_id && !*code) return http::reply_error(res, 400, tr("请先选择编码规则", "Please select a code rule first"));
  g.rule_code = code->value_or("");
  auto type = optional_trimmed(*body, "businessType");
  if (!type) return http::reply_error(res, type.error());
  if (!*type) return http::reply_error(res, 400, tr("业务类型不能为空", "Business type cannot be empty"));
  g.business_type = **type;
  auto name = optional_trimmed(*body, "businessName");
  if (!name) return http::reply_error(res, name.error());
  if (!*name) return http::reply_error(res, 400, tr("业务名称不能为空", "Business name cannot be empty"));
  g.business_name = **name;
  auto parent = optional_trimmed(*body, "parentCode", 200);
  if (!parent) return http::reply_error(res, parent.error());
  g.parent_code = *parent;
  if (body->contains("params") && !(*body)["params"].is_null()) {
    const auto& p = (*body)["params"];
    // Allows at most 100 entries, so a huge params object is refused before any of it is copied.
    if (!p.is_object() || p.size() > 100) return http::reply_error(res, 400, tr("参数必须是对象", "params must be an object"));
    for (const auto& [k, v] : p.items()) {
      // A null value is treated as not sent, so the rule's default applies to that segment.
      if (v.is_null()) continue;
      if (!v.is_string() && !v.is_number_integer())
        return http::reply_error(res, 400, tr("参数「", "Parameter \"") + k.substr(0, 40) + tr("」必须是文本", "\" must be text"));
      // Integers are turned into their decimal text; strings are trimmed before the 200-byte limit
      // is checked.
      auto text = v.is_string() ? http::trim(v.get<std::string>()) : std::to_string(v.get<std::int64_t>());
      if (text.size() > 200) return http::reply_error(res, 400, tr("参数「", "Parameter \"") + k.substr(0, 40) + tr("」过长", "\" is too long"));
      // Sent empty is a choice (the segment is left out), unlike not sent, which takes the default.
      g.params[k] = text;
    }
  }
  auto issued = generate(db, caller.org_id, g, actor_of(req, caller));
  if (!issued) return http::reply_error(res, issued.error());
  http::reply_json(res, 200, {{"generatedCode", issued->code}, {"ruleCode", issued->rule_code}});
}

}  // namespace

// db is captured by reference in every handler, so it must outlive the router. The generation and
// rollback paths are registered first. Each table then gets six routes: list, export, detail,
// create (POST), update (PUT) and delete, with create and update sharing the base path and told
// apart by method.
void register_code_routes(http::Router& router, db::Db& db) {
  router.get("finance/code/generate/rules", [&db](const Request& q, Response& r, const Caller& c) { handle_generation_rules(q, r, c, db); });
  router.get("finance/code/generate/history", [&db](const Request& q, Response& r, const Caller& c) { handle_history(q, r, c, db); });
  router.post("finance/code/generate/generate", [&db](const Request& q, Response& r, const Caller& c) { handle_generate(q, r, c, db); });
  router.post("finance/code/rule-version/rollback/{id}", [&db](const Request& q, Response& r, const Caller& c) { handle_rollback(q, r, c, db); });
  // t is captured as a pointer, so the tables that all_tables() points to must stay alive as long
  // as the routes do.
  for (const Table* t : all_tables()) {
    const std::string base = "finance/code/" + std::string(t->endpoint);
    router.get(base + "/list", [&db, t](const Request& q, Response& r, const Caller& c) { handle_list(*t, q, r, c, db); });
    router.post(base + "/export", [&db, t](const Request& q, Response& r, const Caller& c) { handle_export(*t, q, r, c, db); });
    router.get(base + "/{id}", [&db, t](const Request& q, Response& r, const Caller& c) { handle_detail(*t, q, r, c, db); });
    router.post(base, [&db, t](const Request& q, Response& r, const Caller& c) { handle_save(*t, false, q, r, c, db); });
    router.put(base, [&db, t](const Request& q, Response& r, const Caller& c) { handle_save(*t, true, q, r, c, db); });
    router.del(base + "/{ids}", [&db, t](const Request& q, Response& r, const Caller& c) { handle_delete(*t, q, r, c, db); });
  }
}

}  // namespace tovrel::code

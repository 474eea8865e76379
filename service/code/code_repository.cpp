/*
 * Builds and runs the SQL for any coding-engine table from its `Table` description, so one class
 * serves every table, and each statement is limited to the caller's `org_id`. `Values` passed to
 * `insert` and `update` are positional: entry i belongs to `t_.fields[i]`. Reads come back in the
 * column order `select_sql` fixes, which row readers index by position. `list_query` turns filter
 * values into a `db::ListQuery` that `count` and `page` share, so a count and its page always
 * apply the same conditions. The free functions at the end run fixed queries on the rules and log
 * tables.
 */
#include "code/code_repository.h"

#include "code/code_rules.h"
#include "db/sql_text.h"
#include "errors.h"
#include "i18n.h"

namespace tovrel::code {

namespace {

// A unique key or check met by a write is the caller's to fix; the database's own words are not.
Error worded(const Error& e, const Table& t) {
  // Only the duplicate and conflict codes are reworded, as a conflict naming the table in the
  // caller's language.
  if (e.code == "duplicate" || e.code == "conflict")
    return conflict(tr(t.zh, t.en) + tr("已存在（唯一键重复）", " already exists (a unique key is taken)"));
  // Every other database error goes back unchanged.
  return e;
}

}  // namespace

// The column order is fixed: id at 0, the fields at 1..n in table order, then created_at at n+1
// and updated_at at n+2. Anything that reads a row by index depends on this order.
std::string TableRepository::select_sql() const {
  std::string s = "SELECT id";
  for (const auto& fd : t_.fields) s += ", " + std::string(fd.column);
  s += ", created_at, updated_at FROM " + std::string(t_.sql_table);
  return s;
}

// A filter whose key is missing or blank adds no condition. The filter's kind comes from the field
// with the same column, and is text if there is none. For example, status "1" on a flag column
// becomes "status = ?" bound to the number 1.
Result<db::ListQuery> TableRepository::list_query(std::int64_t org_id, const FilterValues& f) const {
  db::ListQuery q("org_id", org_id);
  for (const auto& flt : t_.filters) {
    auto it = f.find(std::string(flt.key));
    if (it == f.end() || it->second.empty()) continue;
    Kind kind = Kind::text;
    for (const auto& fd : t_.fields)
      if (fd.column == flt.column) kind = fd.kind;
    if (kind == Kind::whole || kind == Kind::flag) {
      // A number column compares as a number, so "abc" is a refusal rather than an empty list.
      auto n = parse_whole(it->second, std::string(flt.key));
      // A whole or flag filter that does not parse fails the whole list, not just that condition.
      if (!n) return n.error();
      q.where(std::string(flt.column) + " = ?", {*n});
    } else if (flt.exact) {
      q.where(std::string(flt.column) + " = ?", {it->second});
    } else {
      // A filter that is neither numeric nor exact uses the list query's contains form.
      q.where_contains(flt.column, it->second);
    }
  }
  return q;
}

Result<std::int64_t> TableRepository::count(std::int64_t org_id, const FilterValues& f) {
  auto q = list_query(org_id, f);
  if (!q) return q.error();
  // A count needs only the FROM clause. The conditions come from the shared query.
  return q->count(sql_, "FROM " + std::string(t_.sql_table));
}

Result<db::Rows> TableRepository::page(std::int64_t org_id, const FilterValues& f, const db::Paging& paging) {
  auto q = list_query(org_id, f);
  if (!q) return q.error();
  // A page adds the select shape and the table's own order_by to the same conditions.
  return q->page(sql_, select_sql(), t_.order_by, paging);
}

Result<std::optional<db::Row>> TableRepository::find(std::int64_t org_id, std::int64_t id) {
  // The org_id condition means a record of another organisation reads as not found.
  return sql_.query_one(select_sql() + " WHERE org_id = ? AND id = ?", org_id, id);
}

// Rows come back in id order, not in the order of `ids`. Ids that are missing or belong to another
// organisation are simply absent.
Result<std::vector<db::Row>> TableRepository::find_many(std::int64_t org_id, const std::vector<std::int64_t>& ids) {
  std::vector<db::Value> params{org_id};
  for (auto id : ids) params.emplace_back(id);
  return sql_.query_values(select_sql() + " WHERE org_id = ? AND id IN (" + db::placeholders(ids.size()) + ") ORDER BY id",
                           std::move(params));
}

// The parameters are org_id, then one value per field, then now twice for created_at and
// updated_at. `v` must hold one entry per field.
Result<std::int64_t> TableRepository::insert(std::int64_t org_id, const Values& v, std::int64_t now) {
  std::string cols = "org_id", marks = "?";
  std::vector<db::Value> params{org_id};
  for (std::size_t i = 0; i < t_.fields.size(); ++i) {
    cols += ", " + std::string(t_.fields[i].column);
    marks += ", ?";
    // A record of when something happened defaults to now when the form leaves the time empty.
    if (t_.fields[i].kind == Kind::time_ms && std::holds_alternative<std::monostate>(v[i])) params.emplace_back(now);
    else params.push_back(v[i]);
  }
  params.emplace_back(now);
  params.emplace_back(now);
  auto rows = sql_.query_values("INSERT INTO " + std::string(t_.sql_table) + " (" + cols + ", created_at, updated_at) VALUES (" +
                                    marks + ", ?, ?) RETURNING id",
                                std::move(params));
  if (!rows) return worded(rows.error(), t_);
  // RETURNING yields a single row, and its first column is the new id.
  return rows->front().integer(0);
}

// An empty time field is left out of SET, so an update keeps the stored time instead of clearing
// it. Every other field is overwritten, including with null.
Result<std::int64_t> TableRepository::update(std::int64_t org_id, std::int64_t id, const Values& v, std::int64_t now) {
  std::string sets;
  std::vector<db::Value> params;
  for (std::size_t i = 0; i < t_.fields.size(); ++i) {
    if (t_.fields[i].kind == Kind::time_ms && std::holds_alternative<std::monostate>(v[i])) continue;
    // Each assignment ends with ", ", which the fixed "updated_at = ?" completes. The parameters
    // must follow the same order: the field values, now, org_id, id.
    sets += std::string(t_.fields[i].column) + " = ?, ";
    params.push_back(v[i]);
  }
  params.emplace_back(now);
  params.emplace_back(org_id);
  params.emplace_back(id);
  auto changed = sql_.execute_values("UPDATE " + std::string(t_.sql_table) + " SET " + sets + "updated_at = ? WHERE org_id = ? AND id = ?",
                                     std::move(params));
  if (!changed) return worded(changed.error(), t_);
  return changed;
}

// Returns the number of rows deleted. Ids outside the organisation match nothing and are not
// counted.
Result<std::int64_t> TableRepository::remove(std::int64_t org_id, const std::vector<std::int64_t>& ids) {
  std::vector<db::Value> params{org_id};
  for (auto id : ids) params.emplace_back(id);
  return sql_.execute_values("DELETE FROM " + std::string(t_.sql_table) + " WHERE org_id = ? AND id IN (" +
                                 db::placeholders(ids.size()) + ")",
                             std::move(params));
}

// There are three outcomes: an error, an empty optional when no rule has the code, or the id.
Result<std::optional<std::int64_t>> rule_id_by_code(db::Sql& sql, std::int64_t org_id, const std::string& code) {
  auto row = sql.query_one("SELECT id FROM code_rules WHERE org_id = ? AND rule_code = ?", org_id, code);
  if (!row) return row.error();
  if (!*row) return std::optional<std::int64_t>{};
  return std::optional<std::int64_t>{(*row)->integer(0)};
}

Result<db::Rows> enabled_rules(db::Sql& sql, std::int64_t org_id) {
  // Only rules with status 1 are returned. They are ordered by rule_code, with id breaking ties.
  return sql.query(
      "SELECT id, rule_code, rule_name, rule_type FROM code_rules WHERE org_id = ? AND status = 1 ORDER BY rule_code, id",
      org_id);
}

Result<db::Rows> recent_log(db::Sql& sql, std::int64_t org_id, const std::optional<std::string>& rule_code, std::int64_t limit) {
  const auto& t = log_table();
  db::ListQuery q("org_id", org_id);
  if (rule_code) q.where("rule_code = ?", {*rule_code});
  // The first page of size `limit`, under the log table's order_by (generated_time DESC, id DESC),
  // gives the newest rows. A TableRepository is built here only to get the log table's select
  // shape.
  return q.page(sql, TableRepository(sql, t).select_sql(), t.order_by, {.page = 1, .size = limit});
}

}  // namespace tovrel::code

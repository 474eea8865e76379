#pragma once
// The SQL of every coding-engine table, driven by its description (code_tables.h), scoped to one
// organisation in every statement.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "code/code_tables.h"
#include "db/db.h"
#include "db/list_query.h"

namespace tovrel::code {

// Filter values by key, as sent (trimmed, non-empty).
using FilterValues = std::map<std::string, std::string>;

class TableRepository {
 public:
  TableRepository(db::Sql& sql, const Table& table) : sql_(sql), t_(table) {}

  Result<std::int64_t> count(std::int64_t org_id, const FilterValues& f);
  Result<db::Rows> page(std::int64_t org_id, const FilterValues& f, const db::Paging& paging);
  Result<std::optional<db::Row>> find(std::int64_t org_id, std::int64_t id);
  Result<std::vector<db::Row>> find_many(std::int64_t org_id, const std::vector<std::int64_t>& ids);
  Result<std::int64_t> insert(std::int64_t org_id, const Values& v, std::int64_t now);
  // Rows changed: 0 when the record is not the organisation's.
  Result<std::int64_t> update(std::int64_t org_id, std::int64_t id, const Values& v, std::int64_t now);
  Result<std::int64_t> remove(std::int64_t org_id, const std::vector<std::int64_t>& ids);

  // "SELECT id, <fields>, created_at, updated_at FROM <table>": the shape record_json reads.
  std::string select_sql() const;

 private:
  Result<db::ListQuery> list_query(std::int64_t org_id, const FilterValues& f) const;
  db::Sql& sql_;
  const Table& t_;
};

// The id of the organisation's rule holding this code, if any (codes are unique per organisation).
Result<std::optional<std::int64_t>> rule_id_by_code(db::Sql& sql, std::int64_t org_id, const std::string& code);

// Enabled rules as the generation page offers them: id, rule_code, rule_name, rule_type.
Result<db::Rows> enabled_rules(db::Sql& sql, std::int64_t org_id);

// The latest `limit` generation log rows (the log table's select shape), of one rule when given.
Result<db::Rows> recent_log(db::Sql& sql, std::int64_t org_id, const std::optional<std::string>& rule_code, std::int64_t limit);

}  // namespace tovrel::code

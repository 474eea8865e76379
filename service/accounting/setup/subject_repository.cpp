/*
 * Reads and writes one organisation's chart of accounts in the accounting_subjects table, and
 * answers the questions the subject rules need from the database: whether a subject has children,
 * entries or posted entries. Every query and update includes org_id in its WHERE clause, so a
 * subject id or code from another organisation finds or changes nothing. Rows are turned into
 * Subject values by one reader that depends on the fixed column order of kColumns.
 * write_standard_chart combines list, insert and refresh_leaf so that standard subjects can be
 * added beside an organisation's own subjects.
 */
#include "accounting/setup/subject_repository.h"

#include "accounting/vouchers/voucher_rules.h"

#include <set>

#include "db/sql_text.h"
#include "i18n.h"

namespace tovrel::accounting {

namespace {

// Every SELECT starts with this text and appends its own WHERE clause, so it ends in a space;
// read() relies on exactly this column order.
constexpr std::string_view kColumns =
    "SELECT id, subject_code, subject_name, subject_level, parent_code, subject_type, direction, is_leaf, status,"
    " auxiliary_type FROM accounting_subjects ";

// Column indexes follow kColumns; is_leaf and status are stored as 1/0, so any other value reads
// as false, and auxiliary_type may be NULL.
Subject read(const db::Row& r) {
  Subject s;
  s.id = r.integer(0);
  s.code = r.text(1);
  s.name = r.text(2);
  s.level = static_cast<int>(r.integer(3));
  s.parent_code = r.text(4);
  s.type = static_cast<int>(r.integer(5));
  s.direction = static_cast<int>(r.integer(6));
  s.is_leaf = r.integer(7) == 1;
  s.enabled = r.integer(8) == 1;
  s.auxiliary_type = r.optional_integer(9);
  return s;
}

// A failed query passes its error through unchanged; an empty result gives an empty vector.
Result<std::vector<Subject>> read_all(Result<db::Rows> rows) {
  if (!rows) return rows.error();
  std::vector<Subject> out;
  for (const auto& r : *rows) out.push_back(read(r));
  return out;
}

// Only the first row is used, so callers query by a unique key; no row gives an empty optional
// rather than an error.
Result<std::optional<Subject>> first(Result<db::Rows> rows) {
  if (!rows) return rows.error();
  if (rows->empty()) return std::optional<Subject>{};
  return std::optional<Subject>{read(rows->front())};
}

}  // namespace

// Each optional filter adds a condition and its parameter in the same statement, through the comma
// operator, so placeholders and params stay in step. Results are sorted by subject_code.
Result<std::vector<Subject>> SubjectRepository::list(std::int64_t org_id, const SubjectFilter& f) {
  std::string sql = std::string(kColumns) + "WHERE org_id = ?";
  std::vector<db::Value> params{org_id};
  if (f.type) sql += " AND subject_type = ?", params.emplace_back(std::int64_t{*f.type});
  if (f.status) sql += " AND status = ?", params.emplace_back(std::int64_t{*f.status});
  if (f.direction) sql += " AND direction = ?", params.emplace_back(std::int64_t{*f.direction});
  // The ESCAPE clause makes backslash the escape character for the patterns that db::like_prefix
  // and db::like_contains build.
  if (f.code_prefix) sql += " AND subject_code LIKE ? ESCAPE '\\'", params.emplace_back(db::like_prefix(*f.code_prefix));
  if (f.name_part) sql += " AND subject_name LIKE ? ESCAPE '\\'", params.emplace_back(db::like_contains(*f.name_part));
  if (f.parent_code) sql += " AND parent_code = ?", params.emplace_back(*f.parent_code);
  sql += " ORDER BY subject_code";
  return read_all(sql_.query_values(sql, std::move(params)));
}

Result<std::optional<Subject>> SubjectRepository::find(std::int64_t org_id, std::int64_t subject_id) {
  return first(sql_.query(std::string(kColumns) + "WHERE org_id = ? AND id = ?", org_id, subject_id));
}

Result<std::optional<Subject>> SubjectRepository::find_by_code(std::int64_t org_id, std::string_view code) {
  return first(sql_.query(std::string(kColumns) + "WHERE org_id = ? AND subject_code = ?", org_id, code));
}

// Duplicate ids are collapsed first, so the IN list has one placeholder per distinct id; an empty
// or all-duplicate-free empty input returns without querying. No ORDER BY, so row order is the
// database's.
Result<std::vector<Subject>> SubjectRepository::find_many(std::int64_t org_id, const std::vector<std::int64_t>& ids) {
  const std::set<std::int64_t> distinct(ids.begin(), ids.end());
  if (distinct.empty()) return std::vector<Subject>{};
  std::vector<db::Value> params{org_id};
  for (auto id : distinct) params.emplace_back(id);
  return read_all(sql_.query_values(std::string(kColumns) + "WHERE org_id = ? AND id IN (" +
                                        db::placeholders(distinct.size()) + ")",
                                    std::move(params)));
}

// Booleans are stored as 1/0; created_at and updated_at both take now_ms, and RETURNING id hands
// back the new row's id.
Result<std::int64_t> SubjectRepository::insert(std::int64_t org_id, const Subject& s, std::int64_t now_ms) {
  auto row = sql_.query_one(
      "INSERT INTO accounting_subjects (org_id, subject_code, subject_name, subject_level, parent_code, subject_type,"
      " direction, is_leaf, status, auxiliary_type, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
      " RETURNING id",
      org_id, s.code, s.name, s.level, s.parent_code, s.type, s.direction, s.is_leaf ? 1 : 0, s.enabled ? 1 : 0,
      s.auxiliary_type, now_ms, now_ms);
  if (!row) return row.error();
  return (*row)->integer(0);
}

// s.id selects the row; together with org_id, a zero-row update (unknown id or another
// organisation's) is reported as not_found.
Result<void> SubjectRepository::update(std::int64_t org_id, const Subject& s, std::int64_t now_ms) {
  auto changed = sql_.execute(
      "UPDATE accounting_subjects SET subject_code = ?, subject_name = ?, subject_level = ?, parent_code = ?,"
      " subject_type = ?, direction = ?, is_leaf = ?, status = ?, auxiliary_type = ?, updated_at = ?"
      " WHERE org_id = ? AND id = ?",
      s.code, s.name, s.level, s.parent_code, s.type, s.direction, s.is_leaf ? 1 : 0, s.enabled ? 1 : 0,
      s.auxiliary_type, now_ms, org_id, s.id);
  if (!changed) return changed.error();
  if (*changed == 0) return make_error("not_found", tr("会计科目不存在", "Subject not found"));
  return {};
}

// Changes only the level and timestamp; a move uses this for the subtree levels computed by
// relevel_subtree.
Result<void> SubjectRepository::set_level(std::int64_t org_id, std::int64_t subject_id, int level, std::int64_t now_ms) {
  auto changed = sql_.execute("UPDATE accounting_subjects SET subject_level = ?, updated_at = ? WHERE org_id = ? AND id = ?",
                              level, now_ms, org_id, subject_id);
  if (!changed) return changed.error();
  if (*changed == 0) return make_error("not_found", tr("会计科目不存在", "Subject not found"));
  return {};
}

// Deletes without checking children or entries; check_can_delete with has_children and has_entries
// decides that beforehand.
Result<void> SubjectRepository::remove(std::int64_t org_id, std::int64_t subject_id) {
  auto changed = sql_.execute("DELETE FROM accounting_subjects WHERE org_id = ? AND id = ?", org_id, subject_id);
  if (!changed) return changed.error();
  if (*changed == 0) return make_error("not_found", tr("会计科目不存在", "Subject not found"));
  return {};
}

// Empty and "0" are the parent codes of top-level subjects and name no row, so nothing is done.
// Otherwise the subject's is_leaf is recomputed from whether any row names it as parent; e.g.
// after 100201 is inserted under 1002, 1002 becomes non-leaf. An unknown code updates no row and
// is not an error.
Result<void> SubjectRepository::refresh_leaf(std::int64_t org_id, std::string_view code, std::int64_t now_ms) {
  if (code.empty() || code == "0") return {};
  auto changed = sql_.execute(
      "UPDATE accounting_subjects SET updated_at = ?, is_leaf = CASE WHEN EXISTS (SELECT 1 FROM accounting_subjects c"
      " WHERE c.org_id = ? AND c.parent_code = ?) THEN 0 ELSE 1 END WHERE org_id = ? AND subject_code = ?",
      now_ms, org_id, code, org_id, code);
  if (!changed) return changed.error();
  return {};
}

// query_one yields an optional row; its presence is the answer, and LIMIT 1 stops at the first
// child.
Result<bool> SubjectRepository::has_children(std::int64_t org_id, std::string_view code) {
  auto row = sql_.query_one("SELECT 1 FROM accounting_subjects WHERE org_id = ? AND parent_code = ? LIMIT 1", org_id, code);
  if (!row) return row.error();
  return row->has_value();
}

Result<bool> SubjectRepository::has_entries(std::int64_t org_id, std::int64_t subject_id) {
  auto row = sql_.query_one("SELECT 1 FROM voucher_entries WHERE org_id = ? AND subject_id = ? LIMIT 1", org_id, subject_id);
  if (!row) return row.error();
  return row->has_value();
}

// An empty list answers false without a query. Parameters go org_id, posted status, then one per
// id, matching the placeholders in that order; duplicate ids are simply repeated.
Result<bool> SubjectRepository::has_posted_entries(std::int64_t org_id, const std::vector<std::int64_t>& subject_ids) {
  if (subject_ids.empty()) return false;
  std::string marks;
  std::vector<db::Value> params{org_id, static_cast<std::int64_t>(VoucherStatus::posted)};
  for (auto id : subject_ids) {
    marks += marks.empty() ? "?" : ", ?";
    params.emplace_back(id);
  }
  auto rows = sql_.query_values(
      "SELECT 1 FROM voucher_entries e JOIN vouchers v ON v.org_id = e.org_id AND v.id = e.voucher_id"
      " WHERE e.org_id = ? AND v.status = ? AND e.subject_id IN (" + marks + ") LIMIT 1",
      std::move(params));
  if (!rows) return rows.error();
  return !rows->empty();
}

// Existing codes are read once up front, so a standard subject whose code the organisation already
// uses is skipped whatever its name or parent.
Result<int> SubjectRepository::write_standard_chart(std::int64_t org_id, std::int64_t now_ms) {
  auto existing = list(org_id);
  if (!existing) return existing.error();
  std::set<std::string> codes;
  for (const auto& s : *existing) codes.insert(s.code);
  int added = 0;
  std::set<std::string> parents_touched;
  for (const auto& s : standard_chart()) {
    if (codes.contains(s.code)) continue;
    if (auto made = insert(org_id, s, now_ms); !made) return made.error();
    ++added;
    // Parents are collected and refreshed after all inserts, once each; top-level subjects add
    // "0", which refresh_leaf ignores.
    parents_touched.insert(s.parent_code);
  }
  // An organisation's own leaf may have just received standard children.
  for (const auto& code : parents_touched)
    if (auto ok = refresh_leaf(org_id, code, now_ms); !ok) return ok.error();
  // Counts only inserted subjects, so a second call on the same organisation returns 0.
  return added;
}

}  // namespace tovrel::accounting

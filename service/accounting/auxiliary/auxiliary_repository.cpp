/*
 * Reads and writes the auxiliary_types and auxiliary_items tables through the held db::Sql, and
 * every statement carries the org_id so each call touches only that organisation's rows. Item
 * lists build one db::ListQuery from the filter, then either count it or page it, so a total and
 * its page use the same conditions. Updates and deletes turn a zero affected-row count into
 * not_found. The usage reads count matching voucher_entries rows and list accounting_subjects
 * codes, which the delete checks in the rules then weigh.
 */
#include "accounting/auxiliary/auxiliary_repository.h"

#include "errors.h"
#include "i18n.h"

namespace tovrel::accounting {

namespace {

// Columns are read by position: id, type_code, type_name, in the order of every SELECT on
// auxiliary_types here, filling id, code and name.
AuxiliaryType read_type(const db::Row& r) { return {r.integer(0), r.text(1), r.text(2)}; }

// Shared by page_items and find_item, and in the order read_item expects. It stops at the FROM
// clause because find_item appends its own WHERE.
constexpr std::string_view kItemColumns = "SELECT i.id, i.type_id, i.item_code, i.item_name, i.status, i.created_at FROM auxiliary_items i";

// Status is narrowed to int, and created_at goes into created_at_ms unchanged.
AuxiliaryItem read_item(const db::Row& r) {
  return {r.integer(0), r.integer(1), r.text(2), r.text(3), static_cast<int>(r.integer(4)), r.integer(5)};
}

// Builds the conditions once so that count_items and page_items filter alike. Type and status are
// added only when set. Status is widened to std::int64_t before binding.
db::ListQuery item_query(std::int64_t org_id, const AuxiliaryItemFilter& f) {
  db::ListQuery q("i.org_id", org_id);
  if (f.type_id) q.where("i.type_id = ?", {*f.type_id});
  q.where_contains("i.item_code", f.code_part);
  q.where_contains("i.item_name", f.name_part);
  if (f.status) q.where("i.status = ?", {std::int64_t{*f.status}});
  return q;
}

// Turns an UPDATE or DELETE row count into a result. A database error passes through. Zero rows
// means the id is not this organisation's, so the caller gets not_found with the given message.
// For example, updating another organisation's type id changes 0 rows and reports "Auxiliary
// category not found".
Result<void> changed_one(Result<std::int64_t> changed, std::string missing) {
  if (!changed) return changed.error();
  if (*changed == 0) return not_found(std::move(missing));
  return {};
}

// Only whether a row came back matters; the selected 1 is never read.
Result<bool> exists(Result<std::optional<db::Row>> row) {
  if (!row) return row.error();
  return row->has_value();
}

// Reads column 0 without checking for an empty optional, which holds because a COUNT(*) query
// without GROUP BY always returns exactly one row.
Result<std::int64_t> count_of(Result<std::optional<db::Row>> row) {
  if (!row) return row.error();
  return (*row)->integer(0);
}

}  // namespace

// Uses page 1 with limit as the page size, so at most limit types come back. The order is type
// code, with id breaking ties between equal codes.
Result<std::vector<AuxiliaryType>> AuxiliaryRepository::types(std::int64_t org_id, const AuxiliaryTypeFilter& f,
                                                              std::int64_t limit) {
  db::ListQuery q("t.org_id", org_id);
  q.where_contains("t.type_name", f.name_part);
  q.where_contains("t.type_code", f.code_part);
  auto rows = q.page(sql_, "SELECT t.id, t.type_code, t.type_name FROM auxiliary_types t", "t.type_code, t.id",
                     db::Paging{1, limit});
  if (!rows) return rows.error();
  std::vector<AuxiliaryType> out;
  for (const auto& r : *rows) out.push_back(read_type(r));
  return out;
}

Result<std::optional<AuxiliaryType>> AuxiliaryRepository::find_type(std::int64_t org_id, std::int64_t type_id) {
  auto row = sql_.query_one("SELECT id, type_code, type_name FROM auxiliary_types WHERE org_id = ? AND id = ?", org_id,
                            type_id);
  if (!row) return row.error();
  // A type that is missing or belongs to another organisation is an empty optional, not an error.
  // The caller decides whether that is not_found.
  if (!*row) return std::optional<AuxiliaryType>{};
  return std::optional<AuxiliaryType>{read_type(**row)};
}

// except_id leaves out the row being edited, so an edit that keeps its own code does not clash
// with itself. Codes are unique only within one organisation.
Result<bool> AuxiliaryRepository::type_code_taken(std::int64_t org_id, const std::string& code, std::int64_t except_id) {
  return exists(sql_.query_one("SELECT 1 FROM auxiliary_types WHERE org_id = ? AND type_code = ? AND id <> ?", org_id,
                               code, except_id));
}

// Only code and name are taken from t; its id is ignored, and the new key comes back through
// RETURNING id. now_ms is stored as created_at.
Result<std::int64_t> AuxiliaryRepository::insert_type(std::int64_t org_id, const AuxiliaryType& t, std::int64_t now_ms) {
  auto row = sql_.query_one(
      "INSERT INTO auxiliary_types (org_id, type_code, type_name, created_at) VALUES (?, ?, ?, ?) RETURNING id", org_id,
      t.code, t.name, now_ms);
  if (!row) return row.error();
  return (*row)->integer(0);
}

// Changes only code and name, so created_at keeps its first value.
Result<void> AuxiliaryRepository::update_type(std::int64_t org_id, const AuxiliaryType& t) {
  return changed_one(sql_.execute("UPDATE auxiliary_types SET type_code = ?, type_name = ? WHERE org_id = ? AND id = ?",
                                  t.code, t.name, org_id, t.id),
                     tr("辅助核算类别不存在", "Auxiliary category not found"));
}

// The items go first, so a failed item delete returns before the type is touched. If the type does
// not exist, the item delete matches nothing and the second statement's zero count gives
// not_found.
Result<void> AuxiliaryRepository::remove_type(std::int64_t org_id, std::int64_t type_id) {
  if (auto items = sql_.execute("DELETE FROM auxiliary_items WHERE org_id = ? AND type_id = ?", org_id, type_id); !items)
    return items.error();
  return changed_one(sql_.execute("DELETE FROM auxiliary_types WHERE org_id = ? AND id = ?", org_id, type_id),
                     tr("辅助核算类别不存在", "Auxiliary category not found"));
}

// Counts with the same conditions as page_items, so the total a list shows agrees with its pages.
Result<std::int64_t> AuxiliaryRepository::count_items(std::int64_t org_id, const AuxiliaryItemFilter& filter) {
  return item_query(org_id, filter).count(sql_, "FROM auxiliary_items i");
}

Result<std::vector<AuxiliaryItem>> AuxiliaryRepository::page_items(std::int64_t org_id, const AuxiliaryItemFilter& filter,
                                                                   const db::Paging& paging) {
  // Ordering ends on i.id so that items with the same type and code keep a fixed order across
  // pages.
  auto rows = item_query(org_id, filter).page(sql_, kItemColumns, "i.type_id, i.item_code, i.id", paging);
  if (!rows) return rows.error();
  std::vector<AuxiliaryItem> out;
  for (const auto& r : *rows) out.push_back(read_item(r));
  return out;
}

Result<std::optional<AuxiliaryItem>> AuxiliaryRepository::find_item(std::int64_t org_id, std::int64_t item_id) {
  auto row = sql_.query_one(std::string(kItemColumns) + " WHERE i.org_id = ? AND i.id = ?", org_id, item_id);
  if (!row) return row.error();
  if (!*row) return std::optional<AuxiliaryItem>{};
  return std::optional<AuxiliaryItem>{read_item(**row)};
}

// Codes are unique per type within the organisation, so the same item code may appear under two
// different types.
Result<bool> AuxiliaryRepository::item_code_taken(std::int64_t org_id, std::int64_t type_id, const std::string& code,
                                                  std::int64_t except_id) {
  return exists(sql_.query_one(
      "SELECT 1 FROM auxiliary_items WHERE org_id = ? AND type_id = ? AND item_code = ? AND id <> ?", org_id, type_id,
      code, except_id));
}

// Unlike insert_type, the creation time comes from the item itself, so the caller must set
// created_at_ms. i.id is ignored and the new key comes back through RETURNING id.
Result<std::int64_t> AuxiliaryRepository::insert_item(std::int64_t org_id, const AuxiliaryItem& i) {
  auto row = sql_.query_one(
      "INSERT INTO auxiliary_items (org_id, type_id, item_code, item_name, status, created_at) VALUES (?, ?, ?, ?, ?, ?)"
      " RETURNING id",
      org_id, i.type_id, i.code, i.name, i.status, i.created_at_ms);
  if (!row) return row.error();
  return (*row)->integer(0);
}

// Every column is overwritten, including type_id and created_at. To keep the original creation
// time, a caller must pass the stored created_at_ms.
Result<void> AuxiliaryRepository::update_item(std::int64_t org_id, const AuxiliaryItem& i) {
  return changed_one(
      sql_.execute("UPDATE auxiliary_items SET type_id = ?, item_code = ?, item_name = ?, status = ?, created_at = ?"
                   " WHERE org_id = ? AND id = ?",
                   i.type_id, i.code, i.name, i.status, i.created_at_ms, org_id, i.id),
      tr("辅助核算项目不存在", "Auxiliary item not found"));
}

Result<void> AuxiliaryRepository::remove_item(std::int64_t org_id, std::int64_t item_id) {
  return changed_one(sql_.execute("DELETE FROM auxiliary_items WHERE org_id = ? AND id = ?", org_id, item_id),
                     tr("辅助核算项目不存在", "Auxiliary item not found"));
}

// Counts entries whose auxiliary_type column holds the type id, whether or not they also name an
// item.
Result<std::int64_t> AuxiliaryRepository::entries_with_type(std::int64_t org_id, std::int64_t type_id) {
  return count_of(
      sql_.query_one("SELECT COUNT(*) FROM voucher_entries WHERE org_id = ? AND auxiliary_type = ?", org_id, type_id));
}

// Sorted by subject code, so a conflict message lists the subjects in a fixed order.
Result<std::vector<std::string>> AuxiliaryRepository::subjects_keeping(std::int64_t org_id, std::int64_t type_id) {
  auto rows = sql_.query("SELECT subject_code FROM accounting_subjects WHERE org_id = ? AND auxiliary_type = ?"
                         " ORDER BY subject_code",
                         org_id, type_id);
  if (!rows) return rows.error();
  std::vector<std::string> codes;
  for (const auto& r : *rows) codes.push_back(r.text(0));
  return codes;
}

// Matches on auxiliary_id alone, since an item id already fixes its type.
Result<std::int64_t> AuxiliaryRepository::entries_with_item(std::int64_t org_id, std::int64_t item_id) {
  return count_of(
      sql_.query_one("SELECT COUNT(*) FROM voucher_entries WHERE org_id = ? AND auxiliary_id = ?", org_id, item_id));
}

}  // namespace tovrel::accounting

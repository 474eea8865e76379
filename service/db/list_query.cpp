/*
 * Builds a WHERE clause and its bound values step by step, then runs it under a COUNT(*) and under
 * a paged SELECT. Each condition is appended in parentheses after the organisation test, and its
 * values follow in the same order as its placeholders.
 */
#include "db/list_query.h"

#include "db/sql_text.h"

namespace tovrel::db {

ListQuery::ListQuery(std::string_view org_column, std::int64_t org_id) {
  where_ = "WHERE " + std::string(org_column) + " = ?";
  params_.emplace_back(org_id);
}

ListQuery& ListQuery::where(std::string_view condition, std::vector<Value> params) {
  // The parentheses keep an OR inside condition from escaping the organisation test.
  where_ += " AND (" + std::string(condition) + ")";
  for (auto& p : params) params_.push_back(std::move(p));
  return *this;
}

ListQuery& ListQuery::where_in(std::string_view column, const std::vector<std::int64_t>& ids) {
  // 1 = 0 matches no row, and SQL does not accept an empty IN list.
  if (ids.empty()) return where("1 = 0");
  std::vector<Value> params(ids.begin(), ids.end());
  return where(std::string(column) + " IN (" + placeholders(ids.size()) + ")", std::move(params));
}

ListQuery& ListQuery::where_contains(std::string_view column, const std::optional<std::string>& part) {
  if (!part) return *this;
  return where(std::string(column) + " LIKE ? ESCAPE '\\'", {like_contains(*part)});
}

ListQuery& ListQuery::where_any_contains(const std::vector<std::string_view>& columns, const std::string& part) {
  std::string condition;
  std::vector<Value> params;
  for (auto column : columns) {
    condition += (condition.empty() ? "" : " OR ") + std::string(column) + " LIKE ? ESCAPE '\\'";
    // Each placeholder takes its own value, so the same pattern is bound once per column.
    params.emplace_back(like_contains(part));
  }
  return where(condition, std::move(params));
}

Result<std::int64_t> ListQuery::count(Sql& sql, std::string_view from) const {
  auto rows = sql.query_values("SELECT COUNT(*) " + std::string(from) + " " + where_, params_);
  if (!rows) return rows.error();
  // COUNT(*) yields exactly one row.
  return rows->front().integer(0);
}

Result<Rows> ListQuery::page(Sql& sql, std::string_view select_from, std::string_view order_by,
                             const Paging& paging) const {
  // A copy, so the same query can serve further pages; size then offset match LIMIT ? OFFSET ?, so
  // page 3 of 20 binds 20 and 40.
  auto params = params_;
  params.emplace_back(paging.size);
  params.emplace_back(paging.offset());
  return sql.query_values(std::string(select_from) + " " + where_ + " ORDER BY " + std::string(order_by) +
                              " LIMIT ? OFFSET ?",
                          std::move(params));
}

}  // namespace tovrel::db

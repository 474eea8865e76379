#pragma once
// One list's WHERE clause, built once and used for both its page of rows and its count, so the
// two always agree on what matches. Every list starts scoped to the caller's organisation.
//
//   db::ListQuery q("v.org_id", caller.org_id);
//   if (f.status) q.where("v.status = ?", {std::int64_t{*f.status}});
//   q.where_contains("v.preparer_name", f.preparer_part);
//   auto total = q.count(sql, "FROM vouchers v");
//   auto rows = q.page(sql, "SELECT v.id, … FROM vouchers v", "v.voucher_date DESC, v.id DESC", paging);
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/db.h"

namespace tovrel::db {

// A page of a list: 1-based page number and rows per page, checked by whoever read them
// (http::read_paging) so that offset() never overflows.
struct Paging {
  std::int64_t page = 1;
  std::int64_t size = 20;
  std::int64_t offset() const { return (page - 1) * size; }
};

class ListQuery {
 public:
  ListQuery(std::string_view org_column, std::int64_t org_id);

  // " AND (condition)" with its bound values.
  ListQuery& where(std::string_view condition, std::vector<Value> params = {});
  // column IN (…); an empty list matches nothing (a filter that names nothing finds nothing).
  ListQuery& where_in(std::string_view column, const std::vector<std::int64_t>& ids);
  // column contains part, literally (its % and _ match themselves); nothing when part is absent.
  ListQuery& where_contains(std::string_view column, const std::optional<std::string>& part);
  // Any of the columns contains part, literally.
  ListQuery& where_any_contains(const std::vector<std::string_view>& columns, const std::string& part);

  const std::string& sql() const { return where_; }  // "WHERE …"
  const std::vector<Value>& params() const { return params_; }

  // from: "FROM table alias JOIN …".
  Result<std::int64_t> count(Sql& sql, std::string_view from) const;
  // select_from: "SELECT columns FROM …"; order_by must make the order total (end with an id).
  Result<Rows> page(Sql& sql, std::string_view select_from, std::string_view order_by, const Paging& paging) const;

 private:
  std::string where_;
  std::vector<Value> params_;
};

}  // namespace tovrel::db

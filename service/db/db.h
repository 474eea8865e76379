#pragma once
// The storage seam. Business code sees only Sql and Db; SQLite is today's backend and a
// PostgreSQL backend can follow without touching any area, provided areas keep to what works in
// both: "?" placeholders (a PostgreSQL backend rewrites them to $n), INSERT ... RETURNING id,
// BIGINT milliseconds for times, INTEGER 0/1 for flags, integer cents for money, and no
// SQLite-only functions or pragmas.
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/result.h"

namespace tovrel::db {

struct Blob {
  std::string bytes;
};

// std::monostate is SQL NULL.
using Value = std::variant<std::monostate, std::int64_t, std::string, Blob>;

inline Value to_value(std::monostate) { return {}; }
inline Value to_value(std::nullopt_t) { return {}; }
template <std::integral T>
Value to_value(T v) { return static_cast<std::int64_t>(v); }
inline Value to_value(std::string v) { return v; }
inline Value to_value(std::string_view v) { return std::string(v); }
inline Value to_value(const char* v) { return std::string(v); }
inline Value to_value(Blob v) { return v; }
inline Value to_value(Value v) { return v; }
template <class T>
Value to_value(const std::optional<T>& v) { return v ? to_value(*v) : Value{}; }

class Row {
 public:
  explicit Row(std::vector<Value> values) : values_(std::move(values)) {}
  std::size_t size() const { return values_.size(); }
  bool is_null(std::size_t i) const { return std::holds_alternative<std::monostate>(values_.at(i)); }
  // NULL reads as 0 / "" so that callers only check is_null where NULL means something.
  std::int64_t integer(std::size_t i) const;
  std::string text(std::size_t i) const;
  std::optional<std::int64_t> optional_integer(std::size_t i) const;
  std::optional<std::string> optional_text(std::size_t i) const;
  const std::string& blob(std::size_t i) const;
  // As stored, for code that moves values without reading them (copying between stores).
  const Value& value(std::size_t i) const { return values_.at(i); }

 private:
  std::vector<Value> values_;
};

using Rows = std::vector<Row>;
// Called once per row while a query runs; a failure stops the query and is its result.
using RowVisitor = std::function<Result<void>(const Row&)>;

enum class Dialect { sqlite, postgres };

// Something that runs statements: the database itself, or one open transaction.
class Sql {
 public:
  virtual ~Sql() = default;
  virtual Result<Rows> query_values(std::string_view sql, std::vector<Value> params) = 0;
  // The rows one at a time, never all held at once: for exports and reports over many rows.
  virtual Result<void> each_row_values(std::string_view sql, std::vector<Value> params, const RowVisitor& visit) = 0;
  // Returns the number of rows changed.
  virtual Result<std::int64_t> execute_values(std::string_view sql, std::vector<Value> params) = 0;
  // Several statements without parameters; for migrations only.
  virtual Result<void> execute_script(std::string_view sql) = 0;
  virtual Dialect dialect() const = 0;

  template <class... A>
  Result<Rows> query(std::string_view sql, A&&... args) {
    return query_values(sql, {to_value(std::forward<A>(args))...});
  }
  template <class... A>
  Result<void> each_row(const RowVisitor& visit, std::string_view sql, A&&... args) {
    return each_row_values(sql, {to_value(std::forward<A>(args))...}, visit);
  }
  // The first row, or nullopt when there is none.
  template <class... A>
  Result<std::optional<Row>> query_one(std::string_view sql, A&&... args) {
    auto rows = query_values(sql, {to_value(std::forward<A>(args))...});
    if (!rows) return rows.error();
    if (rows->empty()) return std::optional<Row>{};
    return std::optional<Row>{std::move(rows->front())};
  }
  template <class... A>
  Result<std::int64_t> execute(std::string_view sql, A&&... args) {
    return execute_values(sql, {to_value(std::forward<A>(args))...});
  }
};

class Db : public Sql {
 public:
  // Runs work in one transaction on one connection: committed when work succeeds, rolled back
  // when it fails. Inside, use only the Sql handed to work; the outer Db may wait on the writer.
  virtual Result<void> transaction(const std::function<Result<void>(Sql&)>& work) = 0;
};

}  // namespace tovrel::db

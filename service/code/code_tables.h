#pragma once
// The coding engine's tables as data: each field's JSON key, column, kind and whether the page must
// fill it. One generic repository and one set of handlers serve every table from these
// descriptions, the way one page serves them in the interface. Column names here are fixed
// program text; nothing a caller sends ever becomes part of a statement.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "db/db.h"

namespace tovrel::code {

enum class Kind {
  text,       // short text (200 bytes)
  long_text,  // up to 4000 bytes
  whole,      // BIGINT from digit text
  flag,       // INTEGER 0/1 from "0"/"1"
  option,     // text from a fixed list
  json_text,  // text that must be valid JSON
  date_text,  // "YYYY-MM-DD", optionally followed by " HH:MM:SS"
  time_ms,    // BIGINT ms, written and read as "YYYY-MM-DD[ HH:MM:SS]" in local time
};

struct Field {
  std::string_view key, column;
  Kind kind = Kind::text;
  bool required = false;
  std::string_view zh, en;                  // the label a refusal names
  std::vector<std::string_view> options{};  // for Kind::option
  std::string_view fallback{};              // stored when the form leaves it empty (NOT NULL columns)
};

struct Filter {
  std::string_view key, column;
  bool exact = false;  // selects match whole values, text inputs match a part
};

struct Table {
  std::string_view endpoint;  // "rule" in finance/code/rule
  std::string_view sql_table;
  std::string_view zh, en;    // the entity, in refusals and export sheet names
  std::vector<Field> fields;
  std::vector<Filter> filters;
  std::string_view order_by;  // total order, ends with id
  bool append_only = false;   // records of what happened: added, never changed or removed
};

const Table& rules_table();
const Table& params_table();
const Table& rule_categories_table();
const Table& versions_table();
const Table& relations_table();
const Table& audits_table();
const Table& categories_table();
const Table& cache_table();
const Table& log_table();
const std::vector<const Table*>& all_tables();

// A record as stored: one value per field of its table, in field order.
using Values = std::vector<db::Value>;

// The form as the page sends it (texts, empty as null) checked against the table: required fields
// present, numbers strictly whole, options from their list, JSON valid, dates real.
Result<Values> read_form(const Table& t, const nlohmann::json& body);
// A stored record as the page reads it: every value as text, missing as null, id as text.
nlohmann::json record_json(const Table& t, const db::Row& row);
// A stored row (id first, then the fields in order) as the values read_form gives.
Values values_of_row(const Table& t, const db::Row& row);
// The value of field key in a record read by read_form.
const db::Value& value_of(const Table& t, const Values& v, std::string_view key);
std::optional<std::string> text_of(const Table& t, const Values& v, std::string_view key);
std::optional<std::int64_t> whole_of(const Table& t, const Values& v, std::string_view key);

// "YYYY-MM-DD[ HH:MM:SS]" in the service's local zone (written back by local_time_text).
Result<std::int64_t> parse_local_time(std::string_view text);

// "1,2,3" from a path segment: positive ids, at most 500, duplicates dropped.
Result<std::vector<std::int64_t>> parse_id_list(std::string_view text);

}  // namespace tovrel::code

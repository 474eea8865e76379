#pragma once
// The data sets a file can be migrated into and the rules that classify its rows, as plain
// functions over plain rows: no database, no HTTP. The repository adds what only the database
// knows (records imported before, rows that did not come from this source).
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "migration/source_time.h"
#include "migration/tabular_file.h"

namespace tovrel::migration {

// How a field's text is read: money stays exact, a day is a calendar date ("YYYY-MM-DD"), a time
// an instant read in the source's zone, a direction "in" or "out".
enum class FieldKind { text, money, integer, time, day, currency, country, direction, warehouse_type };

struct FieldDef {
  std::string key;
  std::string zh, en;
  bool required = false;            // must be mapped to a column
  bool row_required = false;        // and must not be blank in a row
  FieldKind kind = FieldKind::text;
  std::vector<std::string> aliases;  // other column names other systems use for it
};

struct PreviewRow;

struct DatasetDef {
  std::string id;
  std::string zh, en;
  std::string description_zh, description_en;
  std::vector<FieldDef> fields;
  // A report read as its maker writes it: its own column names are the field keys, in templates too.
  bool headers_are_keys = false;
  // The data set's own rules over the rows once each field is read: fields that depend on each
  // other, rows that form one record. May set a row's source key (default: its sourceId).
  std::function<void(std::vector<PreviewRow>&)> check_rows{};
  // What must be unique in the target ("" when nothing), so two records of one file cannot want it.
  std::function<std::string(const nlohmann::json&)> natural_key{};
};

inline constexpr std::string_view kSettlementDataset = "amazon_settlement";

const std::vector<DatasetDef>& dataset_defs();
const DatasetDef* find_dataset(std::string_view id);

struct SourceDef {
  std::string id, zh, en;
};
const std::vector<SourceDef>& source_defs();
bool is_source(std::string_view id);

// Field key → column name, kept only for columns the file has.
using Mapping = std::map<std::string, std::string>;

// A column for each field whose key, label or alias matches a column name (case, blanks, "-" and
// "_" ignored); the first match wins.
Mapping suggest_mapping(const DatasetDef& dataset, const std::vector<std::string>& headers);
// The mapping as the page sends it: an object of field key → column name ("" = not mapped). A
// column the file does not have, an unknown field or an unmapped required field is refused.
Result<Mapping> read_mapping(const DatasetDef& dataset, const nlohmann::json& sent, const std::vector<std::string>& headers);

// One row as the preview classifies it.
struct PreviewRow {
  std::size_t row_number = 0;
  std::string status;               // valid, invalid, duplicate, conflict
  std::string source_key;           // the source's stable id of the record
  std::string natural_key;          // what must be unique in the target ("" when nothing)
  nlohmann::json data = nlohmann::json::object();  // normalised values; blank ones absent
  std::vector<std::string> errors;
  std::string content_hash;
};

// Reads every row through the mapping, checks each field and the data set's own rules, and marks
// records repeated in the file: the same record again is a duplicate, the same key with other
// content (or two records wanting one unique target) a conflict.
std::vector<PreviewRow> classify_rows(const DatasetDef& dataset, const Table& table, const Mapping& mapping,
                                      const SourceZone& zone);

// Amazon's older flat-file settlement report (an amount column per kind, or a type column beside
// each amount) as the V2 report it states: one line per non-blank amount with its kind, the
// settlement's summary row as it is. Nullopt when the table is not in that layout; refused when an
// amount cannot be read (naming its line and column) or the lines pass the row limit.
std::optional<Result<Table>> v2_from_flat_settlement(const Table& flat, const ReadLimits& limits);

// Money as other systems write it: "12.30", "-0.5", "1234", or with a decimal comma ("12,30") as
// the German and French settlement reports do. Nullopt when it is none of these.
std::optional<std::string> normalise_amount(std::string_view text);

}  // namespace tovrel::migration

#pragma once
// What the data set files share: how a field is declared, how a normalised row is read back, and
// the verdicts a database check gives.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "errors.h"
#include "i18n.h"
#include "migration/dataset_rules.h"
#include "migration/dataset_store.h"
#include "money.h"

namespace tovrel::migration {

// A field a file must map, and a row must fill when required.
inline FieldDef field(std::string key, std::string zh, std::string en, bool required, FieldKind kind = FieldKind::text,
                      std::vector<std::string> aliases = {}) {
  return FieldDef{std::move(key), std::move(zh), std::move(en), required, required, kind, std::move(aliases)};
}

// The stable id every file row carries for its record in the source system.
inline FieldDef source_id_field(std::vector<std::string> aliases = {}) {
  aliases.insert(aliases.end(), {"id", "记录ID"});
  return field("sourceId", "源记录 ID", "Source record ID", true, FieldKind::text, std::move(aliases));
}

inline std::string text_of(const nlohmann::json& data, const char* key) {
  auto it = data.find(key);
  return it == data.end() ? std::string() : it->get<std::string>();
}

inline std::optional<std::string> optional_text_of(const nlohmann::json& data, const char* key) {
  auto it = data.find(key);
  return it == data.end() ? std::nullopt : std::optional<std::string>(it->get<std::string>());
}

// Normalised amounts were read by the preview, so they parse.
inline std::optional<Money> money_of(const nlohmann::json& data, const char* key) {
  auto it = data.find(key);
  if (it == data.end()) return std::nullopt;
  return Money::parse(it->get<std::string>()).value();
}

inline std::optional<std::int64_t> cents_of(const nlohmann::json& data, const char* key) {
  auto m = money_of(data, key);
  return m ? std::optional<std::int64_t>(m->cents) : std::nullopt;
}

// Milliseconds of a normalised time (written in UTC by the preview).
std::optional<std::int64_t> ms_of(const nlohmann::json& data, const char* key);

inline Verdict accept() { return {}; }
inline Verdict refuse(std::string reason) { return {"invalid", std::move(reason)}; }
inline Verdict clash(std::string reason) { return {"conflict", std::move(reason)}; }

// What a commit answers when a row's reference went away after its preview.
inline Error data_changed() { return conflict(tr("数据已变化，请重新预检", "The data has changed; run the preview again")); }

// "(?, ?, ?), (?, ?, ?)" for a multi-row INSERT of rows rows of width columns.
inline std::string placeholders(std::size_t rows, std::size_t width) {
  std::string one = "(";
  for (std::size_t c = 0; c < width; ++c) one += c ? ", ?" : "?";
  one += ")";
  std::string all;
  for (std::size_t r = 0; r < rows; ++r) all += (r ? ", " : "") + one;
  return all;
}

// Runs work over the ids a few hundred at a time, each chunk as its "(?, ?, …)" list and values, so
// that no statement passes a database's limit on parameters.
template <class Work>
Result<void> each_id_chunk(const std::vector<std::int64_t>& ids, Work work) {
  constexpr std::size_t kIdsPerStatement = 500;
  for (std::size_t from = 0; from < ids.size(); from += kIdsPerStatement) {
    const std::size_t n = std::min(kIdsPerStatement, ids.size() - from);
    std::vector<db::Value> values;
    for (std::size_t i = from; i < from + n; ++i) values.push_back(db::to_value(ids[i]));
    if (auto done = work(placeholders(1, n), std::move(values)); !done) return done;
  }
  return {};
}

// "A、B、C…" of at most ten names, for a refusal that names what stands in the way.
inline std::string few_names(const db::Rows& rows) {
  std::string out;
  for (std::size_t i = 0; i < rows.size() && i < 10; ++i) out += (i ? "、" : "") + rows[i].text(0);
  if (rows.size() > 10) out += "…";
  return out;
}

// Inserts the rows one by one through insert_one, in file order.
template <class InsertOne>
Result<std::vector<std::int64_t>> insert_each(const std::vector<nlohmann::json>& rows, InsertOne insert_one) {
  std::vector<std::int64_t> ids;
  ids.reserve(rows.size());
  for (const auto& row : rows) {
    Result<std::int64_t> id = insert_one(row);
    if (!id) return id.error();
    ids.push_back(*id);
  }
  return ids;
}

}  // namespace tovrel::migration

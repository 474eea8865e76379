/*
 * Turns an uploaded table into checked migration rows. It holds the list of known sources, amount
 * normalising, and the column-to-field mapping, either suggested from headers or read from the
 * request. classify_rows resolves the mapping to column indices and normalises each mapped cell by
 * its field kind, then lets the dataset add its own checks. It then marks each row valid, invalid,
 * duplicate or conflict, first by source record ID and then by the dataset's natural key. Messages
 * come in Chinese and English through tr and name the column they came from.
 */
#include "migration/dataset_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <unordered_map>

#include "auth/crypto.h"
#include "currency.h"
#include "i18n.h"
#include "date.h"
#include "money.h"

namespace tovrel::migration {

using nlohmann::json;

namespace {

// Lower-cases ASCII letters and drops spaces, hyphens, underscores and tabs, so "Settlement-ID",
// "settlement id" and "settlement_id" all fold to "settlementid".
std::string fold(std::string_view text) {
  std::string out;
  for (unsigned char c : text)
    if (c != ' ' && c != '-' && c != '_' && c != '\t') out += static_cast<char>(std::tolower(c));
  return out;
}

// Strips spaces, tabs and line breaks at both ends; an all-blank cell becomes empty, which
// classify_rows treats as missing.
std::string trimmed(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

// "2026-01-05", "2026/1/5" or "2026.01.05": the ways spreadsheets write a calendar day.
std::optional<Date> read_day(std::string_view text) {
  // Up to four year digits and two each for month and day, with one separator kind throughout:
  // "2026/1/5" gives 2026, 1, 5, formatted as "2026-01-05" for Date::parse, while "2026-1/5" or
  // "2026-01" is refused.
  int parts[3] = {0, 0, 0};
  std::size_t part = 0, digits = 0;
  char separator = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (++digits > (part == 0 ? 4u : 2u)) return std::nullopt;
      parts[part] = parts[part] * 10 + (c - '0');
    } else if ((c == '-' || c == '/' || c == '.') && part < 2 && digits > 0 && (separator == 0 || separator == c)) {
      separator = c;
      ++part;
      digits = 0;
    } else {
      return std::nullopt;
    }
  }
  // A trailing separator leaves no digits in the last part and is refused, as is anything with
  // fewer than three parts.
  if (part != 2 || digits == 0) return std::nullopt;
  char iso[16];
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", parts[0], parts[1], parts[2]);
  return Date::parse(iso);
}

std::string field_label(const FieldDef& f) { return tr(f.zh, f.en); }

// The field's value in normal form, or the reason it cannot be read.
Result<std::string> normalise(const FieldDef& f, const std::string& text, const SourceZone& zone) {
  switch (f.kind) {
    case FieldKind::text:
      // The limit counts bytes, so multi-byte text reaches it well before 500 characters.
      if (text.size() > 500) return make_error("invalid", tr(field_label(f) + "超过 500 字节", field_label(f) + " is longer than 500 bytes"));
      return text;
    case FieldKind::money:
      if (auto amount = normalise_amount(text)) return *amount;
      return make_error("invalid", tr(field_label(f) + "不是有效金额：" + text.substr(0, 40),
                                      field_label(f) + " is not a valid amount: " + text.substr(0, 40)));
    case FieldKind::integer: {
      // Digits with an optional leading minus, at most 12 characters including the sign, and not a
      // lone "-"; the text is kept as written, so "007" stays "007".
      const bool ok = !text.empty() && text.size() <= 12 &&
                      std::all_of(text.begin() + (text[0] == '-' ? 1 : 0), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                      text != "-";
      if (ok) return text;
      return make_error("invalid", tr(field_label(f) + "须是整数：" + text.substr(0, 40), field_label(f) + " must be a whole number: " + text.substr(0, 40)));
    }
    case FieldKind::time: {
      auto ms = parse_source_time(text, zone);
      if (!ms) return make_error("invalid", field_label(f) + ": " + ms.error().message);
      return format_utc_iso(*ms);
    }
    case FieldKind::currency: {
      auto code = currency_code(text);
      if (code) return *code;
      return make_error("invalid", tr(field_label(f) + "须是 ISO 4217 币种代码（如 USD）：" + text.substr(0, 20),
                                      field_label(f) + " must be an ISO 4217 currency code (USD): " + text.substr(0, 20)));
    }
    case FieldKind::day: {
      if (auto day = read_day(text)) return day->to_string();
      return make_error("invalid", tr(field_label(f) + "须是日期（如 2026-01-05）：" + text.substr(0, 40),
                                      field_label(f) + " must be a date (2026-01-05): " + text.substr(0, 40)));
    }
    case FieldKind::country: {
      std::string upper;
      for (unsigned char c : text) upper += static_cast<char>(std::toupper(c));
      // Only two ASCII letters pass, upper-cased first: "us" becomes "US", while "USA" is refused.
      if (upper.size() == 2 && std::all_of(upper.begin(), upper.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) return upper;
      return make_error("invalid", tr(field_label(f) + "须是两位国家代码（如 US）：" + text.substr(0, 20),
                                      field_label(f) + " must be a two-letter country code (US): " + text.substr(0, 20)));
    }
    case FieldKind::direction: {
      const std::string folded = fold(text);
      // English words are compared folded, the Chinese words exactly as sent.
      if (folded == "in" || folded == "income" || text == "收入" || text == "收") return std::string("in");
      if (folded == "out" || folded == "expense" || text == "支出" || text == "支") return std::string("out");
      return make_error("invalid", tr(field_label(f) + "须是 收入 或 支出：" + text.substr(0, 20),
                                      field_label(f) + " must be in or out: " + text.substr(0, 20)));
    }
    case FieldKind::warehouse_type: {
      const std::string folded = fold(text);
      if (folded == "self" || text == "自营" || text == "自营仓") return std::string("self");
      if (folded == "fba" || text == "FBA仓") return std::string("fba");
      if (folded == "overseas" || text == "海外仓" || text == "第三方海外仓") return std::string("overseas");
      return make_error("invalid", tr("仓库类型须是 自营 / FBA / 海外仓：" + text.substr(0, 20),
                                      "Warehouse type must be self, fba or overseas: " + text.substr(0, 20)));
    }
  }
  return text;
}

}  // namespace

// Built once on first call and shared by every later caller.
const std::vector<SourceDef>& source_defs() {
  static const std::vector<SourceDef> sources = {
      {"lingxing", "领星 ERP", "Lingxing ERP"},
      {"saihu", "赛狐 ERP", "Saihu ERP"},
      {"amazon", "Amazon 卖家后台报告", "Amazon Seller Central report"},
      {"spreadsheet", "手工表格", "Hand-kept spreadsheet"},
      {"other", "其他系统", "Another system"},
  };
  return sources;
}

bool is_source(std::string_view id) {
  return std::any_of(source_defs().begin(), source_defs().end(), [&](const SourceDef& s) { return s.id == id; });
}

std::optional<std::string> normalise_amount(std::string_view text) {
  std::string s(text);
  // A comma counts as a decimal point only when there is no dot, just one comma and one or two
  // digits after it: "12,5" becomes "12.5", while "1,234" or "12," is refused rather than read as
  // thousands.
  if (s.find('.') == std::string::npos) {
    const auto comma = s.find(',');
    if (comma != std::string::npos) {
      if (s.find(',', comma + 1) != std::string::npos || s.size() - comma - 1 > 2 || s.size() - comma - 1 == 0) return std::nullopt;
      s[comma] = '.';
    }
  }
  auto money = Money::parse(s);
  if (!money) return std::nullopt;
  return money->to_string();
}

// For each field, tries its key, Chinese and English names and then its aliases, all folded,
// against the folded headers and takes the first header that matches. A header "Settlement ID"
// thus matches key "settlement-id". Fields with no match stay unmapped.
Mapping suggest_mapping(const DatasetDef& dataset, const std::vector<std::string>& headers) {
  Mapping mapping;
  for (const auto& f : dataset.fields) {
    std::vector<std::string> names{fold(f.key), fold(f.zh), fold(f.en)};
    for (const auto& a : f.aliases) names.push_back(fold(a));
    for (const auto& name : names) {
      auto it = std::find_if(headers.begin(), headers.end(), [&](const std::string& h) { return !h.empty() && fold(h) == name; });
      if (it != headers.end()) {
        mapping[f.key] = *it;
        break;
      }
    }
  }
  return mapping;
}

// Checks a client mapping of field key to column name. Unknown keys and columns the file lacks are
// refused, and a null or empty column leaves its field unmapped. Every required field must end up
// mapped.
Result<Mapping> read_mapping(const DatasetDef& dataset, const json& sent, const std::vector<std::string>& headers) {
  if (!sent.is_object()) return make_error("invalid", tr("字段映射须是对象", "The mapping must be an object"));
  Mapping mapping;
  for (const auto& [key, column] : sent.items()) {
    auto f = std::find_if(dataset.fields.begin(), dataset.fields.end(), [&](const FieldDef& d) { return d.key == key; });
    if (f == dataset.fields.end())
      return make_error("invalid", tr("未知的字段：" + key.substr(0, 60), "Unknown field: " + key.substr(0, 60)));
    if (column.is_null() || (column.is_string() && column.get<std::string>().empty())) continue;
    if (!column.is_string()) return make_error("invalid", tr("字段映射的列名须是文本", "Mapped column names must be text"));
    const auto name = column.get<std::string>();
    if (std::find(headers.begin(), headers.end(), name) == headers.end())
      return make_error("invalid", tr("文件中没有列：" + name.substr(0, 60), "The file has no column " + name.substr(0, 60)));
    mapping[key] = name;
  }
  for (const auto& f : dataset.fields)
    if (f.required && !mapping.contains(f.key))
      return make_error("invalid", tr("必填字段未映射：" + f.zh, "A required field is not mapped: " + f.en));
  return mapping;
}

std::vector<PreviewRow> classify_rows(const DatasetDef& dataset, const Table& table, const Mapping& mapping,
                                      const SourceZone& zone) {
  // Mapped fields whose column is not in this table are left out, so their cells are never read.
  std::vector<std::pair<const FieldDef*, std::size_t>> columns;
  for (const auto& f : dataset.fields) {
    auto m = mapping.find(f.key);
    if (m == mapping.end()) continue;
    auto it = std::find(table.headers.begin(), table.headers.end(), m->second);
    if (it != table.headers.end()) columns.emplace_back(&f, static_cast<std::size_t>(it - table.headers.begin()));
  }

  // Each refusal names the column it read (and the sheet, when the workbook has others), so a row
  // can be found and mended in the file.
  std::map<std::size_t, std::string> where;
  for (const auto& [f, col] : columns) {
    const std::string letters = column_letters(col);
    const std::string& name = table.headers[col];
    where[col] = table.sheets.size() > 1
                     ? tr("工作表「" + table.sheet + "」" + letters + " 列「" + name + "」：",
                          "Sheet \"" + table.sheet + "\", column " + letters + " \"" + name + "\": ")
                     : tr(letters + " 列「" + name + "」：", "Column " + letters + " \"" + name + "\": ");
  }

  // One result per table row, sized up front so the later passes can index rows by position.
  std::vector<PreviewRow> rows(table.rows.size());
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    auto& row = rows[r];
    row.row_number = table.row_numbers[r];
    for (const auto& [f, col] : columns) {
      const std::string text = trimmed(table.cell(r, col));
      // A blank cell is an error only for row_required fields; otherwise its key is simply absent
      // from data.
      if (text.empty()) {
        if (f->row_required) row.errors.push_back(where[col] + tr(f->zh + "不能为空", f->en + " is blank"));
        continue;  // a blank amount stays blank: never 0
      }
      auto value = normalise(*f, text, zone);
      if (value) row.data[f->key] = *value;
      else row.errors.push_back(where[col] + value.error().message);
    }
    // Taken from the normalised sourceId value, or empty when the row has none.
    row.source_key = row.data.value("sourceId", "");
  }
  // Dataset checks run after every row is normalised and before statuses are set, so any error
  // they add makes the row invalid.
  if (dataset.check_rows) dataset.check_rows(rows);

  std::unordered_map<std::string, std::size_t> by_key, by_natural;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto& row = rows[i];
    // Computed for every row, invalid ones too; the hash covers the row's normalised data as JSON
    // text.
    row.natural_key = dataset.natural_key ? dataset.natural_key(row.data) : std::string();
    row.content_hash = auth::sha256_hex(row.data.dump());
    // Invalid rows are never registered, so a later valid row with the same source key is not
    // compared with them.
    if (!row.errors.empty()) {
      row.status = "invalid";
      continue;
    }
    row.status = "valid";
    // The first valid row with a source key is the reference. A later row with the same key and
    // hash is a duplicate, and with other content it is a conflict that also marks the first row
    // if that row is still valid.
    auto [seen, fresh] = by_key.emplace(row.source_key, i);
    if (!fresh) {
      auto& first = rows[seen->second];
      const std::string n = std::to_string(first.row_number);
      if (first.content_hash == row.content_hash) {
        row.status = "duplicate";
        row.errors.push_back(tr("与第 " + n + " 行是同一记录，跳过", "Same record as row " + n + "; skipped"));
      } else {
        row.status = "conflict";
        row.errors.push_back(tr("与第 " + n + " 行的源记录 ID 相同但内容不同", "Same source record ID as row " + n + " with other content"));
        if (first.status == "valid") {
          first.status = "conflict";
          first.errors.push_back(tr("源记录 ID 在文件中出现多次且内容不同", "The source record ID appears again with other content"));
        }
      }
      // A row already flagged by source key skips the natural-key check and is not registered
      // under its natural key.
      continue;
    }
    if (row.natural_key.empty()) continue;
    // Two valid rows with different source IDs but the same natural key aim at one target record;
    // only the later one is marked, and the first stays valid.
    auto [other, unique] = by_natural.emplace(row.natural_key, i);
    if (!unique) {
      const std::string n = std::to_string(rows[other->second].row_number);
      row.status = "conflict";
      row.errors.push_back(tr("与第 " + n + " 行指向同一目标记录，但源记录 ID 不同",
                              "Targets the same record as row " + n + " under another source record ID"));
    }
  }
  return rows;
}

}  // namespace tovrel::migration

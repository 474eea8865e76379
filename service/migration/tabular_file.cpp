/*
 * Turns the bytes of an uploaded file into a Table of trimmed column names and data rows.
 * read_table chooses a reader by extension. Delimited text is decoded to UTF-8 by decode_text and
 * split by read_delimited_rows into a Grid of rows, each with the file line it began on, with the
 * ReadLimits applied while reading. table_of then takes the first row as the header and checks
 * every other row against it. Failures come back as Result errors carrying a Chinese and an
 * English message, and the place helpers let callers point at a sheet, line and column in the same
 * style.
 */
#include "migration/tabular_file.h"
#include "money_text.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <set>

#include "errors.h"
#include "i18n.h"

namespace tovrel::migration {

namespace {

// Compares byte by byte after tolower, so only ASCII letters fold: "Report.CSV" matches ".csv",
// and a name shorter than the suffix never matches.
bool ends_with_nocase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view s) {
  // Each pass reads one encoded character: the lead byte fixes how many continuation bytes follow
  // and supplies the first payload bits.
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) { ++i; continue; }
    // Lead bytes C0 and C1 could only start overlong two-byte forms, and F5 to FF would pass
    // U+10FFFF, so they fall to the refusal below together with stray continuation bytes 80 to BF.
    if (c >= 0xC2 && c <= 0xDF) { extra = 1; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { extra = 2; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { extra = 3; cp = c & 0x07; }
    else return false;
    // The last continuation byte sits at i + extra and must lie inside the string, so a sequence
    // cut off at the end refuses the whole text.
    if (i + extra >= s.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // The decoded value catches what the lead byte cannot: E0 80 80 gives 0 (overlong, below
    // 0x800), ED A0 80 gives 0xD800 (a surrogate), and F4 90 80 80 gives 0x110000.
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += extra + 1;
  }
  return true;
}

Result<std::string> from_gb18030(std::string_view bytes) {
  // A converter is opened on every call and closed before the result is examined, so no descriptor
  // outlives the call on either path.
  iconv_t cd = iconv_open("UTF-8", "GB18030");
  if (cd == reinterpret_cast<iconv_t>(-1)) return make_error("internal", "iconv GB18030 unavailable");
  std::string out;
  out.resize(bytes.size() * 2 + 16);  // a GB18030 character of n bytes is at most 2n bytes of UTF-8
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* dst = out.data();
  std::size_t out_left = out.size();
  // One call converts everything; in_left ends as the unread input and out_left as the unused tail
  // of the buffer.
  const std::size_t r = iconv(cd, &in, &in_left, &dst, &out_left);
  iconv_close(cd);
  // A failed conversion, or input left unconsumed, refuses the file instead of returning partial
  // text.
  if (r == static_cast<std::size_t>(-1) || in_left != 0)
    return invalid(tr("文件编码无法识别：请另存为 UTF-8 或 GB18030 编码",
                      "The file's text encoding is not recognised; save it as UTF-8 or GB18030"));
  // Trims the buffer to what was written: 10 input bytes give a 36-byte buffer, and if 21 bytes
  // stay unused the text is 15 bytes long.
  out.resize(out.size() - out_left);
  return out;
}

Error row_error(std::size_t line, std::string zh, std::string en) {
  return invalid(tr("第 " + std::to_string(line) + " 行：" + zh, "Line " + std::to_string(line) + ": " + en));
}

// Only spaces and tabs count as blank, and an empty cell is blank; a cell holding a newline from a
// quoted value is not.
bool blank_cell(const std::string& c) { return c.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

// Names with any other extension, or with none, are unknown, and read_table refuses them.
FileKind kind_of(std::string_view file_name) {
  for (std::string_view ext : {".csv", ".txt", ".tsv"})
    if (ends_with_nocase(file_name, ext)) return FileKind::delimited;
  if (ends_with_nocase(file_name, ".xlsx")) return FileKind::xlsx;
  return FileKind::unknown;
}

// A BOM commits the bytes to strict UTF-8 with no GB18030 fallback. UTF-16 marks are refused
// before the NUL test, which UTF-16 text of ASCII characters would also trip. Only bytes that fail
// UTF-8 are tried as GB18030, so plain ASCII never reaches iconv.
Result<std::string> decode_text(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
    if (!valid_utf8(bytes))
      return invalid(tr("文件标记为 UTF-8，但内容不是有效的 UTF-8", "The file is marked UTF-8 but is not valid UTF-8"));
    return std::string(bytes);
  }
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
    return invalid(tr("不支持 UTF-16 编码的文件，请另存为 UTF-8 CSV", "UTF-16 files are not read; save the file as UTF-8 CSV"));
  if (bytes.find('\0') != std::string_view::npos)
    return invalid(tr("文件含有空字符，不是文本文件", "The file contains NUL bytes and is not a text file"));
  if (valid_utf8(bytes)) return std::string(bytes);
  return from_gb18030(bytes);
}

// A single pass tracks quote state and builds cells into record and records into grid. The two
// lambdas apply the column, row and cell limits as each cell or record closes, so an oversized
// file is refused while it is being read.
Result<Grid> read_delimited_rows(std::string_view text, const ReadLimits& limits) {
  // The delimiter comes from the first line alone: data cells may hold any of the three.
  char delimiter = ',';
  {
    // Delimiters are counted outside quotes on the first line only.
    std::array<std::size_t, 3> counts{};
    bool quoted = false;
    for (char c : text) {
      if (c == '"') quoted = !quoted;
      else if (!quoted && (c == '\n' || c == '\r')) break;
      else if (!quoted && c == ',') ++counts[0];
      else if (!quoted && c == '\t') ++counts[1];
      else if (!quoted && c == ';') ++counts[2];
    }
    // Ties favour comma: a header holding one tab and one comma stays comma-delimited. A semicolon
    // must outnumber both others, so a,b;c;d counts 1, 0, 2 and picks the semicolon.
    if (counts[1] > counts[0] && counts[1] >= counts[2]) delimiter = '\t';
    else if (counts[2] > counts[0] && counts[2] > counts[1]) delimiter = ';';
  }

  Grid grid;
  std::vector<std::string> record;
  std::string cell;
  std::size_t line = 1;         // the line being read
  std::size_t record_line = 1;  // the line its record began on
  std::size_t cells = 0;        // held over all rows
  // quoted holds between an opening and a closing quote; was_quoted stays set until the cell ends,
  // so text after a closing quote can be refused.
  bool quoted = false, was_quoted = false;

  // The column limit is checked before the push, so with max_columns 512 the 513th cell of a
  // record is refused at the record's first line.
  auto end_cell = [&]() -> Result<void> {
    if (record.size() >= limits.max_columns)
      return row_error(record_line, "列数超过 " + std::to_string(limits.max_columns),
                       "more than " + std::to_string(limits.max_columns) + " columns");
    // The apostrophe a CSV export puts before text a spreadsheet would run (csv_cell) is not part
    // of the text.
    if (cell.starts_with('\'')) {
      // A leading apostrophe is dropped only when the first other character is one of = + - @ tab
      // or CR: '=SUM(A1) becomes =SUM(A1), ''=x becomes '=x, and 'abc or a lone ' stay as written.
      const auto k = cell.find_first_not_of('\'');
      if (k != std::string::npos && std::string_view("=+-@\t\r").find(cell[k]) != std::string_view::npos) cell.erase(0, 1);
    }
    record.push_back(std::move(cell));
    // Clearing after the move gives the next cell an empty start, whatever the moved-from string
    // holds.
    cell.clear();
    was_quoted = false;
    return {};
  };
  // Trailing blank cells go first, so an empty line or a line such as ,,, leaves no row and no row
  // number.
  auto end_record = [&]() -> Result<void> {
    while (!record.empty() && blank_cell(record.back())) record.pop_back();
    if (!record.empty()) {
      // One line more than the limit is let through so that the table can say which limit it is.
      if (grid.rows.size() > limits.max_rows)
        return invalid(tr("文件超过 " + grouped_count(limits.max_rows) + " 行的上限",
                          "The file has more than the " + grouped_count(limits.max_rows) + " rows allowed"));
      // The cell count runs across every kept record, so many narrow rows and a few wide ones draw
      // on the same max_cells budget.
      cells += record.size();
      if (cells > limits.max_cells)
        return invalid(tr("文件超过 " + std::to_string(limits.max_cells) + " 个单元格的上限",
                          "The file has more than the " + std::to_string(limits.max_cells) + " cells allowed"));
      record.shrink_to_fit();
      // row_numbers grows in step with rows and keeps each row's first line, even when a quoted
      // newline makes the row span several lines.
      grid.rows.push_back(std::move(record));
      grid.row_numbers.push_back(record_line);
    }
    record.clear();
    record_line = line;
    return {};
  };

  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Inside quotes, delimiters and line breaks are text; only a quote is special.
    if (quoted) {
      if (c == '"') {
        // A doubled quote is one literal quote and skips its partner, so "a""b" reads as a"b; a
        // single quote closes the cell.
        if (i + 1 < text.size() && text[i + 1] == '"') { cell += '"'; ++i; }
        else quoted = false;
      } else {
        // Newlines inside a quoted cell still advance line, so later messages name the right file
        // line.
        if (c == '\n') ++line;
        cell += c;
      }
    } else if (c == '"') {
      // A quote may only open an empty, unquoted cell, so ab"c is refused.
      if (!cell.empty() || was_quoted)
        return row_error(line, "引号只能出现在单元格开头", "a quote may only open a cell");
      quoted = was_quoted = true;
    } else if (c == delimiter) {
      if (auto r = end_cell(); !r) return r.error();
    } else if (c == '\r' || c == '\n') {
      // CRLF counts as one break; a CR alone or an LF alone also ends the record.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++line;
      if (auto r = end_cell(); !r) return r.error();
      if (auto r = end_record(); !r) return r.error();
      record_line = line;
    } else {
      // After a closing quote only a delimiter or a line break may follow, so "a" ,b with a space
      // is refused.
      if (was_quoted) return row_error(line, "引号后还有内容", "text follows a closing quote");
      cell += c;
    }
    // Checked after every character, so an oversized cell is refused as soon as it passes
    // max_cell_bytes rather than once it has been read in full.
    if (cell.size() > limits.max_cell_bytes)
      return row_error(record_line, "单元格超过 " + std::to_string(limits.max_cell_bytes) + " 字节",
                       "a cell is longer than " + std::to_string(limits.max_cell_bytes) + " bytes");
  }
  // An unclosed quote swallows the rest of the file, so it is reported at the line where its
  // record began.
  if (quoted) return row_error(record_line, "引号没有闭合", "a quoted cell is never closed");
  // Closes a last record that has no trailing line break; a lone "" cell still counts through
  // was_quoted, while text ending in a newline has nothing left here.
  if (!cell.empty() || was_quoted || !record.empty()) {
    if (auto r = end_cell(); !r) return r.error();
    if (auto r = end_record(); !r) return r.error();
  }
  return grid;
}

Result<Table> read_delimited(std::string_view text, const ReadLimits& limits) {
  auto grid = read_delimited_rows(text, limits);
  if (!grid) return grid.error();
  // A file that opens with blank lines has its first kept row numbered 2 or higher, and it is
  // refused rather than having a later row taken as the header.
  if (!grid->rows.empty() && grid->row_numbers.front() != 1)
    return invalid(tr("文件第一行须是列名", "The first line of the file must hold the column names"));
  return table_of(std::move(*grid), limits);
}

std::string column_letters(std::size_t column) {
  std::string out;
  // Bijective base 26 with no zero digit: column 0 gives A and 25 gives Z; 26 gives AA (n = 27
  // yields A, then n = 1 yields A); 701 gives ZZ.
  for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26) out.insert(out.begin(), static_cast<char>('A' + (n - 1) % 26));
  return out;
}

std::string place_zh(const std::string& sheet, std::size_t row) {
  return (sheet.empty() ? std::string() : "工作表「" + sheet + "」") + "第 " + std::to_string(row) + " 行";
}

std::string place_en(const std::string& sheet, std::size_t row) {
  return (sheet.empty() ? std::string() : "Sheet \"" + sheet + "\", ") + "line " + std::to_string(row);
}

// Takes the grid by value and moves its header and rows into the Table.
Result<Table> table_of(Grid grid, const ReadLimits& limits) {
  if (grid.rows.empty()) return invalid(tr("文件是空的", "The file is empty"));
  Table table;
  table.sheet = std::move(grid.sheet);
  table.sheets = std::move(grid.sheets);
  table.headers = std::move(grid.rows.front());
  std::set<std::string> seen;
  for (auto& h : table.headers) {
    // Both ends lose spaces and tabs, so " SKU" and "SKU" clash as duplicates. A header of only
    // blanks becomes "" and may repeat, because empty names never enter seen.
    const auto b = h.find_first_not_of(" \t"), e = h.find_last_not_of(" \t");
    h = b == std::string::npos ? std::string() : h.substr(b, e - b + 1);
    if (!h.empty() && !seen.insert(h).second)
      return invalid(tr(place_zh(table.sheet, grid.row_numbers.front()) + "：列名重复：" + h,
                        place_en(table.sheet, grid.row_numbers.front()) + ": column name appears twice: " + h));
  }
  const std::size_t width = table.headers.size();
  // grid.rows is not empty here, so subtracting the header cannot wrap: with max_rows 50000, a
  // grid of 50001 rows passes and one of 50002 is refused.
  if (grid.rows.size() - 1 > limits.max_rows)
    return invalid(tr("文件超过 " + grouped_count(limits.max_rows) + " 行的上限",
                      "The file has more than the " + grouped_count(limits.max_rows) + " rows allowed"));
  table.rows.reserve(grid.rows.size() - 1);
  table.row_numbers.reserve(grid.rows.size() - 1);
  for (std::size_t i = 1; i < grid.rows.size(); ++i) {
    auto& r = grid.rows[i];
    // Rows end at their last non-blank cell, so anything past the header holds text.
    if (r.size() > width) {
      // The last cell of r is non-blank, so the loop stops inside the row at the first column past
      // the header that holds text. With a three-column header, the row a,b,c,,x reports column E,
      // and the value is cut to 40 bytes.
      std::size_t c = width;
      while (blank_cell(r[c])) ++c;
      return invalid(tr(place_zh(table.sheet, grid.row_numbers[i]) + "第 " + column_letters(c) + " 列：列数多于表头：" +
                            r[c].substr(0, 40),
                        place_en(table.sheet, grid.row_numbers[i]) + ", column " + column_letters(c) +
                            ": more cells than the header has columns: " + r[c].substr(0, 40)));
    }
    // Rows shorter than the header are kept as they are; Table::cell supplies "" for the missing
    // cells.
    table.rows.push_back(std::move(r));
    table.row_numbers.push_back(grid.row_numbers[i]);
  }
  return table;
}

Result<Table> read_table(std::string_view file_name, std::string_view bytes, const ReadLimits& limits, std::string_view sheet) {
  switch (kind_of(file_name)) {
    // Only delimited bytes are decoded here, and the sheet argument plays no part for them;
    // workbook bytes go to read_xlsx as they came.
    case FileKind::delimited: {
      auto text = decode_text(bytes);
      if (!text) return text.error();
      return read_delimited(*text, limits);
    }
    case FileKind::xlsx: return read_xlsx(bytes, limits, sheet);
    case FileKind::unknown: break;
  }
  return invalid(tr("请选择 .xlsx 或 .csv 文件", "Choose an .xlsx or .csv file"));
}

}  // namespace tovrel::migration

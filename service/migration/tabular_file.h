#pragma once
// Reading the files other systems export: delimited text (.csv, and Amazon's tab-separated .txt and
// .tsv reports; UTF-8 with or without BOM, or GB18030; comma, tab or semicolon) and .xlsx (any
// worksheet). Everything in these files comes from outside, so every reader is strict and bounded:
// a malformed file is refused with the reason, never guessed at, and no file can make the service
// hold more than the limits allow.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tovrel::migration {

struct ReadLimits {
  std::size_t max_rows = 50'000;         // data rows, the header not counted
  std::size_t max_columns = 512;
  std::size_t max_cell_bytes = 32'768;
  std::size_t max_unpacked_bytes = 256u << 20;  // all .xlsx parts read, after decompression
  // Cells held over all rows, blanks before a row's last filled cell included: what a file costs
  // in memory once read, whatever its rows and columns.
  std::size_t max_cells = 2'000'000;
};

// The rows of a file as written, with no header meaning: each row holds its cells up to its last
// non-blank one (so a wide header never widens the rows under it), rows with no text at all are
// left out, and row_numbers keeps each kept row's line in the file (the first being 1).
struct Grid {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::size_t> row_numbers;
  std::string sheet;                // the worksheet read; "" for delimited text
  std::vector<std::string> sheets;  // every worksheet of the workbook, in its order
};

// The header row and the data rows. A data row holds only its own cells: read them through cell(),
// which gives "" past a row's end.
struct Table {
  std::vector<std::string> headers;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::size_t> row_numbers;
  std::string sheet;
  std::vector<std::string> sheets;

  const std::string& cell(std::size_t row, std::size_t column) const {
    static const std::string blank;
    const auto& r = rows[row];
    return column < r.size() ? r[column] : blank;
  }
};

enum class FileKind { delimited, xlsx, unknown };
// .csv, .txt and .tsv are delimited text; .xlsx a workbook.
FileKind kind_of(std::string_view file_name);

// UTF-8 (a BOM is dropped) when the bytes are valid UTF-8, else GB18030 converted to UTF-8.
// UTF-16 and bytes valid in neither are refused.
Result<std::string> decode_text(std::string_view bytes);

// Delimited text; the delimiter is the one of comma, tab or semicolon found most often in the
// first line outside quotes (comma when none is).
Result<Grid> read_delimited_rows(std::string_view utf8_text, const ReadLimits& limits);
Result<Table> read_delimited(std::string_view utf8_text, const ReadLimits& limits);

// A worksheet with each cell as the text of its typed value: a date or date-time cell (by its number
// format, in the workbook's 1900 or 1904 system) as "2026-01-05" or "2026-01-05 09:30:00", a number
// at the shortest decimal that reads back as the same value to Excel's 15 digits (0.07 rather than
// 0.07000000000000001), a formula by its cached value, a boolean as TRUE or FALSE. sheet names the
// worksheet; "" takes the first one holding any cell.
Result<Grid> read_xlsx_rows(std::string_view bytes, const ReadLimits& limits, std::string_view sheet = {});
Result<Table> read_xlsx(std::string_view bytes, const ReadLimits& limits, std::string_view sheet = {});

// By the file name's extension; sheet applies to workbooks only.
Result<Table> read_table(std::string_view file_name, std::string_view bytes, const ReadLimits& limits,
                         std::string_view sheet = {});

// The first non-blank row as the column names (trimmed; a name may not appear twice), the rest as
// data rows; a data row may run past the header only with blank cells.
Result<Table> table_of(Grid grid, const ReadLimits& limits);

// "第 5 行" or, in a workbook, "工作表「账单」第 5 行", with its English form, for messages that
// point at a place in a file.
std::string place_zh(const std::string& sheet, std::size_t row);
std::string place_en(const std::string& sheet, std::size_t row);
// "C" for the third column (0-based 2).
std::string column_letters(std::size_t column);

}  // namespace tovrel::migration

#pragma once
// The files the page downloads (templates, current data, references, a batch's normalised rows
// and its errors), as .xlsx or as .csv, written row by row into a temporary file that
// http::reply_file streams and removes.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tovrel::migration {

enum class DownloadFormat { xlsx, csv };

// How a column's text is written to a workbook: money as a number with two decimals, a whole
// number as a number, a day ("2026-01-05") as a date cell, an instant ("2026-01-05T02:20:30Z") as a
// UTC date-time cell. Text that does not read as its kind stays text; a CSV writes the text alike.
enum class ColumnKind { text, money, integer, day, time };

// A CSV cell as a spreadsheet must not run it: text that a spreadsheet would take for a formula
// (starting with = + - @, a tab or a carriage return) gets a leading apostrophe, except a plain
// number such as "-12.30", which no spreadsheet runs and which must stay a number. Text that
// already starts with an apostrophe before one of those gets one more, so that reading the file
// back (read_delimited_rows drops exactly one) gives the stored text. Quoted when it holds a
// comma, a quote or a line break.
std::string csv_cell(std::string_view text);

class DownloadFile {
 public:
  // kinds runs beside headers; columns past its end are text.
  static Result<std::unique_ptr<DownloadFile>> create(DownloadFormat format, std::string_view sheet_name,
                                                      const std::vector<std::string>& headers,
                                                      std::vector<ColumnKind> kinds = {}) noexcept;
  virtual ~DownloadFile() = default;
  virtual Result<void> add_row(const std::vector<std::string>& cells) noexcept = 0;
  virtual Result<std::filesystem::path> finish() noexcept = 0;
  std::string_view content_type() const;
  std::string_view extension() const { return format_ == DownloadFormat::csv ? "csv" : "xlsx"; }

 protected:
  DownloadFormat format_ = DownloadFormat::xlsx;
};

}  // namespace tovrel::migration

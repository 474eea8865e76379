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

// A CSV cell as a spreadsheet must not run it: text that a spreadsheet would take for a formula
// (starting with = + - @, a tab or a carriage return) gets a leading apostrophe, except a plain
// number such as "-12.30", which no spreadsheet runs and which must stay a number. Quoted when it
// holds a comma, a quote or a line break.
std::string csv_cell(std::string_view text);

class DownloadFile {
 public:
  static Result<std::unique_ptr<DownloadFile>> create(DownloadFormat format, std::string_view sheet_name,
                                                      const std::vector<std::string>& headers) noexcept;
  virtual ~DownloadFile() = default;
  virtual Result<void> add_row(const std::vector<std::string>& cells) noexcept = 0;
  virtual Result<std::filesystem::path> finish() noexcept = 0;
  std::string_view content_type() const;
  std::string_view extension() const { return format_ == DownloadFormat::csv ? "csv" : "xlsx"; }

 protected:
  DownloadFormat format_ = DownloadFormat::xlsx;
};

}  // namespace tovrel::migration

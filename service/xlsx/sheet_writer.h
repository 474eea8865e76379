#pragma once
// One worksheet written row by row into a temporary .xlsx file. libxlsxwriter's constant-memory
// mode flushes each row as it is written, so an export of a million rows holds one row in memory,
// and the finished file is streamed to the caller (http::reply_file), never read into memory.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/result.h"
#include "date.h"
#include "money.h"

namespace tovrel::xlsx {

inline constexpr std::string_view kContentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
// An .xlsx sheet holds 1 048 576 rows; one is the header.
inline constexpr std::int64_t kMaxDataRows = 1'048'575;

struct Column {
  std::string header;  // already in the caller's language
  double width = 12;
};

// An instant, written as a date-time cell in UTC whose format says so ("2026-01-05 02:20:30 UTC"):
// a sheet's dates have no zone, and the service reads the format's "UTC" back.
struct UtcTime {
  std::int64_t ms = 0;
};

// An instant written as a date-time cell at the service's own clock, as the pages show it
// ("2026-01-05 10:20:30"), for times a user entered or saw in that zone.
struct LocalTime {
  std::int64_t ms = 0;
};

// A fixed-point number kept as whole units of 10^-decimals (an exchange rate's millionths, say),
// written as a number cell that shows its decimals without trailing zeros.
struct Decimal {
  std::int64_t scaled = 0;
  int decimals = 0;  // 0 to 6
};

// Empty, text (always a text cell, never a formula, whatever it starts with), a whole number,
// money (a number with two decimals, so the sheet can add it up), a calendar day (a date cell), an
// instant in UTC or at the local clock, or a fixed-point decimal.
using Cell = std::variant<std::monostate, std::string, std::int64_t, Money, Date, UtcTime, LocalTime, Decimal>;

// How the sheet prints: on A4 across, one page wide (as many pages tall as it takes), the first rows
// (the column headers) printed again at the top of every page, and a header and footer in the
// spreadsheet programs' own codes (&L &C &R sections, &P the page, &N the pages).
struct PageSetup {
  int repeat_rows = 1;
  std::string header, footer;
};

// Text that a header or footer prints as written: its own "&" doubled so it starts no code, cut at
// a character's edge to at most max_bytes of the text.
std::string header_footer_text(std::string_view text, std::size_t max_bytes = 255);

class SheetWriter {
 public:
  static Result<std::unique_ptr<SheetWriter>> create(std::string_view sheet_name, std::vector<Column> columns) noexcept;
  ~SheetWriter();  // removes the file unless finish() handed it over
  SheetWriter(const SheetWriter&) = delete;
  SheetWriter& operator=(const SheetWriter&) = delete;

  // Refused (code invalid) for a header or footer longer than a sheet holds (255 bytes).
  Result<void> set_page_setup(const PageSetup& setup) noexcept;
  Result<void> add_row(const std::vector<Cell>& cells) noexcept;
  std::int64_t data_rows() const { return next_row_ - 1; }
  // Closes the workbook and hands the file to the caller, who removes it when sent.
  Result<std::filesystem::path> finish() noexcept;

 private:
  struct Book;
  SheetWriter() = default;
  std::unique_ptr<Book> book_;
  std::filesystem::path path_;
  std::size_t columns_ = 0;
  std::int64_t next_row_ = 1;
};

}  // namespace tovrel::xlsx

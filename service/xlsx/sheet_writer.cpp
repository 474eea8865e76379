/*
 * Streams a single-sheet Excel export into a temporary .xlsx file with libxlsxwriter. create makes
 * the file, the workbook, one sheet, the cell formats and a bold header row 0; set_page_setup and
 * add_row then fill it, and finish closes the workbook and hands the path over. Until finish
 * succeeds the writer owns the file, so destroying it at any point, including after a failed
 * create, removes the file. After finish every other call answers "sheet already finished".
 */
#include "xlsx/sheet_writer.h"

#include <unistd.h>

#include <ctime>

#include <xlsxwriter.h>

namespace tovrel::xlsx {

namespace {

// Days since 1899-12-30 (the 1900 system from March 1900 on), the fraction the time of day.
double excel_serial(std::int64_t unix_seconds) {
  // For unix_seconds = -1: days = (-1 - 86399) / 86400 = -1, in_day = 86399, so the serial is
  // 25568 plus 86399/86400, the last second of 1969-12-31.
  constexpr std::int64_t kEpochDays = 25569;  // 1970-01-01
  // Floor division, so times before 1970 fall in the previous day and in_day stays in 0..86399.
  const std::int64_t days = (unix_seconds >= 0 ? unix_seconds / 86400 : (unix_seconds - 86399) / 86400);
  const std::int64_t in_day = unix_seconds - days * 86400;
  return static_cast<double>(days + kEpochDays) + static_cast<double>(in_day) / 86400.0;
}

// The local clock's reading of an instant, counted as if it were UTC seconds, so the sheet shows
// the same wall time the pages do.
std::int64_t local_wall_seconds(std::int64_t ms) {
  // Floors the milliseconds toward the earlier second, so -1 ms gives -1 s and not 0.
  const std::time_t t = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  // The local calendar date and clock time are counted as UTC seconds, so excel_serial then shows
  // local wall time.
  return days_since_epoch(Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}) * 86400 + tm.tm_hour * 3600 +
         tm.tm_min * 60 + tm.tm_sec;
}

}  // namespace

// Holds the library handles; the formats belong to the workbook and are freed when it closes.
struct SheetWriter::Book {
  lxw_workbook* workbook = nullptr;
  lxw_worksheet* sheet = nullptr;
  lxw_format* money = nullptr;
  lxw_format* day = nullptr;
  lxw_format* utc = nullptr;
  lxw_format* local = nullptr;
  lxw_format* decimal = nullptr;
  ~Book() {
    // A book never finished is closed only to free it; its file is removed by the writer.
    if (workbook) workbook_close(workbook);
  }
};

Result<std::unique_ptr<SheetWriter>> SheetWriter::create(std::string_view sheet_name, std::vector<Column> columns) noexcept {
  try {
    std::unique_ptr<SheetWriter> w(new SheetWriter());
    std::string pattern = (std::filesystem::temp_directory_path() / "tovrel-export-XXXXXX.xlsx").string();
    // The suffix length 5 keeps ".xlsx" and replaces only the X's; the descriptor is closed
    // because the library writes the file by path.
    const int fd = mkstemps(pattern.data(), 5);
    if (fd < 0) return make_error("io", "cannot create a temporary export file");
    ::close(fd);
    // Set before any later failure, so an early return still lets the destructor unlink the file.
    w->path_ = pattern;
    w->book_ = std::make_unique<Book>();
    // Constant-memory mode writes each row out as it comes, so rows must arrive in increasing
    // order, as add_row's counter ensures.
    lxw_workbook_options options{.constant_memory = LXW_TRUE, .tmpdir = nullptr, .use_zip64 = LXW_FALSE};
    w->book_->workbook = workbook_new_opt(w->path_.c_str(), &options);
    if (!w->book_->workbook) return make_error("io", "cannot start the export workbook");
    const std::string name(sheet_name);
    w->book_->sheet = workbook_add_worksheet(w->book_->workbook, name.c_str());
    if (!w->book_->sheet) return make_error("io", "cannot add the export sheet");
    lxw_format* bold = workbook_add_format(w->book_->workbook);
    format_set_bold(bold);
    w->book_->money = workbook_add_format(w->book_->workbook);
    format_set_num_format(w->book_->money, "#,##0.00");
    w->book_->day = workbook_add_format(w->book_->workbook);
    format_set_num_format(w->book_->day, "yyyy-mm-dd");
    w->book_->utc = workbook_add_format(w->book_->workbook);
    format_set_num_format(w->book_->utc, "yyyy-mm-dd hh:mm:ss \"UTC\"");
    w->book_->local = workbook_add_format(w->book_->workbook);
    format_set_num_format(w->book_->local, "yyyy-mm-dd hh:mm:ss");
    w->book_->decimal = workbook_add_format(w->book_->workbook);
    format_set_num_format(w->book_->decimal, "0.0#####");
    // Column c gets its width and its bold header text in row 0; data rows come after it.
    for (lxw_col_t c = 0; c < columns.size(); ++c) {
      worksheet_set_column(w->book_->sheet, c, c, columns[c].width, nullptr);
      worksheet_write_string(w->book_->sheet, 0, c, columns[c].header.c_str(), bold);
    }
    // add_row writes at most this many cells of a row.
    w->columns_ = columns.size();
    return w;
  } catch (const std::exception& e) {
    return make_error("internal", e.what());
  }
}

// For "银行存款" (three bytes a character) and max_bytes 7: byte 7 is a continuation byte, so cut
// falls back to 6, a lead byte, leaving "银行". Each '&' is then doubled so it prints literally;
// that happens after the cut, so the result can be longer than max_bytes.
std::string header_footer_text(std::string_view text, std::size_t max_bytes) {
  if (text.size() > max_bytes) {
    std::size_t cut = max_bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a UTF-8 sequence
    text = text.substr(0, cut);
  }
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

Result<void> SheetWriter::set_page_setup(const PageSetup& setup) noexcept {
  if (!book_) return make_error("internal", "sheet already finished");
  constexpr std::uint8_t kA4 = 9;
  lxw_worksheet* sheet = book_->sheet;
  // Both texts are checked before anything is set, so a refused setup leaves the sheet untouched.
  for (const auto* text : {&setup.header, &setup.footer})
    if (text->size() > LXW_HEADER_FOOTER_MAX) return make_error("invalid", "a page header or footer is too long");
  worksheet_set_paper(sheet, kA4);
  worksheet_set_landscape(sheet);
  worksheet_fit_to_pages(sheet, 1, 0);
  // repeat_rows = 1 repeats only row 0, the header row create wrote.
  if (setup.repeat_rows > 0)
    if (const lxw_error e = worksheet_repeat_rows(sheet, 0, static_cast<lxw_row_t>(setup.repeat_rows - 1)); e != LXW_NO_ERROR)
      return make_error("io", std::string("cannot set the printed header rows: ") + lxw_strerror(e));
  if (!setup.header.empty())
    if (const lxw_error e = worksheet_set_header(sheet, setup.header.c_str()); e != LXW_NO_ERROR)
      return make_error("invalid", std::string("cannot set the page header: ") + lxw_strerror(e));
  if (!setup.footer.empty())
    if (const lxw_error e = worksheet_set_footer(sheet, setup.footer.c_str()); e != LXW_NO_ERROR)
      return make_error("invalid", std::string("cannot set the page footer: ") + lxw_strerror(e));
  return {};
}

// The workbook is closed and freed before unlinking; after finish path_ is empty and the file is
// the caller's.
SheetWriter::~SheetWriter() {
  book_.reset();
  if (!path_.empty()) ::unlink(path_.c_str());
}

Result<void> SheetWriter::add_row(const std::vector<Cell>& cells) noexcept {
  if (!book_) return make_error("internal", "sheet already finished");
  // Checked before writing, so the row at kMaxDataRows itself is still written and only the next
  // one is refused.
  if (next_row_ > kMaxDataRows) return make_error("too_large", "sheet is full");
  lxw_worksheet* sheet = book_->sheet;
  const auto row = static_cast<lxw_row_t>(next_row_);
  // Cells past the column count are ignored; missing cells, and any alternative not handled below,
  // leave the cell blank.
  for (lxw_col_t c = 0; c < cells.size() && c < columns_; ++c) {
    lxw_error written = LXW_NO_ERROR;
    if (auto* text = std::get_if<std::string>(&cells[c])) written = worksheet_write_string(sheet, row, c, text->c_str(), nullptr);
    else if (auto* whole = std::get_if<std::int64_t>(&cells[c]))
      written = worksheet_write_number(sheet, row, c, static_cast<double>(*whole), nullptr);
    else if (auto* money = std::get_if<Money>(&cells[c]))
      // Cents / 100 is the nearest double to the amount, which is what a sheet cell can hold.
      written = worksheet_write_number(sheet, row, c, static_cast<double>(money->cents) / 100.0, book_->money);
    else if (auto* day = std::get_if<Date>(&cells[c]))
      written = worksheet_write_number(sheet, row, c, excel_serial(days_since_epoch(*day) * 86400), book_->day);
    else if (auto* at = std::get_if<UtcTime>(&cells[c])) {
      // Floors like local_wall_seconds, so -1 ms is -1 s.
      const std::int64_t seconds = at->ms >= 0 ? at->ms / 1000 : (at->ms - 999) / 1000;
      written = worksheet_write_number(sheet, row, c, excel_serial(seconds), book_->utc);
    } else if (auto* at = std::get_if<LocalTime>(&cells[c])) {
      written = worksheet_write_number(sheet, row, c, excel_serial(local_wall_seconds(at->ms)), book_->local);
    } else if (auto* number = std::get_if<Decimal>(&cells[c])) {
      double scale = 1;
      // For decimals = 2 the scale is 100, so scaled 12345 is written as 123.45.
      for (int d = 0; d < number->decimals; ++d) scale *= 10;
      // A division by an exact power of ten gives the nearest double to the decimal, which is what
      // the sheet shows back.
      written = worksheet_write_number(sheet, row, c, static_cast<double>(number->scaled) / scale, book_->decimal);
    }
    if (written != LXW_NO_ERROR) return make_error("io", std::string("cannot write the export: ") + lxw_strerror(written));
  }
  // Advanced only after every cell wrote, so a failed row is written again at the same index on
  // the next call.
  ++next_row_;
  return {};
}

Result<std::filesystem::path> SheetWriter::finish() noexcept {
  if (!book_) return make_error("internal", "sheet already finished");
  const lxw_error closed = workbook_close(book_->workbook);
  // Cleared so that ~Book does not close the workbook a second time.
  book_->workbook = nullptr;
  book_.reset();
  if (closed != LXW_NO_ERROR) return make_error("io", std::string("cannot write the export workbook: ") + lxw_strerror(closed));
  auto out = path_;
  // Emptied so the destructor leaves the finished file in place, even when closing failed above.
  path_.clear();
  return out;
}

}  // namespace tovrel::xlsx

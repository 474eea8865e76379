/*
 * Writes downloads row by row, either as CSV into a temporary file or as a workbook through
 * xlsx::SheetWriter, behind the one DownloadFile interface. create chooses the format and writes
 * the headers. For CSV they are the first row, and for a workbook they become columns 16 wide.
 * Callers then call add_row for each row and finally finish, which returns the file's path. A
 * CsvFile removes its file when it is destroyed unless finish closed it successfully. An XlsxFile
 * turns each cell's text into a typed cell by its column's kind.
 */
#include "migration/download_file.h"

#include <cctype>
#include <charconv>
#include <fstream>

#include "auth/crypto.h"
#include "date.h"
#include "migration/source_time.h"
#include "money.h"
#include "xlsx/sheet_writer.h"

namespace tovrel::migration {

namespace {

bool is_formula_start(char c) { return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r'; }

// Accepts an optional sign, then digits with at most one dot, and needs at least one digit.
// "-12.30" and "+.5" pass, while "-", "1.2.3" and "1e5" fail.
bool plain_number(std::string_view s) {
  std::size_t i = (s.starts_with('-') || s.starts_with('+')) ? 1 : 0;
  bool digits = false, dot = false;
  for (; i < s.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(s[i]))) digits = true;
    else if (s[i] == '.' && !dot) dot = true;
    else return false;
  }
  return digits;
}

class CsvFile final : public DownloadFile {
 public:
  // out_ is declared after path_, so path_ is set before the stream opens it. Binary mode writes
  // "\r\n" exactly as given.
  explicit CsvFile(std::filesystem::path path) : path_(std::move(path)), out_(path_, std::ios::binary) {
    format_ = DownloadFormat::csv;
    // The BOM makes spreadsheet programs read the file as UTF-8 rather than the system's code page.
    out_ << "\xEF\xBB\xBF";
  }
  // When finish never succeeded, the partial file is closed and removed. Removal errors are
  // ignored because a destructor cannot report them.
  ~CsvFile() override {
    if (!handed_over_) {
      out_.close();
      std::error_code ignored;
      std::filesystem::remove(path_, ignored);
    }
  }
  bool open() const { return static_cast<bool>(out_); }
  Result<void> add_row(const std::vector<std::string>& cells) noexcept override {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i) line += ',';
      line += csv_cell(cells[i]);
    }
    line += "\r\n";
    out_ << line;
    if (!out_) return make_error("io", "cannot write the csv file");
    return {};
  }
  Result<std::filesystem::path> finish() noexcept override {
    out_.close();
    // A failed close leaves handed_over_ false, so the destructor still removes the file.
    if (!out_) return make_error("io", "cannot close the csv file");
    handed_over_ = true;
    return path_;
  }

 private:
  std::filesystem::path path_;
  std::ofstream out_;
  bool handed_over_ = false;
};

xlsx::Cell typed_cell(const std::string& text, ColumnKind kind) {
  // An empty text is an empty cell whatever the column's kind.
  if (text.empty()) return {};
  switch (kind) {
    case ColumnKind::text: break;
    case ColumnKind::money:
      if (auto m = Money::parse(text)) return *m;
      break;
    case ColumnKind::integer: {
      std::int64_t n = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
      // The whole text must be the number: "12" becomes 12, while "12a" and "12 " stay text.
      if (ec == std::errc() && end == text.data() + text.size()) return n;
      break;
    }
    case ColumnKind::day:
      if (auto d = Date::parse(text)) return *d;
      break;
    case ColumnKind::time: {
      // Instants are kept as "…Z" in UTC; a report's own text without a zone stays as written.
      if (!text.ends_with('Z')) {
        if (auto d = Date::parse(text)) return *d;
        break;
      }
      // If the UTC zone cannot be loaded, or the time does not parse, the cell stays text.
      auto utc = SourceZone::load("UTC");
      if (!utc) break;
      if (auto ms = parse_source_time(text, *utc)) return xlsx::UtcTime{*ms};
      break;
    }
  }
  return text;
}

class XlsxFile final : public DownloadFile {
 public:
  XlsxFile(std::unique_ptr<xlsx::SheetWriter> writer, std::vector<ColumnKind> kinds)
      : writer_(std::move(writer)), kinds_(std::move(kinds)) {
    format_ = DownloadFormat::xlsx;
  }
  Result<void> add_row(const std::vector<std::string>& cells) noexcept override {
    std::vector<xlsx::Cell> row;
    row.reserve(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i)
      row.push_back(typed_cell(cells[i], i < kinds_.size() ? kinds_[i] : ColumnKind::text));
    return writer_->add_row(row);
  }
  Result<std::filesystem::path> finish() noexcept override { return writer_->finish(); }

 private:
  std::unique_ptr<xlsx::SheetWriter> writer_;
  std::vector<ColumnKind> kinds_;
};

}  // namespace

std::string csv_cell(std::string_view text) {
  std::string cell(text);
  std::size_t lead = 0;
  while (lead < cell.size() && cell[lead] == '\'') ++lead;
  // With no apostrophe, any formula start is marked unless the whole cell is a plain number:
  // "=SUM(A1)" becomes "'=SUM(A1)", while "-12.30" is unchanged.
  if (lead < cell.size() && is_formula_start(cell[lead]) && (lead > 0 || !plain_number(cell))) cell.insert(cell.begin(), '\'');
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  // Wraps the cell in quotes and doubles each quote inside: a"b,c becomes "a""b,c".
  std::string quoted = "\"";
  for (char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string_view DownloadFile::content_type() const {
  return format_ == DownloadFormat::csv ? std::string_view("text/csv; charset=utf-8") : xlsx::kContentType;
}

Result<std::unique_ptr<DownloadFile>> DownloadFile::create(DownloadFormat format, std::string_view sheet_name,
                                                           const std::vector<std::string>& headers,
                                                           std::vector<ColumnKind> kinds) noexcept {
  try {
    std::unique_ptr<DownloadFile> file;
    if (format == DownloadFormat::csv) {
      // Each CSV gets a random name in the system temp directory, so concurrent downloads do not
      // share a file.
      auto path = std::filesystem::temp_directory_path() / ("tovrel-migration-" + auth::random_hex(8) + ".csv");
      auto csv = std::make_unique<CsvFile>(path);
      if (!csv->open()) return make_error("io", "cannot create the csv file");
      file = std::move(csv);
      // The header row goes through add_row, so header text gets the same csv_cell escaping as
      // data.
      if (auto r = file->add_row(headers); !r) return r.error();
    } else {
      std::vector<xlsx::Column> columns;
      for (const auto& h : headers) columns.push_back({h, 16});
      auto writer = xlsx::SheetWriter::create(sheet_name, std::move(columns));
      if (!writer) return writer.error();
      return std::unique_ptr<DownloadFile>(std::make_unique<XlsxFile>(std::move(*writer), std::move(kinds)));
    }
    return file;
  } catch (const std::exception& e) {
    return make_error("io", e.what());
  }
}

}  // namespace tovrel::migration

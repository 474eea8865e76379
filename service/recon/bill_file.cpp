/*
 * Turns an uploaded bill into a Bill in two steps. First, read_grid reads .csv, .xlsx or legacy
 * .xls bytes into rows of cell text, each with its line number in the file. Then read_bill reads
 * the grid: the first non-blank row names the header fields and the row below holds their values.
 * After that, a row holding only a known section name opens a section, and the next non-blank
 * row's column names are matched by normalized name to the fields of the static section table.
 * Each record row becomes a BillLine, or a BadRow with every problem found, and times are read as
 * UTC+8 wall time and turned into milliseconds since 1970.
 */
#include "recon/bill_file.h"

#include <freexl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "date.h"
#include "errors.h"
#include "i18n.h"
#include "migration/tabular_file.h"

namespace tovrel::recon {

namespace {

// kMaxRows bounds the records; readers are allowed 64 more rows for the header block and section
// lines.
constexpr std::size_t kMaxRows = 50'000;
constexpr std::size_t kMaxColumns = 64;

// When b is npos the text is all blanks. Otherwise e is found too, so the substring is valid.
std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b, e - b + 1));
}

// An empty row counts as blank too, since all_of over nothing is true.
bool blank(const std::vector<std::string>& row) {
  return std::all_of(row.begin(), row.end(), [](const std::string& c) { return trim(c).empty(); });
}

// A bill's sections are wider than its header block, so its rows are read as they are, with no
// line taken for column names.
Result<Grid> grid_of(Result<migration::Grid> read) {
  // A reader's error is passed on as it is; only an empty result is turned into the empty-file
  // error.
  if (!read) return read.error();
  if (read->rows.empty()) return invalid(tr("文件是空的", "The file is empty"));
  Grid grid;
  grid.rows = std::move(read->rows);
  grid.line_numbers = std::move(read->row_numbers);
  return grid;
}

migration::ReadLimits bill_limits() {
  migration::ReadLimits limits;
  limits.max_rows = kMaxRows + 64;  // the header block and section lines besides the records
  limits.max_columns = kMaxColumns;
  return limits;
}

// The bytes are first decoded to text, then split into delimited rows within the same limits as
// the other formats.
Result<Grid> read_csv(std::string_view bytes) {
  auto text = migration::decode_text(bytes);
  if (!text) return text.error();
  return grid_of(migration::read_delimited_rows(*text, bill_limits()));
}

// Date cells come as "2026-09-03" or "2026-09-03 10:21:33" and numbers at their shortest decimal,
// so a bill saved from any spreadsheet program reads as its .csv does.
Result<Grid> read_xlsx(std::string_view bytes) { return grid_of(migration::read_xlsx_rows(bytes, bill_limits())); }

// A number cell of a legacy workbook in its shortest spelling that reads back the same, which is
// the decimal its author typed (amounts are then parsed exactly from that text).
std::string number_text(double v) {
  // Fixed notation only: an exponent ("6.3e+02") is not an amount the money reader takes.
  char buf[400];
  // Tries 0 to 15 decimals and keeps the first text that parses back to the same double. For
  // example, 630.5 fails at "%.0f" ("630") and stops at "630.5". With no exact match, the
  // 15-decimal text is kept. 400 bytes hold even the largest double in fixed notation (309 digits
  // plus decimals).
  for (int decimals = 0; decimals <= 15; ++decimals) {
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

// mkstemp fills in the XXXXXX of path in place and creates the file. The Remove guard unlinks it
// on every return. The write loop repeats until every byte is written, since write may take only
// part of them.
Result<Grid> read_xls(std::string_view bytes) {
  // The legacy reader opens files by path only: the upload goes to a private temporary file.
  std::string path = (std::filesystem::temp_directory_path() / "tovrel-bill-XXXXXX").string();
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return make_error("internal", "cannot create a temporary file");
  struct Remove {
    const std::string& p;
    ~Remove() { ::unlink(p.c_str()); }
  } remove{path};
  for (std::size_t done = 0; done < bytes.size();) {
    const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) { ::close(fd); return make_error("internal", "cannot write a temporary file"); }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  const void* handle = nullptr;
  const Error unreadable = invalid(tr("无法读取 .xls 文件", "The .xls file cannot be read"));
  // A failed open may still have set a handle, which is closed before returning.
  if (freexl_open(path.c_str(), &handle) != FREEXL_OK) {
    if (handle) freexl_close(handle);
    return unreadable;
  }
  // Close is declared after Remove, so the workbook is closed before the file is unlinked.
  struct Close {
    const void* h;
    ~Close() { freexl_close(h); }
  } close{handle};
  unsigned int rows = 0;
  unsigned short columns = 0;
  // Only the first worksheet is read.
  if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK || freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
    return unreadable;
  // Too many rows refuses the file; extra columns beyond kMaxColumns are silently cut off.
  if (rows > kMaxRows + 64) return invalid(tr("文件行数过多", "The file has too many rows"));
  columns = std::min<unsigned short>(columns, kMaxColumns);
  Grid grid;
  for (unsigned int r = 0; r < rows; ++r) {
    std::vector<std::string> row(columns);
    for (unsigned short c = 0; c < columns; ++c) {
      FreeXL_CellValue cell;
      if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK) return unreadable;
      // Integers and doubles get text here; the reader's text kinds, dates and times included,
      // come as its own text. Any other cell type stays "".
      switch (cell.type) {
        case FREEXL_CELL_INT: row[c] = std::to_string(cell.value.int_value); break;
        case FREEXL_CELL_DOUBLE: row[c] = number_text(cell.value.double_value); break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME: row[c] = cell.value.text_value ? cell.value.text_value : ""; break;
        default: break;
      }
    }
    // Blank rows are dropped, but line_numbers keeps r + 1, so a bad row is still reported at its
    // row in the sheet.
    if (blank(row)) continue;
    grid.rows.push_back(std::move(row));
    grid.line_numbers.push_back(r + 1);
  }
  if (grid.rows.empty()) return invalid(tr("文件是空的", "The file is empty"));
  return grid;
}

// Column names compared without blanks and without a unit suffix "(元)".
std::string name_key(std::string_view text) {
  // Trims first, then cuts one "(元)" suffix in ASCII or full-width brackets, then removes inner
  // spaces and tabs. For example, " 支付金额 (元)" becomes "支付金额".
  std::string s = trim(text);
  for (std::string_view unit : {"(元)", "（元）"})
    if (s.size() >= unit.size() && s.compare(s.size() - unit.size(), unit.size(), unit) == 0) s.resize(s.size() - unit.size());
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; }), s.end());
  return s;
}

// One section as the file names it. The kind stamped on its lines, and columns as internal field
// key, column name, and whether a missing column refuses the whole bill.
struct Section {
  LineKind kind;
  std::string_view name;
  // field, column name, required
  std::vector<std::tuple<std::string_view, std::string_view, bool>> columns;
};

// Built once; read_bill dispatches on the field keys, so a new key needs a matching branch there.
const std::array<Section, 4>& sections() {
  static const std::array<Section, 4> all = {{
      {LineKind::order, "订单明细",
       {{"orderid", "订单号", true}, {"name", "订单名称", false}, {"time", "订单支付时间", true}, {"amount", "支付金额", true},
        {"confirm_amount", "确认收货金额", false}, {"confirm_time", "确认收货时间", false}, {"pay_type", "账期类型", false},
        {"return_type", "是否有退款", false}, {"return_amount", "退款金额", false}}},
      {LineKind::pay, "还款记录",
       {{"time", "还款时间", true}, {"method", "还款方式", false}, {"pay_type", "还款类型", false}, {"amount", "还款金额", true}}},
      {LineKind::returnorder, "退款记录",
       {{"orderid", "订单号", true}, {"name", "订单名称", false}, {"amount", "订单支付金额", false}, {"time", "退款时间", true},
        {"return_amount", "退款金额", true}, {"return_type", "退款类型", false}, {"return_to", "退款资金去向", false}}},
      {LineKind::returnpay, "充退记录",
       {{"time", "充退时间", true}, {"amount", "充退金额", true}, {"return_type", "充退去向", false}, {"number", "充退支付宝流水号", false}}},
  }};
  return all;
}

// A row opens a section only if every cell after the first is blank and the first cell's key
// equals a section name. The pointer returned refers to the static table.
const Section* section_named(const std::vector<std::string>& row) {
  if (row.empty()) return nullptr;
  for (std::size_t c = 1; c < row.size(); ++c)
    if (!trim(row[c]).empty()) return nullptr;
  const std::string name = name_key(row[0]);
  for (const auto& s : sections())
    if (name == s.name) return &s;
  return nullptr;
}

// Formats the parts zero-padded and keeps the text only if Date::parse accepts it. So 2026, 9, 3
// gives "2026-09-03" and 2026, 2, 30 gives nothing.
std::optional<std::string> two_digit_date(int y, int m, int d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return Date::parse(buf) ? std::optional<std::string>(buf) : std::nullopt;
}

// Reads "Y-M-D[ h:m[:s]]" with "-" or "/" between the parts of the day.
bool split_time(std::string_view text, int& y, int& mo, int& d, int& h, int& mi, int& s) {
  // Replacing "/" and "T" lets "2026/9/3 10:21" and "2026-09-03T10:21:33" take the same pattern.
  std::string t = trim(text);
  std::replace(t.begin(), t.end(), '/', '-');
  std::replace(t.begin(), t.end(), 'T', ' ');
  h = mi = s = 0;
  char tail = 0;
  // %c catches anything after the seconds, making n 7, and that is refused. So is n 4, an hour
  // with no minutes.
  int n = std::sscanf(t.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail);
  if (n == 3 || n == 5 || n == 6) {
    // With three fields, any text after the day other than digits and dashes is refused, such as
    // "2026-09-03x". Day ranges are checked later by two_digit_date.
    if (n == 3 && t.find_first_not_of("0123456789-") != std::string::npos) return false;
    return h >= 0 && h < 24 && mi >= 0 && mi < 60 && s >= 0 && s < 60;
  }
  return false;
}

}  // namespace

// The return after the switch covers values outside the enum.
std::string_view kind_key(LineKind kind) {
  switch (kind) {
    case LineKind::order: return "order";
    case LineKind::pay: return "pay";
    case LineKind::returnorder: return "returnorder";
    case LineKind::returnpay: return "returnpay";
  }
  return "order";
}

// The time of day is checked for form but dropped.
std::optional<std::string> day_text(std::string_view text) {
  int y, mo, d, h, mi, s;
  if (!split_time(text, y, mo, d, h, mi, s)) return std::nullopt;
  return two_digit_date(y, mo, d);
}

// Subtracts the 8 hours of UTC+8. "1970-01-01 08:00:00" gives 0.
std::optional<std::int64_t> china_ms(std::string_view text) {
  int y, mo, d, h, mi, s;
  if (!split_time(text, y, mo, d, h, mi, s)) return std::nullopt;
  auto day = two_digit_date(y, mo, d);
  if (!day) return std::nullopt;
  const std::int64_t seconds = days_since_epoch(*Date::parse(*day)) * 86400 + h * 3600 + mi * 60 + s - 8 * 3600;
  return seconds * 1000;
}

std::string china_text(std::int64_t ms) {
  const std::int64_t seconds = ms / 1000 + 8 * 3600;
  // Division rounded down for instants before 1970: −1 s gives day −1 and 86'399 s into it,
  // 23:59:59.
  const std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const std::int64_t in_day = seconds - days * 86400;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s %02d:%02d:%02d", date_at_days(days).to_string().c_str(), static_cast<int>(in_day / 3600),
                static_cast<int>(in_day / 60 % 60), static_cast<int>(in_day % 60));
  return buf;
}

// The extension is compared case-insensitively; any other extension is refused.
Result<Grid> read_grid(std::string_view file_name, std::string_view bytes) {
  std::string lower(file_name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto ends = [&](std::string_view ext) { return lower.size() >= ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0; };
  if (ends(".csv")) return read_csv(bytes);
  if (ends(".xlsx")) return read_xlsx(bytes);
  if (ends(".xls")) return read_xls(bytes);
  return invalid(tr("请选择 .xlsx、.xls 或 .csv 文件", "Choose an .xlsx, .xls or .csv file"));
}

Result<Bill> read_bill(const Grid& grid) {
  const auto& rows = grid.rows;
  std::size_t i = 0;
  while (i < rows.size() && blank(rows[i])) ++i;
  // A header needs a names row and a values row, and neither may be a section line.
  if (i + 1 >= rows.size() || section_named(rows[i]) || section_named(rows[i + 1]))
    return invalid(tr("文件开头须是账单信息（账单日、买家账号等）及其取值", "The file must open with the bill's header names and values"));
  std::map<std::string, std::string> head;
  for (std::size_t c = 0; c < rows[i].size(); ++c)
    if (auto key = name_key(rows[i][c]); !key.empty()) head[key] = c < rows[i + 1].size() ? trim(rows[i + 1][c]) : "";
  auto value = [&](std::string_view key) { auto it = head.find(std::string(key)); return it == head.end() ? std::string() : it->second; };

  Bill bill;
  auto post = day_text(value("账单日"));
  if (!post) return invalid(tr("账单日缺失或无法识别", "The billing date is missing or not a date"));
  bill.header.post_date = *post;
  bill.header.account = value("买家账号");
  // The account must be 1 to 100 bytes.
  if (bill.header.account.empty() || bill.header.account.size() > 100)
    return invalid(tr("买家账号缺失或过长", "The buyer account is missing or too long"));
  auto amount = Money::parse(value("入账金额"));
  if (!amount) return invalid(tr("入账金额无法识别", "The credited amount is not an amount"));
  bill.header.amount = *amount;
  const std::string count = value("订单笔数");
  // Digits only and at most 9 of them, so stoll cannot overflow.
  if (count.empty() || count.size() > 9 || !std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return invalid(tr("订单笔数须是整数", "The order count must be a whole number"));
  bill.header.quantity = std::stoll(count);
  // The repayment date and export time may be absent, but one that is present and unreadable
  // refuses the bill.
  if (auto pay = value("还款日"); !pay.empty()) {
    auto day = day_text(pay);
    if (!day) return invalid(tr("还款日无法识别", "The repayment date is not a date"));
    bill.header.pay_date = *day;
  }
  if (auto load = value("导出时间"); !load.empty()) {
    bill.header.load_ms = china_ms(load);
    if (!bill.header.load_ms) return invalid(tr("导出时间无法识别", "The export time is not a time"));
  }

  const Section* section = nullptr;
  std::map<std::string_view, std::size_t> where;  // field → column of the current section
  bool any_section = false;
  // Records start after the two header rows.
  for (i += 2; i < rows.size(); ++i) {
    const auto& row = rows[i];
    if (blank(row)) continue;
    if (const Section* next = section_named(row)) {
      section = next;
      any_section = true;
      where.clear();
      // the line of column names follows
      while (++i < rows.size() && blank(rows[i])) {}
      // A section name on the last line ends reading, with that section counted but holding no
      // records.
      if (i >= rows.size()) break;
      std::map<std::string, std::size_t> columns;
      // emplace keeps the first of two columns with the same name.
      for (std::size_t c = 0; c < rows[i].size(); ++c) columns.emplace(name_key(rows[i][c]), c);
      for (const auto& [field, name, required] : section->columns) {
        auto it = columns.find(std::string(name));
        if (it != columns.end()) where[field] = it->second;
        else if (required)
          return invalid(tr(std::string(section->name) + "缺少列：" + std::string(name),
                            std::string(section->name) + " has no column " + std::string(name)));
      }
      // The loop's ++i steps past the column-name row.
      continue;
    }
    if (!section) {
      // Rows before the first section are kept aside with an empty section name.
      bill.bad_rows.push_back({grid.line_numbers[i], "", tr("不在任何区段内", "Not inside any section"), row});
      continue;
    }
    auto cell = [&](std::string_view field) -> std::string {
      auto it = where.find(field);
      // A missing column or a short row reads as empty.
      return it == where.end() || it->second >= row.size() ? std::string() : trim(row[it->second]);
    };
    std::vector<std::string> problems;
    BillLine line;
    line.kind = section->kind;
    // An empty cell is a problem only when required. Text that does not parse is always a problem.
    auto money = [&](std::string_view field, std::string_view label, bool required) -> std::optional<Money> {
      const std::string text = cell(field);
      if (text.empty()) {
        if (required) problems.push_back(tr(std::string(label) + "为空", std::string(label) + " is empty"));
        return std::nullopt;
      }
      auto m = Money::parse(text);
      if (!m) problems.push_back(tr(std::string(label) + "不是金额：" + text, std::string(label) + " is not an amount: " + text));
      return m ? std::optional<Money>(*m) : std::nullopt;
    };
    auto time = [&](std::string_view field, std::string_view label, bool required) -> std::optional<std::int64_t> {
      const std::string text = cell(field);
      if (text.empty()) {
        if (required) problems.push_back(tr(std::string(label) + "为空", std::string(label) + " is empty"));
        return std::nullopt;
      }
      auto ms = china_ms(text);
      if (!ms) problems.push_back(tr(std::string(label) + "不是时间：" + text, std::string(label) + " is not a time: " + text));
      return ms;
    };
    // The listed money and time fields take the readers above; any other field is text, refused
    // when over 200 bytes or when required and empty.
    for (const auto& [field, name, required] : section->columns) {
      if (field == "amount") line.amount = money(field, name, required);
      else if (field == "confirm_amount") line.confirm_amount = money(field, name, required);
      else if (field == "return_amount") line.return_amount = money(field, name, required);
      else if (field == "time") line.time_ms = time(field, name, required);
      else if (field == "confirm_time") line.confirm_ms = time(field, name, required);
      else {
        std::string text = cell(field);
        if (text.size() > 200) problems.push_back(tr(std::string(name) + "过长", std::string(name) + " is too long"));
        if (required && text.empty()) problems.push_back(tr(std::string(name) + "为空", std::string(name) + " is empty"));
        if (field == "orderid") line.order_id = text;
        else if (field == "name") line.name = text;
        else if (field == "pay_type") line.pay_type = text;
        else if (field == "return_type") line.return_type = text;
        else if (field == "return_to") line.return_to = text;
        else if (field == "number") line.number = text;
        else if (field == "method") line.method = text;
      }
    }
    // All problems of a row are joined into one reason, and the row is set aside whole rather than
    // kept in part.
    if (!problems.empty()) {
      std::string reason;
      for (const auto& p : problems) reason += (reason.empty() ? "" : tr("；", "; ")) + p;
      bill.bad_rows.push_back({grid.line_numbers[i], std::string(section->name), reason, row});
      continue;
    }
    bill.lines.push_back(std::move(line));
  }
  // Without any section the bill is refused, even if rows were set aside.
  if (!any_section)
    return invalid(tr("文件中没有订单明细、还款记录、退款记录或充退记录区段",
                      "The file has none of the sections 订单明细, 还款记录, 退款记录, 充退记录"));
  return bill;
}

}  // namespace tovrel::recon

#pragma once
// A 1688 credit bill as its export lays it out: a header block (billing date, buyer account,
// credited amount, order count, repayment date, export time) and up to four record sections, each
// opened by a line holding only its name and then a line of column names. Columns are found by
// name, never by position, so a file with reordered or extra columns reads the same. A record that
// cannot be read is kept aside with its reason; the readable ones stay.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "money.h"

namespace tovrel::recon {

enum class LineKind { order, pay, returnorder, returnpay };
std::string_view kind_key(LineKind kind);

// One record of any section; fields a section does not have stay empty.
struct BillLine {
  LineKind kind = LineKind::order;
  std::string order_id, name, pay_type, return_type, return_to, number, method;
  std::optional<std::int64_t> time_ms, confirm_ms;   // the 1688 wall time (China) as an instant
  std::optional<Money> amount, confirm_amount, return_amount;
};

struct BillHeader {
  std::string post_date;  // YYYY-MM-DD
  std::string account;
  Money amount;
  std::int64_t quantity = 0;
  std::string pay_date;   // YYYY-MM-DD, or "" when the bill has none
  std::optional<std::int64_t> load_ms;
};

struct BadRow {
  std::size_t line = 0;       // in the file, the first being 1
  std::string section;        // its name as the file writes it
  std::string reason;
  std::vector<std::string> cells;
};

struct Bill {
  BillHeader header;
  std::vector<BillLine> lines;
  std::vector<BadRow> bad_rows;
};

// The cells of a file as a grid, by the file name's extension (.csv, .xlsx, .xls).
struct Grid {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::size_t> line_numbers;
};
Result<Grid> read_grid(std::string_view file_name, std::string_view bytes);

// A whole bill: a header that cannot be read, or a file with no section, is refused as a whole.
Result<Bill> read_bill(const Grid& grid);

// "2026-09-03 10:21:33", "2026/9/3 10:21" or a bare day, read as China time (UTC+8, no daylight
// saving since 1991), in ms since 1970.
std::optional<std::int64_t> china_ms(std::string_view text);
std::string china_text(std::int64_t ms);  // "2026-09-03 10:21:33"
std::optional<std::string> day_text(std::string_view text);  // "2026/9/3" → "2026-09-03"

}  // namespace tovrel::recon

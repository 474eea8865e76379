#pragma once
// How the books read: plain functions over the posted totals per subject and period, with no
// database and no HTTP. The repository (ledger_books.h) loads the totals; these turn them into
// balances, so a test can feed them directly.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/setup/chart_of_accounts.h"
#include "common/result.h"
#include "money.h"

namespace tovrel::accounting {

// Debits and credits as they were posted, before any direction is applied.
struct Movement {
  Money debit, credit;
};

// A balance signed on the subject's own direction: debit subjects debit - credit, credit subjects
// credit - debit. A negative balance stays negative on the same side; nothing flips it.
Money signed_balance(int direction, Movement m);
// "借" or "贷" by the subject's direction, "" for a zero balance.
std::string direction_text(int direction, Money balance);

// A balance as a printed book or trial balance shows it: never negative, on the side it is really
// on. A liability overdrawn by 64.00 reads 64.00 借, not (64.00) 贷; a zero balance reads "平".
struct ShownBalance {
  Money amount;
  std::string side;  // "借", "贷" or "平"
  bool debit_side() const { return side == "借"; }
};
ShownBalance shown_balance(int direction, Money balance);

// One row of the engine's table: what a subject's postings added up to in one period.
struct PeriodTotal {
  std::int64_t subject_id = 0;
  std::size_t period = 0;  // index in the organisation's periods, in start-date order
  Movement movement;
  std::int64_t first_posted_ms = 0, last_posted_ms = 0;
};
// What a subject carried into the books from before their first period.
struct OpeningTotal {
  std::int64_t subject_id = 0;
  Movement movement;
};

// Every subject of a chart with the movements of its whole subtree per period: a parent holds the
// raw debits and credits of all its descendants, so its balance in its own direction converts each
// child to the parent's direction.
class BookGrid {
 public:
  // Refused (code invalid) when a sum does not fit; totals of subjects not in the chart are left out.
  static Result<BookGrid> build(std::span<const Subject> chart, std::size_t period_count,
                                std::span<const PeriodTotal> totals, std::span<const OpeningTotal> openings);

  const std::vector<Subject>& subjects() const { return subjects_; }  // by code
  std::size_t period_count() const { return periods_; }
  std::optional<std::size_t> index_of_code(std::string_view code) const;
  std::optional<std::size_t> index_of_id(std::int64_t id) const;

  const Movement& opening(std::size_t subject) const { return opening_[subject]; }
  const Movement& movement(std::size_t subject, std::size_t period) const { return cells_[subject * periods_ + period]; }
  std::int64_t first_posted_ms(std::size_t subject, std::size_t period) const { return first_[subject * periods_ + period]; }
  std::int64_t last_posted_ms(std::size_t subject, std::size_t period) const { return last_[subject * periods_ + period]; }

 private:
  std::vector<Subject> subjects_;
  std::size_t periods_ = 0;
  std::vector<Movement> opening_, cells_;
  std::vector<std::int64_t> first_, last_;
};

// A subject's figures over a range of periods, all signed on the subject's direction except the
// movements, which are the posted debit and credit sides.
struct SubjectBalance {
  Subject subject;
  Money opening;                  // at the start of the first period of the range
  Money debit, credit;            // posted within the range
  Money closing;                  // opening + the range's movement
  Money year_debit, year_credit;  // posted from the first period of the last period's year to its end
};

// Balances of every subject of the grid over periods [from, to]; year_start is the first period of
// the year that `to` belongs to. Refused (code invalid) when a sum does not fit.
Result<std::vector<SubjectBalance>> balances_over(const BookGrid& grid, std::size_t from, std::size_t to,
                                                  std::size_t year_start);

// A subject kept in a foreign currency, in that currency: what the original amounts of its posted
// lines moved in each period (indexes as in the grid). A line without one (a yuan-only exchange
// difference) moves nothing, so the figures are what the bank or platform holds.
struct OriginalMovements {
  std::string currency;
  int direction = 1;
  std::vector<Movement> periods;
};
// The same figures as SubjectBalance over periods [from, to], in the subject's currency. Refused
// (code invalid) when a sum does not fit.
struct OriginalBalance {
  std::string currency;
  Money opening, debit, credit, closing;
};
Result<OriginalBalance> original_balance(const OriginalMovements& m, std::size_t from, std::size_t to);

// One general-ledger row: a subject in one period.
struct LedgerRow {
  std::size_t subject = 0, period = 0;  // indexes into the grid and the periods
  Money opening, debit, credit, closing;
  std::int64_t first_posted_ms = 0, last_posted_ms = 0;  // 0 when nothing was posted in the period
};
// Rows for the chosen subjects (grid indexes) in every period, subject by subject in period order;
// a row with nothing to show (no balance carried in, no movement) is left out. Balances carry from
// each period into the next, across years.
Result<std::vector<LedgerRow>> general_ledger(const BookGrid& grid, std::span<const std::size_t> subjects);

// The rows of a three-column book (opening, month total and year-to-date) for one subject over
// periods [from, to]. An opening row starts the range and each new year inside it; each period then
// has its month total and its total from the first period of its year, whether or not that first
// period is in the range. Balances are signed on the subject's direction and hold the state after
// the row. year_start[p] is the index of the first period of p's year.
enum class BookRowKind { opening, entry, month_total, year_total };
struct BookFrameRow {
  BookRowKind kind = BookRowKind::opening;
  std::size_t period = 0;
  Money debit, credit, balance;
};
Result<std::vector<BookFrameRow>> book_frame(const BookGrid& grid, std::size_t subject, std::size_t from,
                                             std::size_t to, std::span<const std::size_t> year_start);

}  // namespace tovrel::accounting

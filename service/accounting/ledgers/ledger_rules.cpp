/*
 * Turns per-subject, per-period posted totals into the balances the books print. build sorts the
 * chart by code and lays out flat subject-by-period arrays. It then adds each total to its subject
 * and to every ancestor found through parent codes, so a parent's cell holds its whole subtree.
 * balances_over, general_ledger and book_frame read those cells and sign them on the subject's
 * direction through signed_balance. Each summing function wraps its sums in a MoneyOverflow catch
 * and returns an invalid error instead of partial figures, and original_balance does the same over
 * one subject's currency movements without a grid.
 */
#include "accounting/ledgers/ledger_rules.h"

#include <algorithm>
#include <map>

#include "i18n.h"

namespace tovrel::accounting {

namespace {
// The single refusal the grid builders and readers return when a Money sum throws MoneyOverflow.
Error overflow() {
  return make_error("invalid", tr("账簿金额合计超出可记录的范围", "A ledger total is larger than the books can hold"));
}
// Adds each side on its own; every caller runs these sums inside a MoneyOverflow catch.
Movement operator+(Movement a, const Movement& b) { return {a.debit + b.debit, a.credit + b.credit}; }
}  // namespace

// Example: debit 30.00 and credit 100.00 give 70.00 on a credit subject and -70.00 on a debit
// subject.
Money signed_balance(int direction, Movement m) {
  return direction == static_cast<int>(Direction::credit) ? m.credit - m.debit : m.debit - m.credit;
}

std::string direction_text(int direction, Money balance) {
  if (balance.cents == 0) return "";
  return direction == static_cast<int>(Direction::credit) ? "贷" : "借";
}

ShownBalance shown_balance(int direction, Money balance) {
  if (balance.cents == 0) return {Money{}, "平"};
  const bool credit_subject = direction == static_cast<int>(Direction::credit);
  // A positive balance sits on the subject's own side and a negative one on the other. A credit
  // subject at -64.00 has credit_subject true and a non-positive balance, so on_credit is false
  // and it shows 64.00 借.
  const bool on_credit = credit_subject == (balance.cents > 0);
  return {balance.cents > 0 ? balance : -balance, on_credit ? "贷" : "借"};
}

// Binary search, so it depends on subjects_ being sorted by code, which build does before its
// first lookup inside chain.
std::optional<std::size_t> BookGrid::index_of_code(std::string_view code) const {
  auto it = std::lower_bound(subjects_.begin(), subjects_.end(), code,
                             [](const Subject& s, std::string_view c) { return s.code < c; });
  if (it == subjects_.end() || it->code != code) return std::nullopt;
  return static_cast<std::size_t>(it - subjects_.begin());
}

// A linear scan, because subjects_ is ordered by code rather than id; the first subject in code
// order with that id wins.
std::optional<std::size_t> BookGrid::index_of_id(std::int64_t id) const {
  for (std::size_t i = 0; i < subjects_.size(); ++i)
    if (subjects_[i].id == id) return i;
  return std::nullopt;
}

Result<BookGrid> BookGrid::build(std::span<const Subject> chart, std::size_t period_count,
                                 std::span<const PeriodTotal> totals, std::span<const OpeningTotal> openings) {
  BookGrid g;
  g.subjects_.assign(chart.begin(), chart.end());
  // Must come before chain runs, since index_of_code searches the sorted vector.
  std::sort(g.subjects_.begin(), g.subjects_.end(), [](const Subject& a, const Subject& b) { return a.code < b.code; });
  g.periods_ = period_count;
  const std::size_t n = g.subjects_.size();
  g.opening_.assign(n, {});
  // Row-major cells: subject s in period p lives at s * period_count + p. With 3 periods, subject
  // 2 in period 1 is cell 7.
  g.cells_.assign(n * period_count, {});
  // 0 stands for nothing posted in that cell.
  g.first_.assign(n * period_count, 0);
  g.last_.assign(n * period_count, 0);

  std::map<std::int64_t, std::size_t> by_id;
  // If ids repeat, the later index overwrites the earlier one, so totals go to the last such
  // subject in code order.
  for (std::size_t i = 0; i < n; ++i) by_id[g.subjects_[i].id] = i;
  // The subject and each of its ancestors. The chart is at most five levels; the bound only stops a
  // damaged chart whose parent codes form a loop.
  auto chain = [&](std::size_t i) {
    std::vector<std::size_t> out{i};
    // At most 8 parent steps, so a chain holds at most nine subjects.
    for (int depth = 0; depth < 8; ++depth) {
      const auto& parent = g.subjects_[out.back()].parent_code;
      auto p = g.index_of_code(parent);
      // Stops at the root parent code "0", at a parent code not in the chart, or at a subject that
      // names itself.
      if (parent == "0" || !p || *p == out.back()) break;
      out.push_back(*p);
    }
    return out;
  };
  try {
    for (const auto& t : totals) {
      auto it = by_id.find(t.subject_id);
      // Totals for unknown subjects or for periods past period_count are dropped silently.
      if (it == by_id.end() || t.period >= period_count) continue;
      for (auto s : chain(it->second)) {
        const std::size_t cell = s * period_count + t.period;
        g.cells_[cell] = g.cells_[cell] + t.movement;
        // Keeps the earliest non-zero time; a total whose first_posted_ms is 0 never clears a time
        // already recorded.
        if (t.first_posted_ms && (!g.first_[cell] || t.first_posted_ms < g.first_[cell])) g.first_[cell] = t.first_posted_ms;
        g.last_[cell] = std::max(g.last_[cell], t.last_posted_ms);
      }
    }
    for (const auto& o : openings) {
      auto it = by_id.find(o.subject_id);
      if (it == by_id.end()) continue;
      // Openings have no period, so they only reach opening_ of the subject and its ancestors.
      for (auto s : chain(it->second)) g.opening_[s] = g.opening_[s] + o.movement;
    }
  } catch (const MoneyOverflow&) {
    // The partly filled grid is discarded.
    return overflow();
  }
  return g;
}

Result<std::vector<SubjectBalance>> balances_over(const BookGrid& grid, std::size_t from, std::size_t to,
                                                  std::size_t year_start) {
  std::vector<SubjectBalance> out;
  out.reserve(grid.subjects().size());
  try {
    for (std::size_t s = 0; s < grid.subjects().size(); ++s) {
      Movement before = grid.opening(s), within, year;
      // Periods after `to` are ignored. With from=3, to=5 and year_start=0, periods 0–2 join the
      // opening, 3–5 form the range, and 0–5 form the year.
      for (std::size_t p = 0; p <= to && p < grid.period_count(); ++p) {
        const Movement& m = grid.movement(s, p);
        if (p < from) before = before + m;
        else within = within + m;
        if (p >= year_start) year = year + m;
      }
      SubjectBalance b;
      b.subject = grid.subjects()[s];
      b.opening = signed_balance(b.subject.direction, before);
      b.debit = within.debit;
      b.credit = within.credit;
      // The closing balance is the signed opening plus the range's movement signed on the same
      // direction.
      b.closing = b.opening + signed_balance(b.subject.direction, within);
      b.year_debit = year.debit;
      b.year_credit = year.credit;
      out.push_back(std::move(b));
    }
  } catch (const MoneyOverflow&) {
    return overflow();
  }
  return out;
}

Result<std::vector<LedgerRow>> general_ledger(const BookGrid& grid, std::span<const std::size_t> subjects) {
  std::vector<LedgerRow> rows;
  try {
    for (auto s : subjects) {
      const int direction = grid.subjects()[s].direction;
      // The balance starts from the subject's opening and runs through every period, so years are
      // never reset here.
      Money balance = signed_balance(direction, grid.opening(s));
      for (std::size_t p = 0; p < grid.period_count(); ++p) {
        const Movement& m = grid.movement(s, p);
        LedgerRow r{s, p, balance, m.debit, m.credit, balance + signed_balance(direction, m),
                    grid.first_posted_ms(s, p), grid.last_posted_ms(s, p)};
        // The carry happens before the skip; a skipped row has a zero opening and zero movement,
        // so its zero closing is what carries on.
        balance = r.closing;
        // Nothing carried in and nothing posted: a row of zeros tells the reader nothing.
        if (r.opening.cents == 0 && r.debit.cents == 0 && r.credit.cents == 0) continue;
        rows.push_back(r);
      }
    }
  } catch (const MoneyOverflow&) {
    return overflow();
  }
  return rows;
}

Result<std::vector<BookFrameRow>> book_frame(const BookGrid& grid, std::size_t subject, std::size_t from,
                                             std::size_t to, std::span<const std::size_t> year_start) {
  std::vector<BookFrameRow> rows;
  // An out-of-range subject or period, or a short year_start, gives an empty list rather than an
  // error.
  if (subject >= grid.subjects().size() || to >= grid.period_count() || from > to || year_start.size() < grid.period_count())
    return rows;
  const int direction = grid.subjects()[subject].direction;
  try {
    Money balance = signed_balance(direction, grid.opening(subject));
    // Brings the balance up to the start of `from`.
    for (std::size_t p = 0; p < from; ++p) balance += signed_balance(direction, grid.movement(subject, p));
    Movement year;
    // Seeds the year-to-date with the periods of from's year that lie before the range.
    for (std::size_t p = year_start[from]; p < from; ++p) year = year + grid.movement(subject, p);
    for (std::size_t p = from; p <= to; ++p) {
      // Example: year_start {0,0,0,3,3}, from=2, to=4. Period 2 gets an opening row and a year
      // total over periods 0–2, period 3 gets a new opening row and the year restarts, and period
      // 4's year total covers periods 3–4.
      if (p == from || year_start[p] == p) rows.push_back({BookRowKind::opening, p, {}, {}, balance});
      if (year_start[p] == p) year = {};
      const Movement& m = grid.movement(subject, p);
      year = year + m;
      balance += signed_balance(direction, m);
      rows.push_back({BookRowKind::month_total, p, m.debit, m.credit, balance});
      // The month and year rows of a period carry the same closing balance.
      rows.push_back({BookRowKind::year_total, p, year.debit, year.credit, balance});
    }
  } catch (const MoneyOverflow&) {
    return overflow();
  }
  return rows;
}

Result<OriginalBalance> original_balance(const OriginalMovements& m, std::size_t from, std::size_t to) {
  OriginalBalance out{m.currency, {}, {}, {}, {}};
  try {
    Movement before, within;
    for (std::size_t p = 0; p < m.periods.size() && p <= to; ++p) {
      // Picks the bucket by period: before the range or inside it.
      Movement& into = p < from ? before : within;
      into.debit += m.periods[p].debit;
      into.credit += m.periods[p].credit;
    }
    out.opening = signed_balance(m.direction, before);
    out.debit = within.debit;
    out.credit = within.credit;
    out.closing = out.opening + signed_balance(m.direction, within);
  } catch (const MoneyOverflow&) {
    // Uses its own message so an original-currency overflow is told apart from a ledger total.
    return make_error("invalid", tr("原币余额合计超出可记录的范围", "An original-currency total is larger than the books can hold"));
  }
  return out;
}

}  // namespace tovrel::accounting

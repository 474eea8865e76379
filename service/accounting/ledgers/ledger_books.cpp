/*
 * Keeps the posted ledger and reads it back. Posting copies each posted entry into ledger_lines
 * and adds it to the per-subject, per-period rows of ledger_period_totals. load_books folds those
 * totals and the opening balances into a grid for balances and books. Detail pages come by one of
 * two paths. With only a subject and at most a period chosen, counts and starting balances come
 * from the period totals and period_lines reads just the lines shown. Otherwise a window query
 * over voucher_entries runs. detail_book places entry lines between the frame rows, and
 * add_originals fills in the figures in the original currency.
 */
#include "accounting/ledgers/ledger_books.h"

#include <limits>
#include <map>

#include "accounting/setup/period_repository.h"
#include "accounting/setup/subject_repository.h"
#include "accounting/vouchers/entry_repository.h"
#include "accounting/vouchers/voucher_rules.h"
#include "db/sql_text.h"
#include "i18n.h"

namespace tovrel::accounting {

// The local day as [its midnight, the next day's midnight) in milliseconds, end excluded.
DaySpan local_day_span(Date d) { return {local_midnight_ms(d), local_midnight_ms(add_days(d, 1))}; }

// Copies one posted voucher into the ledger tables. One ledger_lines row is written for each entry
// that has a subject, and the entries are summed per subject into ledger_period_totals. A voucher
// that is missing or not in the status selected here writes nothing and is not an error.
Result<void> add_posted_voucher(db::Sql& sql, std::int64_t org_id, std::int64_t voucher_id, std::int64_t now_ms) {
  auto voucher = sql.query("SELECT period_id, voucher_date, voucher_type, voucher_no FROM vouchers"
                           " WHERE org_id = ? AND id = ? AND status = 3",
                           org_id, voucher_id);
  if (!voucher) return voucher.error();
  if (voucher->empty()) return {};
  const std::int64_t period_id = voucher->front().integer(0);
  // The lines are read one by one and summed here. A GROUP BY subject in the query (or a test on
  // the subject) made SQLite walk the by-subject index over every entry of the organisation for
  // each voucher posted, so posting slowed down as the books grew.
  auto lines = sql.query("SELECT subject_id, debit_cents, credit_cents, id, entry_no FROM voucher_entries"
                         " WHERE org_id = ? AND voucher_id = ?",
                         org_id, voucher_id);
  if (!lines) return lines.error();
  struct Sums {
    std::int64_t debit = 0, credit = 0, count = 0;
  };
  std::map<std::int64_t, Sums> by_subject;
  for (const auto& line : *lines) {
    // An entry without a subject is neither listed nor totalled, so ledger_lines and entry_count
    // keep the same count. period_lines relies on that.
    if (line.is_null(0)) continue;
    auto& sums = by_subject[line.integer(0)];
    sums.debit += line.integer(1);  // a saved voucher's totals are within Money's cap
    sums.credit += line.integer(2);
    ++sums.count;
    // Every ledger_lines row takes the voucher's period, date, word and number, so period reads
    // need no join back to vouchers.
    const auto& v = voucher->front();
    auto listed = sql.execute(
        "INSERT INTO ledger_lines (org_id, entry_id, voucher_id, subject_id, period_id, voucher_date, voucher_type,"
        " voucher_no, entry_no, debit_cents, credit_cents) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        org_id, line.integer(3), voucher_id, line.integer(0), period_id, v.text(1), v.text(2), v.integer(3), line.integer(4),
        line.integer(1), line.integer(2));
    if (!listed) return listed.error();
  }
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  for (const auto& [subject_id, sums] : by_subject) {
    const std::int64_t debit = sums.debit, credit = sums.credit;
    // The update only happens while the stored totals leave room for this voucher, so a total that
    // would not fit changes nothing and is refused instead of wrapping. A reversal posts negative
    // amounts, whose room is below the total rather than above it.
    const auto room = [&](std::string_view column, std::int64_t amount) {
      return std::string(" ledger_period_totals.") + std::string(column) + (amount < 0 ? " >= ?" : " <= ?");
    };
    // The bound is the largest stored total (or, for a negative sum, the smallest) that still fits
    // once the sum is added. Example: a debit sum of 500 gives kMax − 500, and a stored debit
    // above that would overflow. A sum of −500 gives kMin + 500. A fresh insert has no stored
    // total, so the WHERE applies only to the update.
    const std::int64_t debit_bound = debit < 0 ? kMin - debit : kMax - debit;
    const std::int64_t credit_bound = credit < 0 ? kMin - credit : kMax - credit;
    // first_posted_at is set only by the insert, while last_posted_at moves on every update, so
    // the two bracket the subject's postings in the period.
    auto changed = sql.execute(
        "INSERT INTO ledger_period_totals (org_id, subject_id, period_id, debit_cents, credit_cents, entry_count,"
        " first_posted_at, last_posted_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"
        " ON CONFLICT (org_id, subject_id, period_id) DO UPDATE SET"
        " debit_cents = ledger_period_totals.debit_cents + excluded.debit_cents,"
        " credit_cents = ledger_period_totals.credit_cents + excluded.credit_cents,"
        " entry_count = ledger_period_totals.entry_count + excluded.entry_count,"
        " last_posted_at = excluded.last_posted_at"
        " WHERE" + room("debit_cents", debit) + " AND" + room("credit_cents", credit),
        org_id, subject_id, period_id, debit, credit, sums.count, now_ms, now_ms, debit_bound, credit_bound);
    if (!changed) return changed.error();
    // A refused WHERE leaves no row changed. The error return lets the caller's transaction undo
    // the ledger_lines rows already inserted above.
    if (*changed != 1)
      return make_error("invalid", tr("过账后科目的期间合计超出可记录的范围", "Posting would make a subject's period total larger than the books can hold"));
  }
  return {};
}

// A linear search that returns the first period carrying the code.
std::optional<std::size_t> Books::period_index(std::string_view code) const {
  for (std::size_t i = 0; i < periods.size(); ++i)
    if (periods[i].code == code) return i;
  return std::nullopt;
}

// Builds the grid from the chart, the period list, the period totals and the opening balances.
// Periods are addressed by their position in the repository's list, not by id.
Result<Books> load_books(db::Sql& sql, std::int64_t org_id) {
  auto chart = SubjectRepository(sql).list(org_id);
  if (!chart) return chart.error();
  auto periods = PeriodRepository(sql).list(org_id);
  if (!periods) return periods.error();
  std::map<std::int64_t, std::size_t> period_at;
  for (std::size_t i = 0; i < periods->size(); ++i) period_at[(*periods)[i].id] = i;

  std::vector<PeriodTotal> totals;
  auto read = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        auto p = period_at.find(r.integer(1));
        // A total whose period is not in the list is left out of the grid.
        if (p == period_at.end()) return {};
        totals.push_back({r.integer(0), p->second, {Money{r.integer(2)}, Money{r.integer(3)}}, r.integer(4), r.integer(5)});
        return {};
      },
      "SELECT subject_id, period_id, debit_cents, credit_cents, first_posted_at, last_posted_at"
      " FROM ledger_period_totals WHERE org_id = ?",
      org_id);
  if (!read) return read.error();
  std::vector<OpeningTotal> openings;
  auto opened = sql.query("SELECT subject_id, debit_cents, credit_cents FROM ledger_opening_balances WHERE org_id = ?",
                          org_id);
  if (!opened) return opened.error();
  for (const auto& r : *opened) openings.push_back({r.integer(0), {Money{r.integer(1)}, Money{r.integer(2)}}});

  auto grid = BookGrid::build(*chart, periods->size(), totals, openings);
  if (!grid) return grid.error();
  return Books{std::move(*grid), std::move(*periods)};
}

// For every subject kept in a currency (currency neither null nor empty), the posted
// original-currency movement of each period. The slots are sized to the period list and stay zero
// where nothing was posted. A line counts on the debit side when its debit is nonzero and on the
// credit side otherwise, and lines without an original amount are left out.
Result<std::map<std::int64_t, OriginalMovements>> read_original_movements(db::Sql& sql, std::int64_t org_id,
                                                                           const std::vector<Period>& periods) {
  std::map<std::int64_t, OriginalMovements> out;
  auto kept = sql.query(
      "SELECT id, currency, direction FROM accounting_subjects WHERE org_id = ? AND currency IS NOT NULL AND currency <> ''", org_id);
  if (!kept) return kept.error();
  for (const auto& r : *kept)
    out.emplace(r.integer(0), OriginalMovements{r.text(1), static_cast<int>(r.integer(2)), std::vector<Movement>(periods.size())});
  // No currency subjects means nothing to sum, so the grouped query is skipped.
  if (out.empty()) return out;
  std::map<std::int64_t, std::size_t> period_at;
  for (std::size_t i = 0; i < periods.size(); ++i) period_at[periods[i].id] = i;
  auto read = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        auto subject = out.find(r.integer(0));
        auto p = period_at.find(r.integer(1));
        if (subject == out.end() || p == period_at.end()) return {};
        subject->second.periods[p->second] = {Money{r.integer(2)}, Money{r.integer(3)}};
        return {};
      },
      "SELECT e.subject_id, v.period_id,"
      " COALESCE(SUM(CASE WHEN e.debit_cents <> 0 THEN e.original_cents ELSE 0 END), 0),"
      " COALESCE(SUM(CASE WHEN e.debit_cents <> 0 THEN 0 ELSE e.original_cents END), 0)"
      " FROM voucher_entries e JOIN vouchers v ON v.org_id = e.org_id AND v.id = e.voucher_id"
      " JOIN accounting_subjects s ON s.org_id = e.org_id AND s.id = e.subject_id"
      " WHERE e.org_id = ? AND v.status = 3 AND s.currency IS NOT NULL AND s.currency <> '' AND e.original_cents IS NOT NULL"
      " GROUP BY e.subject_id, v.period_id",
      org_id);
  if (!read) return read.error();
  return out;
}

Result<std::map<std::int64_t, OriginalBalance>> read_original_balances(db::Sql& sql, std::int64_t org_id,
                                                                        std::string_view from_period, std::string_view to_period) {
  // Period codes are matched against the full list, and read_original_movements is given that same
  // list, so the indexes found here address its slots.
  auto periods = PeriodRepository(sql).list(org_id);
  if (!periods) return periods.error();
  std::optional<std::size_t> from, to;
  for (std::size_t i = 0; i < periods->size(); ++i) {
    if ((*periods)[i].code == from_period) from = i;
    if ((*periods)[i].code == to_period) to = i;
  }
  // The message names to_period when from_period was found, and from_period otherwise, including
  // when both are missing.
  if (!from || !to)
    return make_error("not_found", tr("会计期间 ", "Accounting period ") + std::string(from ? to_period : from_period) +
                                       tr(" 不存在", " does not exist"));
  auto movements = read_original_movements(sql, org_id, *periods);
  if (!movements) return movements.error();
  std::map<std::int64_t, OriginalBalance> out;
  for (const auto& [id, m] : *movements) {
    auto balance = original_balance(m, *from, *to);
    if (!balance) return balance.error();
    out.emplace(id, std::move(*balance));
  }
  return out;
}

// Balances from the period totals. The year runs from the first period of to_period's start year,
// so year-to-date figures stop at to_period, whatever from_period is.
Result<std::vector<SubjectBalance>> read_balances(db::Sql& sql, std::int64_t org_id, std::string_view from_period,
                                                  std::string_view to_period) {
  auto books = load_books(sql, org_id);
  if (!books) return books.error();
  auto from = books->period_index(from_period), to = books->period_index(to_period);
  if (!from || !to)
    return make_error("not_found", tr("会计期间 ", "Accounting period ") + std::string(from ? to_period : from_period) +
                                       tr(" 不存在", " does not exist"));
  if (*from > *to)
    return make_error("invalid", tr("起始期间晚于结束期间", "The first period comes after the last one"));
  std::size_t year_start = *to;
  while (year_start > 0 && books->periods[year_start - 1].start.year == books->periods[*to].start.year) --year_start;
  return balances_over(books->grid, *from, *to, year_start);
}

namespace {

// The filtered detail query and its parameters. Their order must match the placeholders: org_id
// and any subtree ids for the CTE, org_id twice for the joins, the opening flag, then each filter
// in the order it is appended to base.
struct DetailSql {
  std::string base;  // the filtered rows, without order or paging
  std::string order;
  std::vector<db::Value> params;
  bool per_entry_subject = true;  // no subject chosen: each entry runs on its own subject
  // Used only when a subject is chosen; otherwise each row takes its own subject's direction.
  int direction = 1;
  std::int64_t opening_raw = 0;   // debit - credit carried in by the chosen subtree
};

// Builds the detail query. With a subject chosen, the whole subtree runs as one balance in a
// single unpartitioned window, and its opening is summed here and added in read_detail. Without
// one, the window is partitioned per subject and each entry's own opening is joined in SQL. The
// running sum is taken in the CTE before the outer filters, so a filter narrows the rows shown but
// leaves each row's balance as it stands after all earlier posted lines.
Result<DetailSql> detail_sql(db::Sql& sql, std::int64_t org_id, const DetailFilter& f) {
  DetailSql out;
  std::string subjects;
  if (f.subject_id) {
    auto chart = SubjectRepository(sql).list(org_id);
    if (!chart) return chart.error();
    const Subject* chosen = nullptr;
    for (const auto& s : *chart)
      if (s.id == *f.subject_id) chosen = &s;
    if (!chosen) return make_error("not_found", tr("会计科目不存在", "Subject not found"));
    out.per_entry_subject = false;
    out.direction = chosen->direction;
    auto ids = subject_and_descendants(*chart, *f.subject_id);
    subjects = " AND e.subject_id IN (" + db::placeholders(ids.size()) + ")";
    std::vector<db::Value> opening_params{org_id};
    for (auto id : ids) opening_params.emplace_back(id);
    auto opening = sql.query_values("SELECT COALESCE(SUM(debit_cents), 0) - COALESCE(SUM(credit_cents), 0)"
                                    " FROM ledger_opening_balances WHERE org_id = ? AND subject_id IN (" +
                                        db::placeholders(ids.size()) + ")",
                                    opening_params);
    if (!opening) return opening.error();
    // The aggregate yields one row even with no openings, and COALESCE makes it zero. The empty
    // check only guards the read.
    out.opening_raw = opening->empty() ? 0 : opening->front().integer(0);
    out.params.emplace_back(org_id);
    for (auto id : ids) out.params.emplace_back(id);
  } else {
    out.params.emplace_back(org_id);
  }
  const std::string partition = out.per_entry_subject ? "PARTITION BY e.subject_id " : "";
  out.base =
      "WITH posted AS (SELECT e.id AS entry_id, e.voucher_id, v.voucher_date, v.voucher_type, v.voucher_no,"
      " e.entry_no, e.summary, e.subject_id, e.debit_cents, e.credit_cents, e.created_at, v.period_id,"
      " e.original_currency, e.original_cents,"
      " SUM(e.debit_cents - e.credit_cents) OVER (" + partition +
      "ORDER BY v.voucher_date, v.voucher_type, v.voucher_no, e.entry_no, e.id ROWS UNBOUNDED PRECEDING) AS run"
      " FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id AND v.org_id = e.org_id"
      " WHERE e.org_id = ? AND v.status = 3 AND e.subject_id IS NOT NULL" + subjects + ")"
      " SELECT p.entry_id, p.voucher_id, p.voucher_date, p.voucher_type, p.voucher_no, p.entry_no, p.summary,"
      " s.subject_code, s.subject_name, p.debit_cents, p.credit_cents,"
      " p.run + COALESCE(o.debit_cents, 0) - COALESCE(o.credit_cents, 0), s.direction, p.created_at,"
      " p.original_currency, p.original_cents"
      " FROM posted p JOIN accounting_subjects s ON s.id = p.subject_id AND s.org_id = ?"
      " LEFT JOIN ledger_opening_balances o ON o.org_id = ? AND o.subject_id = p.subject_id AND ? = 1"
      " WHERE 1 = 1";
  out.params.emplace_back(org_id);
  out.params.emplace_back(org_id);
  // With a subject chosen the subtree's opening is added once, not per entry's own subject.
  out.params.emplace_back(std::int64_t{out.per_entry_subject ? 1 : 0});
  if (f.period_id) out.base += " AND p.period_id = ?", out.params.emplace_back(*f.period_id);
  if (f.voucher_date) out.base += " AND p.voucher_date = ?", out.params.emplace_back(f.voucher_date->to_string());
  if (f.voucher_word) out.base += " AND p.voucher_type = ?", out.params.emplace_back(*f.voucher_word);
  if (f.voucher_no) out.base += " AND p.voucher_no = ?", out.params.emplace_back(std::int64_t{*f.voucher_no});
  // The pattern from db::like_contains is matched with backslash as the escape character.
  if (f.summary_part)
    out.base += " AND p.summary LIKE ? ESCAPE '\\'", out.params.emplace_back(db::like_contains(*f.summary_part));
  // Compares the entry's created_at with the local day, end excluded.
  if (f.created_on) {
    out.base += " AND p.created_at >= ? AND p.created_at < ?";
    const DaySpan day = local_day_span(*f.created_on);
    out.params.emplace_back(day.start_ms);
    out.params.emplace_back(day.end_ms);
  }
  // Without a chosen subject the rows are grouped by subject code first, matching the per-subject
  // partition of the running sum.
  out.order = std::string(" ORDER BY ") + (out.per_entry_subject ? "s.subject_code, " : "") +
              "p.voucher_date, p.voucher_type, p.voucher_no, p.entry_no, p.entry_id";
  return out;
}

// The original currency and amount at columns [at, at + 1], when the line has them.
void read_original(const db::Row& r, int at, DetailRow& d) {
  // Both the currency and the amount must be present, or the row keeps no original figures.
  if (r.is_null(at) || r.is_null(at + 1)) return;
  d.original_currency = r.text(at);
  d.original = Money{r.integer(at + 1)};
}

DetailRow read_detail(const db::Row& r, const DetailSql& q) {
  DetailRow d;
  d.entry_id = r.integer(0);
  d.voucher_id = r.integer(1);
  // A date that does not parse becomes a default Date rather than failing the read.
  d.date = Date::parse(r.text(2)).value_or(Date{});
  d.word = r.text(3);
  d.number = static_cast<int>(r.integer(4));
  d.entry_no = static_cast<int>(r.integer(5));
  d.summary = r.text(6);
  d.subject_code = r.text(7);
  d.subject_name = r.text(8);
  d.debit = Money{r.integer(9)};
  d.credit = Money{r.integer(10)};
  d.direction = q.per_entry_subject ? static_cast<int>(r.integer(12)) : q.direction;
  // opening_raw is zero when no subject is chosen, because the SQL has already added each entry's
  // own opening to column 11.
  const Money raw = Money{r.integer(11)} + Money{q.opening_raw};
  // Balances are stored raw (debit − credit) and shown negated for credit-direction subjects, so a
  // normal credit balance reads positive.
  d.balance = d.direction == static_cast<int>(Direction::credit) ? -raw : raw;
  d.created_at_ms = r.integer(13);
  read_original(r, 14, d);
  return d;
}

// The lines [skip, skip + take) of one period of a subtree in ledger order, with the balance after
// each; `before` is the raw (debit - credit) balance at the period's start and `totals` its raw
// movement and line count. The lines before the first are summed from whichever end of the period
// is nearer, in the index's order or against it, so no read walks more than half of a period's lines.
struct PeriodLines {
  Money raw;
  std::int64_t lines = 0;
};
// Precondition: skip + take ≤ lines, so the offset counted from the end is never negative. Both
// callers keep this. The line count must match ledger_lines, which add_posted_voucher keeps in
// step with entry_count.
Result<std::vector<DetailRow>> period_lines(db::Sql& sql, std::int64_t org_id, const std::vector<std::int64_t>& ids,
                                            std::int64_t period_id, PeriodLines totals, Money before, std::int64_t skip,
                                            std::int64_t take, int direction) {
  const std::string in_subjects = " AND subject_id IN (" + db::placeholders(ids.size()) + ")";
  auto with_ids = [&](std::vector<db::Value> params) {
    for (auto id : ids) params.emplace_back(id);
    return params;
  };
  const auto& [raw, lines] = totals;
  const bool from_end = skip > lines / 2;
  const std::string order = from_end ? " ORDER BY voucher_date DESC, voucher_type DESC, voucher_no DESC, entry_no DESC, entry_id DESC"
                                     : " ORDER BY voucher_date, voucher_type, voucher_no, entry_no, entry_id";
  const std::string lines_sql = " FROM ledger_lines WHERE org_id = ? AND period_id = ?" + in_subjects + order;
  Money start = before;
  const std::int64_t outside = from_end ? lines - skip : skip;  // the lines between the read's edge and the period's
  if (outside > 0) {
    auto params = with_ids({org_id, period_id});
    params.emplace_back(outside);
    auto sum = sql.query_values("SELECT COALESCE(SUM(d), 0) FROM (SELECT debit_cents - credit_cents AS d" + lines_sql +
                                    " LIMIT ?) AS edge",
                                std::move(params));
    if (!sum) return sum.error();
    const Money edge{sum->empty() ? 0 : sum->front().integer(0)};
    // Reading from the start, the edge is the first skip lines, so the start balance is before +
    // edge.
    start = from_end ? before + raw - edge : before + edge;
  }
  auto params = with_ids({org_id, period_id});
  params.emplace_back(take);
  // The slice's offset from whichever end is read. The outer ORDER BY puts the slice back into
  // ledger order before the running balance is carried through it.
  params.emplace_back(from_end ? lines - skip - take : skip);
  params.emplace_back(org_id);
  params.emplace_back(org_id);
  auto rows = sql.query_values(
      "SELECT l.entry_id, l.voucher_id, l.voucher_date, l.voucher_type, l.voucher_no, l.entry_no, e.summary,"
      " s.subject_code, s.subject_name, l.debit_cents, l.credit_cents, e.created_at, e.original_currency, e.original_cents FROM ("
      "SELECT entry_id, voucher_id, subject_id, voucher_date, voucher_type, voucher_no, entry_no, debit_cents, credit_cents" +
          lines_sql + " LIMIT ? OFFSET ?) l"
          " JOIN voucher_entries e ON e.org_id = ? AND e.id = l.entry_id"
          " JOIN accounting_subjects s ON s.org_id = ? AND s.id = l.subject_id"
          " ORDER BY l.voucher_date, l.voucher_type, l.voucher_no, l.entry_no, l.entry_id",
      std::move(params));
  if (!rows) return rows.error();
  std::vector<DetailRow> out;
  out.reserve(rows->size());
  Money running = start;
  for (const auto& r : *rows) {
    DetailRow d;
    d.entry_id = r.integer(0);
    d.voucher_id = r.integer(1);
    d.date = Date::parse(r.text(2)).value_or(Date{});
    d.word = r.text(3);
    d.number = static_cast<int>(r.integer(4));
    d.entry_no = static_cast<int>(r.integer(5));
    d.summary = r.text(6);
    d.subject_code = r.text(7);
    d.subject_name = r.text(8);
    d.debit = Money{r.integer(9)};
    d.credit = Money{r.integer(10)};
    d.direction = direction;
    // Each line's balance is the running raw sum after it, signed by the subtree's direction.
    running = running + d.debit - d.credit;
    d.balance = direction == static_cast<int>(Direction::credit) ? -running : running;
    d.created_at_ms = r.integer(11);
    read_original(r, 12, d);
    out.push_back(std::move(d));
  }
  return out;
}

// Rows narrowed by no more than a subject and a period can be counted and balanced from the
// period totals, so a page reads only the lines of the periods it shows.
bool anchored_on_periods(const DetailFilter& f) {
  // A period filter is allowed here, because whole periods can be skipped using their totals. Any
  // other filter cuts inside a period and needs the window query.
  return f.subject_id && !f.voucher_date && !f.voucher_word && !f.voucher_no && !f.summary_part && !f.created_on;
}

// Pages a subtree's lines using the period totals. The row count is the line count of the periods
// shown. The loop steps through the periods in the repository's order and reads lines only from
// the periods the page covers, then stops once the page is full.
Result<DetailPage> anchored_page(db::Sql& sql, std::int64_t org_id, const DetailFilter& f, const db::Paging& paging) {
  auto chart = SubjectRepository(sql).list(org_id);
  if (!chart) return chart.error();
  const Subject* chosen = nullptr;
  for (const auto& s : *chart)
    if (s.id == *f.subject_id) chosen = &s;
  if (!chosen) return make_error("not_found", tr("会计科目不存在", "Subject not found"));
  const int direction = chosen->direction;
  const auto ids = subject_and_descendants(*chart, *f.subject_id);
  const std::string in_subjects = " AND subject_id IN (" + db::placeholders(ids.size()) + ")";
  auto with_ids = [&](std::vector<db::Value> params) {
    for (auto id : ids) params.emplace_back(id);
    return params;
  };

  auto opening = sql.query_values("SELECT COALESCE(SUM(debit_cents), 0) - COALESCE(SUM(credit_cents), 0)"
                                  " FROM ledger_opening_balances WHERE org_id = ?" + in_subjects,
                                  with_ids({org_id}));
  if (!opening) return opening.error();
  auto periods = PeriodRepository(sql).list(org_id);
  if (!periods) return periods.error();
  auto totals = sql.query_values("SELECT period_id, COALESCE(SUM(debit_cents), 0) - COALESCE(SUM(credit_cents), 0),"
                                 " COALESCE(SUM(entry_count), 0) FROM ledger_period_totals WHERE org_id = ?" + in_subjects +
                                     " GROUP BY period_id",
                                 with_ids({org_id}));
  if (!totals) return totals.error();
  std::map<std::int64_t, std::pair<Money, std::int64_t>> by_period;  // raw movement, lines
  // operator[] below gives a period with no totals a zero movement and zero lines.
  for (const auto& r : *totals) by_period[r.integer(0)] = {Money{r.integer(1)}, r.integer(2)};

  DetailPage page;
  for (const auto& p : *periods)
    if (!f.period_id || p.id == *f.period_id) page.total += by_period[p.id].second;

  Money before{opening->empty() ? 0 : opening->front().integer(0)};
  std::int64_t skip = paging.offset();
  for (const auto& p : *periods) {
    if (static_cast<std::int64_t>(page.rows.size()) >= paging.size) break;
    const auto& [raw, lines] = by_period[p.id];
    const bool shown = !f.period_id || p.id == *f.period_id;
    if (!shown || lines == 0 || skip >= lines) {
      if (shown) skip -= std::min(skip, lines);
      before += raw;
      continue;
    }
    const std::int64_t take = std::min(paging.size - static_cast<std::int64_t>(page.rows.size()), lines - skip);
    auto read = period_lines(sql, org_id, ids, p.id, {raw, lines}, before, skip, take, direction);
    if (!read) return read.error();
    for (auto& d : *read) page.rows.push_back(std::move(d));
    // Only the first period read starts partway through; later periods start from their first
    // line.
    skip = 0;
    before += raw;
  }
  return page;
}

}  // namespace

Result<DetailPage> detail_page(db::Sql& sql, std::int64_t org_id, const DetailFilter& filter, const db::Paging& paging) {
  // Money sums that throw MoneyOverflow are answered as an invalid request rather than escaping
  // the handler.
  if (anchored_on_periods(filter)) {
    try {
      return anchored_page(sql, org_id, filter, paging);
    } catch (const MoneyOverflow&) {
      return make_error("invalid", tr("账簿金额合计超出可记录的范围", "A ledger total is larger than the books can hold"));
    }
  }
  auto q = detail_sql(sql, org_id, filter);
  if (!q) return q.error();
  DetailPage page;
  try {
    auto params = q->params;
    params.emplace_back(paging.size);
    params.emplace_back(paging.offset());
    // The count rides on the page's own pass over the entries; only a page past the end asks again.
    auto rows = sql.query_values(
        "SELECT *, COUNT(*) OVER () FROM (" + q->base + ") AS shown" +
            // the outer ORDER BY names the inner columns by position: the same order as q->order
            (q->per_entry_subject ? " ORDER BY 8, 3, 4, 5, 6, 1" : " ORDER BY 3, 4, 5, 6, 1") + " LIMIT ? OFFSET ?",
        params);
    if (!rows) return rows.error();
    for (const auto& r : *rows) page.rows.push_back(read_detail(r, *q));
    if (!rows->empty()) {
      // Column 16 is the window count added after the base query's 16 columns.
      page.total = rows->front().integer(16);
    } else {
      // No rows means either nothing matched or the offset is past the end. Only then is the count
      // asked for separately.
      auto count = sql.query_values("SELECT COUNT(*) FROM (" + q->base + ") AS shown", q->params);
      if (!count) return count.error();
      page.total = count->empty() ? 0 : count->front().integer(0);
    }
  } catch (const MoneyOverflow&) {
    return make_error("invalid", tr("账簿金额合计超出可记录的范围", "A ledger total is larger than the books can hold"));
  }
  return page;
}

// Visits every matching row in ledger order with no paging, using the same query and balances as
// detail_page.
Result<void> each_detail_row(db::Sql& sql, std::int64_t org_id, const DetailFilter& filter,
                             const std::function<Result<void>(const DetailRow&)>& visit) {
  auto q = detail_sql(sql, org_id, filter);
  if (!q) return q.error();
  try {
    return sql.each_row_values(q->base + q->order, q->params,
                               [&](const db::Row& r) -> Result<void> { return visit(read_detail(r, *q)); });
  } catch (const MoneyOverflow&) {
    return make_error("invalid", tr("账簿金额合计超出可记录的范围", "A ledger total is larger than the books can hold"));
  }
}

// For each period, the index of the first period in its unbroken run of periods starting in the
// same year. Example: start years A, A, A, B, B give 0, 0, 0, 3, 3.
std::vector<std::size_t> year_starts(const std::vector<Period>& periods) {
  std::vector<std::size_t> out(periods.size());
  for (std::size_t i = 0; i < periods.size(); ++i)
    out[i] = i > 0 && periods[i - 1].start.year == periods[i].start.year ? out[i - 1] : i;
  return out;
}

// Resolves the range of a book. A period may be named by code or by name, and the first match
// wins. Without to, the last period marked current is used, or the last period when none is.
// Without from, the range starts at the start of to's year.
Result<BookRange> book_range(const Books& books, std::optional<std::string_view> from, std::optional<std::string_view> to) {
  if (books.periods.empty()) return make_error("not_found", tr("尚未设置会计期间", "No accounting periods have been set up"));
  auto find = [&](std::string_view code) -> Result<std::size_t> {
    for (std::size_t i = 0; i < books.periods.size(); ++i)
      if (books.periods[i].code == code || books.periods[i].name == code) return i;
    return make_error("not_found", tr("会计期间 ", "Accounting period ") + std::string(code) + tr(" 不存在", " does not exist"));
  };
  BookRange r;
  if (to) {
    auto found = find(*to);
    if (!found) return found.error();
    r.to = *found;
  } else {
    r.to = books.periods.size() - 1;
    for (std::size_t i = 0; i < books.periods.size(); ++i)
      if (books.periods[i].is_current) r.to = i;
  }
  if (from) {
    auto found = find(*from);
    if (!found) return found.error();
    r.from = *found;
  } else {
    r.from = year_starts(books.periods)[r.to];
  }
  if (r.from > r.to) return make_error("invalid", tr("起始期间晚于结束期间", "The first period comes after the last one"));
  return r;
}

namespace {

// The original-currency figures of a book whose subject is kept in a currency. Such subjects carry
// few lines (a bank or platform account), so they are read whole here rather than kept in the
// period totals; lines booked without an original amount (a yuan-only exchange difference) count 0.
Result<void> add_originals(db::Sql& sql, std::int64_t org_id, const std::vector<std::int64_t>& ids, const Books& books,
                           const std::vector<std::size_t>& starts, Book& book) {
  // A subject whose currency is missing or empty gets no original figures, and its book is left
  // unchanged.
  auto kept = sql.query("SELECT currency FROM accounting_subjects WHERE org_id = ? AND id = ?", org_id, book.subject.id);
  if (!kept) return kept.error();
  if (kept->empty() || kept->front().is_null(0) || kept->front().text(0).empty()) return {};
  book.currency = kept->front().text(0);
  std::vector<db::Value> params{org_id};
  for (auto id : ids) params.emplace_back(id);
  // The lines are read in ledger order across all periods, so the running balance kept per entry
  // includes periods before the book's range.
  auto lines = sql.query_values(
      "SELECT e.id, v.period_id, CASE WHEN e.debit_cents <> 0 THEN 1 ELSE 0 END, COALESCE(e.original_cents, 0)"
      " FROM voucher_entries e JOIN vouchers v ON v.org_id = e.org_id AND v.id = e.voucher_id"
      " WHERE e.org_id = ? AND v.status = 3 AND e.subject_id IN (" + db::placeholders(ids.size()) + ")"
      " ORDER BY v.voucher_date, v.voucher_type, v.voucher_no, e.entry_no, e.id",
      std::move(params));
  if (!lines) return lines.error();
  std::map<std::int64_t, std::size_t> period_at;
  for (std::size_t i = 0; i < books.periods.size(); ++i) period_at[books.periods[i].id] = i;
  std::vector<Movement> by_period(books.periods.size());
  std::map<std::int64_t, OriginalFigures> by_entry;
  Money running;  // debit - credit in the currency
  const bool credit_subject = book.subject.direction == static_cast<int>(Direction::credit);
  const auto directed = [&](Money raw) { return credit_subject ? -raw : raw; };
  for (const auto& r : *lines) {
    const Money amount{r.integer(3)};
    const bool debit = r.integer(2) == 1;
    running += debit ? amount : -amount;
    by_entry[r.integer(0)] = {debit ? amount : Money{}, debit ? Money{} : amount, directed(running)};
    if (auto p = period_at.find(r.integer(1)); p != period_at.end()) {
      auto& m = by_period[p->second];
      (debit ? m.debit : m.credit) += amount;
    }
  }
  std::vector<Money> closing(by_period.size());  // raw, at each period's end
  Money sum;
  // closing[p] is the raw currency balance at the end of period p. Period 0 opens at zero, because
  // no original-currency opening balance is read here.
  for (std::size_t p = 0; p < by_period.size(); ++p) closing[p] = sum += by_period[p].debit - by_period[p].credit;
  for (auto& row : book.rows) {
    const std::size_t p = row.period;
    switch (row.kind) {
      case BookRowKind::entry:
        if (row.entry) row.original = by_entry[row.entry->entry_id];
        break;
      case BookRowKind::opening:
        row.original = OriginalFigures{{}, {}, directed(p == 0 ? Money{} : closing[p - 1])};
        break;
      case BookRowKind::month_total:
        row.original = OriginalFigures{by_period[p].debit, by_period[p].credit, directed(closing[p])};
        break;
      case BookRowKind::year_total: {
        Movement year;
        // The year total covers the periods from the start of the year through p, and its balance
        // is the period's closing one.
        for (std::size_t q = starts[p]; q <= p; ++q) year.debit += by_period[q].debit, year.credit += by_period[q].credit;
        row.original = OriginalFigures{year.debit, year.credit, directed(closing[p])};
        break;
      }
    }
  }
  return {};
}

}  // namespace

// Builds one page of a subject's book. The frame's total, opening and month rows are merged with
// the entry lines, and each entry line takes one position before its period's month_total row.
// paging selects positions among all of these, and total counts them all.
Result<Book> detail_book(db::Sql& sql, std::int64_t org_id, std::int64_t subject_id, std::optional<std::string_view> from,
                         std::optional<std::string_view> to, const db::Paging& paging) {
  auto books = load_books(sql, org_id);
  if (!books) return books.error();
  auto at = books->grid.index_of_id(subject_id);
  if (!at) return make_error("not_found", tr("会计科目不存在", "Subject not found"));
  auto range = book_range(*books, from, to);
  if (!range) return range.error();
  const auto starts = year_starts(books->periods);
  auto frame = book_frame(books->grid, *at, range->from, range->to, starts);
  if (!frame) return frame.error();

  Book book;
  book.subject = books->grid.subjects()[*at];
  book.range = *range;
  const int direction = book.subject.direction;
  const auto ids = subject_and_descendants(books->grid.subjects(), subject_id);
  std::vector<db::Value> params{org_id};
  for (auto id : ids) params.emplace_back(id);
  auto counted = sql.query_values("SELECT period_id, COALESCE(SUM(entry_count), 0) FROM ledger_period_totals WHERE org_id = ?"
                                  " AND subject_id IN (" + db::placeholders(ids.size()) + ") GROUP BY period_id",
                                  std::move(params));
  if (!counted) return counted.error();
  std::map<std::int64_t, std::int64_t> lines_of;
  for (const auto& r : *counted) lines_of[r.integer(0)] = r.integer(1);

  try {
    const auto raw = [](const Movement& m) { return m.debit - m.credit; };
    Money before = raw(books->grid.opening(*at));
    // The balance at the start of the range is the opening plus every period before the range.
    for (std::size_t p = 0; p < range->from; ++p) before += raw(books->grid.movement(*at, p));
    const std::int64_t first = paging.offset(), last = paging.offset() + paging.size;  // the page: [first, last)
    std::int64_t pos = 0;
    for (const auto& row : *frame) {
      if (row.kind == BookRowKind::month_total) {
        const auto& period = books->periods[row.period];
        const Movement& m = books->grid.movement(*at, row.period);
        const std::int64_t lines = lines_of[period.id];
        if (pos < last && pos + lines > first) {
          const std::int64_t skip = std::max<std::int64_t>(0, first - pos);
          const std::int64_t take = std::min(lines, last - pos) - skip;
          auto read = period_lines(sql, org_id, ids, period.id, {raw(m), lines}, before, skip, take, direction);
          if (!read) return read.error();
          for (auto& d : *read)
            book.rows.push_back({BookRowKind::entry, row.period, d.debit, d.credit, d.balance, std::move(d)});
        }
        pos += lines;
        before += raw(m);
      }
      // Frame rows take positions as well, so a page may begin or end in the middle of a period.
      if (pos >= first && pos < last) book.rows.push_back({row.kind, row.period, row.debit, row.credit, row.balance, {}});
      ++pos;
    }
    book.total = pos;
    // Must come before books->periods is moved out below, because add_originals reads them.
    if (auto added = add_originals(sql, org_id, ids, *books, starts, book); !added) return added.error();
  } catch (const MoneyOverflow&) {
    return make_error("invalid", tr("账簿金额合计超出可记录的范围", "A ledger total is larger than the books can hold"));
  }
  book.periods = std::move(books->periods);
  return book;
}

}  // namespace tovrel::accounting

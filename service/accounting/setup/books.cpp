/*
 * Opens an organisation's books and sets up its monthly periods. ensure_books does a plain read
 * and, only when no books row exists, runs ensure_books_in inside a transaction. ensure_books_in
 * claims the books row, then writes the standard chart and calls init_year_periods for today's
 * year. choose_accounting_standard updates the standard column of that same row.
 */
#include "accounting/setup/books.h"

#include <vector>

#include "accounting/setup/period_repository.h"
#include "accounting/setup/subject_repository.h"
#include "i18n.h"

namespace tovrel::accounting {

Result<int> init_year_periods(db::Sql& sql, std::int64_t org_id, int year, std::int64_t now_ms, Date today) {
  // Outside 1900 to 9999 nothing is read or written; the period handler narrows the accepted range
  // further, to 2000 to 2100.
  if (year < 1900 || year > 9999) return make_error("invalid", tr("年份无效", "The year is not valid"));
  PeriodRepository periods(sql);
  // Every month is checked before any is written, so a refusal leaves the year untouched also
  // when the caller runs outside a transaction.
  std::vector<Period> missing;
  for (int month = 1; month <= 12; ++month) {
    Period p = month_period(year, month);
    auto same = periods.find_by_code(org_id, p.code);
    if (!same) return same.error();
    // A month whose code already exists counts as done and is skipped, without an overlap check of
    // its own.
    if (*same) continue;
    // An excluded id of 0 is passed to the overlap search.
    auto clash = periods.find_overlapping(org_id, p.start, p.end, 0);
    if (!clash) return clash.error();
    if (*clash)
      return make_error("conflict", tr("期间 ", "Period ") + tr(p.name, p.code) +
                                        tr(" 与已有期间 " + (*clash)->name + "（" + (*clash)->code + "）的日期重叠，未初始化",
                                           " overlaps the existing period " + (*clash)->code + "; no periods were set up"));
    missing.push_back(std::move(p));
  }
  for (const auto& p : missing)
    if (auto made = periods.insert(org_id, p, now_ms); !made) return made.error();
  // Only months inserted by this call are counted: 12 for a year with no periods, 0 when all
  // twelve codes already exist.
  const int added = static_cast<int>(missing.size());

  auto current = sql.query_one("SELECT 1 FROM accounting_periods WHERE org_id = ? AND is_current = 1", org_id);
  if (!current) return current.error();
  // A month becomes current only when none is current and today falls in this year; the period
  // found for today may be an older one, not only one just inserted.
  if (!*current && today.year == year) {
    auto holding = periods.find_for_date(org_id, today);
    if (!holding) return holding.error();
    if (*holding)
      if (auto ok = periods.make_current(org_id, (*holding)->id, now_ms); !ok) return ok.error();
  }
  return added;
}

Result<void> ensure_books_in(db::Sql& tx, std::int64_t org_id, std::int64_t now_ms, Date today) {
  // The row is the claim: of two first requests, only the one that inserts it writes the books.
  auto claimed = tx.execute("INSERT INTO accounting_books (org_id, opened_at) VALUES (?, ?) ON CONFLICT (org_id) DO NOTHING",
                            org_id, now_ms);
  if (!claimed) return claimed.error();
  // Zero rows inserted means an earlier or concurrent request already opened the books, so the
  // chart and periods are never written a second time.
  if (*claimed == 0) return {};
  if (auto chart = SubjectRepository(tx).write_standard_chart(org_id, now_ms); !chart) return chart.error();
  if (auto year = init_year_periods(tx, org_id, today.year, now_ms, today); !year) return year.error();
  return {};
}

Result<void> choose_accounting_standard(db::Sql& tx, std::int64_t org_id, std::string_view standard) {
  auto changed = tx.execute("UPDATE accounting_books SET accounting_standard = ? WHERE org_id = ?", std::string(standard), org_id);
  if (!changed) return changed.error();
  return {};
}

Result<void> ensure_books(db::Db& db, std::int64_t org_id, std::int64_t now_ms, Date today) {
  auto open = db.query_one("SELECT 1 FROM accounting_books WHERE org_id = ?", org_id);
  if (!open) return open.error();
  if (*open) return {};
  // Two requests can both pass the read above; the claim row inside ensure_books_in decides which
  // one writes.
  return db.transaction([&](db::Sql& tx) { return ensure_books_in(tx, org_id, now_ms, today); });
}

}  // namespace tovrel::accounting

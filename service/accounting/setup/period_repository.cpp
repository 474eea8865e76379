/*
 * Reads and writes the accounting_periods table for PeriodRepository, and every statement is
 * filtered by org_id, so one organisation never reaches another's rows. Each reader builds its
 * SELECT from the shared column list and runs it through the injected Sql. It turns each row into
 * a Period with read. Single-row readers go through first, and updates go through changed_one, so
 * a row that matches nothing becomes not_found. The lock variants append a row-lock clause to the
 * same query, and the lock holds only as long as the caller's transaction.
 */
#include "accounting/setup/period_repository.h"

#include "i18n.h"

namespace tovrel::accounting {

namespace {

// The column order here is the index order that read relies on, so adding or moving a column means
// changing both. The trailing space lets a WHERE clause be appended directly.
constexpr std::string_view kColumns =
    "SELECT id, period_code, period_name, start_date, end_date, status, is_current, reopen_reason FROM accounting_periods ";

Period read(const db::Row& r) {
  Period p;
  p.id = r.integer(0);
  p.code = r.text(1);
  p.name = r.text(2);
  // A date text that does not parse becomes a default Date rather than an error, so one bad stored
  // value never stops a listing.
  p.start = Date::parse(r.text(3)).value_or(Date{});
  p.end = Date::parse(r.text(4)).value_or(Date{});
  p.status = static_cast<int>(r.integer(5));
  // Only a stored value of exactly 1 counts as current; any other value reads as not current.
  p.is_current = r.integer(6) == 1;
  p.reopen_reason = r.text(7);
  return p;
}

// Takes the query's Result whole, so a database error passes straight through. No row gives an
// empty optional, and with several rows only the first is read.
Result<std::optional<Period>> first(Result<db::Rows> rows) {
  if (!rows) return rows.error();
  if (rows->empty()) return std::optional<Period>{};
  return std::optional<Period>{read(rows->front())};
}

Result<void> changed_one(Result<std::int64_t> changed) {
  if (!changed) return changed.error();
  // Zero changed rows means the org and id matched nothing. That is the same whether the id does
  // not exist or belongs to another organisation.
  if (*changed == 0) return make_error("not_found", tr("会计期间不存在", "Accounting period not found"));
  return {};
}

}  // namespace

Result<std::vector<Period>> PeriodRepository::list(std::int64_t org_id) {
  // Ties on start date are broken by id, so the order is the same between calls.
  auto rows = sql_.query(std::string(kColumns) + "WHERE org_id = ? ORDER BY start_date, id", org_id);
  if (!rows) return rows.error();
  std::vector<Period> out;
  for (const auto& r : *rows) out.push_back(read(r));
  return out;
}

Result<std::optional<Period>> PeriodRepository::find(std::int64_t org_id, std::int64_t period_id) {
  return first(sql_.query(std::string(kColumns) + "WHERE org_id = ? AND id = ?", org_id, period_id));
}

Result<std::optional<Period>> PeriodRepository::find_by_code(std::int64_t org_id, std::string_view code) {
  return first(sql_.query(std::string(kColumns) + "WHERE org_id = ? AND period_code = ?", org_id, code));
}

// The same date text goes into both placeholders. A period holds the date when it starts on or
// before it and ends on or after it, both ends inclusive.
Result<std::optional<Period>> PeriodRepository::find_for_date(std::int64_t org_id, Date date) {
  // "YYYY-MM-DD" texts order like the dates they spell.
  const std::string d = date.to_string();
  return first(sql_.query(std::string(kColumns) + "WHERE org_id = ? AND start_date <= ? AND end_date >= ?", org_id, d, d));
}

Result<std::optional<Period>> PeriodRepository::lock(std::int64_t org_id, std::int64_t period_id, db::RowLock mode) {
  return first(sql_.query(std::string(kColumns) + "WHERE org_id = ? AND id = ?" +
                              db::lock_clause(sql_, mode, "accounting_periods"),
                          org_id, period_id));
}

Result<std::optional<Period>> PeriodRepository::lock_for_date(std::int64_t org_id, Date date, db::RowLock mode) {
  const std::string d = date.to_string();
  // Uses the same inclusive test as find_for_date, with the lock clause appended after the WHERE.
  // Only the row the filter selects is locked.
  return first(sql_.query(std::string(kColumns) + "WHERE org_id = ? AND start_date <= ? AND end_date >= ?" +
                              db::lock_clause(sql_, mode, "accounting_periods"),
                          org_id, d, d));
}

Result<std::optional<Period>> PeriodRepository::lock_first_open_after(std::int64_t org_id, Date date, db::RowLock mode) {
  // Only periods with status open qualify, so a closing or closed period after the date is passed
  // over. ORDER BY start_date with LIMIT 1 picks the earliest one that remains.
  return first(sql_.query(std::string(kColumns) + "WHERE org_id = ? AND start_date > ? AND status = ? ORDER BY start_date LIMIT 1" +
                              db::lock_clause(sql_, mode, "accounting_periods"),
                          org_id, date.to_string(), static_cast<int>(PeriodStatus::open)));
}

Result<std::optional<Period>> PeriodRepository::find_overlapping(std::int64_t org_id, Date start, Date end,
                                                                 std::int64_t except_id) {
  // Two ranges meet when each starts no later than the other ends, so end is compared with
  // start_date and start with end_date. Example: stored 2024-01-01..2024-01-31 and asked
  // 2024-01-31..2024-02-29 gives 01-01 <= 02-29 and 01-31 >= 01-31, so it is returned; one shared
  // day is enough.
  return first(sql_.query(std::string(kColumns) + "WHERE org_id = ? AND start_date <= ? AND end_date >= ? AND id <> ? "
                                                  "ORDER BY start_date LIMIT 1",
                          org_id, end.to_string(), start.to_string(), except_id));
}

Result<std::int64_t> PeriodRepository::insert(std::int64_t org_id, const Period& p, std::int64_t now_ms) {
  // New rows are always written with is_current 0 and no reopen reason; make_current sets the mark
  // separately. The new id comes back from RETURNING in the same statement.
  auto row = sql_.query_one(
      "INSERT INTO accounting_periods (org_id, period_code, period_name, start_date, end_date, status, is_current,"
      " created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?) RETURNING id",
      org_id, p.code, p.name, p.start.to_string(), p.end.to_string(), p.status, now_ms, now_ms);
  if (!row) return row.error();
  return (*row)->integer(0);
}

Result<void> PeriodRepository::update_fields(std::int64_t org_id, const Period& p, std::int64_t now_ms) {
  // The row is chosen by p.id within the organisation. Status, is_current and the reopen fields
  // are left as stored.
  return changed_one(sql_.execute(
      "UPDATE accounting_periods SET period_code = ?, period_name = ?, start_date = ?, end_date = ?, updated_at = ?"
      " WHERE org_id = ? AND id = ?",
      p.code, p.name, p.start.to_string(), p.end.to_string(), now_ms, org_id, p.id));
}

Result<void> PeriodRepository::set_status(std::int64_t org_id, std::int64_t period_id, PeriodStatus status,
                                          std::int64_t now_ms) {
  return changed_one(sql_.execute("UPDATE accounting_periods SET status = ?, updated_at = ? WHERE org_id = ? AND id = ?",
                                  static_cast<int>(status), now_ms, org_id, period_id));
}

Result<void> PeriodRepository::reopen(std::int64_t org_id, std::int64_t period_id, std::string_view reason,
                                      std::int64_t user_id, std::int64_t now_ms) {
  // Status goes back to open, and the reason, user and time overwrite those of any earlier
  // reopening. The current status is not checked here; check_can_reopen does that.
  return changed_one(sql_.execute(
      "UPDATE accounting_periods SET status = ?, reopen_reason = ?, reopened_by = ?, reopened_at = ?, updated_at = ?"
      " WHERE org_id = ? AND id = ?",
      static_cast<int>(PeriodStatus::open), reason, user_id, now_ms, now_ms, org_id, period_id));
}

Result<void> PeriodRepository::make_current(std::int64_t org_id, std::int64_t period_id, std::int64_t now_ms) {
  // Clearing before setting keeps the unique index satisfied at every statement; setting first
  // would collide with the old current period. Zero rows cleared, when nothing was current, is not
  // an error.
  auto cleared = sql_.execute("UPDATE accounting_periods SET is_current = 0, updated_at = ? WHERE org_id = ? AND is_current = 1",
                              now_ms, org_id);
  if (!cleared) return cleared.error();
  return changed_one(sql_.execute("UPDATE accounting_periods SET is_current = 1, updated_at = ? WHERE org_id = ? AND id = ?",
                                  now_ms, org_id, period_id));
}

Result<void> PeriodRepository::remove(std::int64_t org_id, std::int64_t period_id) {
  // Deletes within the organisation only. Whether the period may go is decided beforehand by
  // check_can_delete, not here.
  return changed_one(sql_.execute("DELETE FROM accounting_periods WHERE org_id = ? AND id = ?", org_id, period_id));
}

}  // namespace tovrel::accounting

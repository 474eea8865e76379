/*
 * Reads and writes single voucher entries for the entries page, each query restricted to one
 * organisation's rows. list_query turns an EntryListFilter into WHERE conditions, and count and
 * page share it, so a page and its total always apply the same filter. Reads join the entry's
 * subject and hand each row to read_stored_entry. update and remove go through changed_one, so a
 * row of another organisation or a missing id both come back as not found rather than as success.
 */
#include "accounting/vouchers/entry_repository.h"

#include <ctime>

#include "accounting/vouchers/summary_search.h"
#include "errors.h"
#include "i18n.h"

namespace tovrel::accounting {

namespace {

// Each filter field that is set adds one condition ANDed to the org scope. The summary condition
// comes from entry_summary_contains under alias "e" and may add several parameters.
db::ListQuery list_query(db::Dialect dialect, std::int64_t org_id, const EntryListFilter& f) {
  db::ListQuery q("e.org_id", org_id);
  if (f.voucher_id) q.where("e.voucher_id = ?", {*f.voucher_id});
  if (f.entry_no) q.where("e.entry_no = ?", {std::int64_t{*f.entry_no}});
  if (f.debit) q.where("e.debit_cents = ?", {f.debit->cents});
  if (f.credit) q.where("e.credit_cents = ?", {f.credit->cents});
  if (f.summary_part) {
    auto contains = entry_summary_contains(dialect, "e", *f.summary_part);
    q.where(contains.sql, std::move(contains.params));
  }
  if (f.created_on) {
    // The page shows each entry's time on the local clock, so the day asked for is a local day.
    q.where("e.created_at >= ? AND e.created_at < ?",
            {local_midnight_ms(*f.created_on), local_midnight_ms(add_days(*f.created_on, 1))});
  }
  // Only columns of e are referenced, which lets count run without the subjects join.
  return q;
}

// A LEFT JOIN, so an entry with no subject, or one whose subject row is gone, still appears.
constexpr std::string_view kFrom = "FROM voucher_entries e LEFT JOIN accounting_subjects s ON s.id = e.subject_id";

// Turns a changed-row count into a result: a database error passes through, and zero rows becomes
// not found.
Result<void> changed_one(Result<std::int64_t> changed) {
  if (!changed) return changed.error();
  if (*changed == 0) return not_found(tr("分录不存在", "Entry not found"));
  return {};
}

}  // namespace

// Builds a broken-down local date at 00:00:00 and lets mktime turn it into epoch seconds, scaled
// to milliseconds.
std::int64_t local_midnight_ms(const Date& day) {
  std::tm tm{};
  tm.tm_year = day.year - 1900;
  tm.tm_mon = day.month - 1;
  tm.tm_mday = day.day;
  // -1 asks mktime to work out whether daylight saving applies on that day, rather than assuming
  // either way.
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm)) * 1000;
}

// The FROM clause omits the subjects join because no filter condition names s.
Result<std::int64_t> EntryRepository::count(std::int64_t org_id, const EntryListFilter& filter) {
  return list_query(sql_.dialect(), org_id, filter).count(sql_, "FROM voucher_entries e");
}

Result<std::vector<StoredEntry>> EntryRepository::page(std::int64_t org_id, const EntryListFilter& filter,
                                                       const db::Paging& paging) {
  // e.id comes last in the ordering, so entries sharing a voucher and entry number still sort the
  // same way on every page.
  auto rows = list_query(sql_.dialect(), org_id, filter)
                  .page(sql_, "SELECT " + std::string(kStoredEntryColumns) + " " + std::string(kFrom),
                        "e.voucher_id DESC, e.entry_no, e.id", paging);
  if (!rows) return rows.error();
  std::vector<StoredEntry> out;
  for (const auto& r : *rows) out.push_back(read_stored_entry(r));
  return out;
}

Result<std::optional<StoredEntry>> EntryRepository::find(std::int64_t org_id, std::int64_t entry_id) {
  auto row = sql_.query_one("SELECT " + std::string(kStoredEntryColumns) + " " + std::string(kFrom) +
                                " WHERE e.org_id = ? AND e.id = ?",
                            org_id, entry_id);
  if (!row) return row.error();
  if (!*row) return std::optional<StoredEntry>{};
  return std::optional<StoredEntry>{read_stored_entry(**row)};
}

// except_id leaves out the entry being edited, so keeping its own number does not count as a
// clash.
Result<bool> EntryRepository::entry_no_taken(std::int64_t org_id, std::int64_t voucher_id, int entry_no,
                                             std::int64_t except_id) {
  auto row = sql_.query_one("SELECT 1 FROM voucher_entries WHERE org_id = ? AND voucher_id = ? AND entry_no = ? AND id <> ?",
                            org_id, voucher_id, entry_no, except_id);
  if (!row) return row.error();
  return row->has_value();
}

// created_at comes from the write, while updated_at is the save time; RETURNING yields the new
// row's id in column 0.
Result<std::int64_t> EntryRepository::insert(std::int64_t org_id, const EntryWrite& e, std::int64_t now_ms) {
  auto row = sql_.query_one(
      "INSERT INTO voucher_entries (org_id, voucher_id, entry_no, summary, subject_id, debit_cents, credit_cents,"
      " auxiliary_type, auxiliary_id, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
      org_id, e.voucher_id, e.entry_no, e.summary, e.subject_id, e.debit.cents, e.credit.cents, e.auxiliary_type,
      e.auxiliary_id, e.created_at_ms, now_ms);
  if (!row) return row.error();
  return (*row)->integer(0);
}

// voucher_id appears in the WHERE clause, so an update cannot move an entry to another voucher. A
// mismatch matches no row and is reported as not found.
Result<void> EntryRepository::update(std::int64_t org_id, const EntryWrite& e, std::int64_t now_ms) {
  return changed_one(sql_.execute(
      "UPDATE voucher_entries SET entry_no = ?, summary = ?, subject_id = ?, debit_cents = ?, credit_cents = ?,"
      " auxiliary_type = ?, auxiliary_id = ?, created_at = ?, updated_at = ? WHERE org_id = ? AND voucher_id = ? AND id = ?",
      e.entry_no, e.summary, e.subject_id, e.debit.cents, e.credit.cents, e.auxiliary_type, e.auxiliary_id,
      e.created_at_ms, now_ms, org_id, e.voucher_id, e.id));
}

Result<void> EntryRepository::remove(std::int64_t org_id, std::int64_t entry_id) {
  return changed_one(sql_.execute("DELETE FROM voucher_entries WHERE org_id = ? AND id = ?", org_id, entry_id));
}

}  // namespace tovrel::accounting

/*
 * Reads and writes vouchers, their entry lines and the books' voucher settings through one
 * db::Sql, for both SQLite and PostgreSQL. Every query is scoped by org_id, and voucher headers
 * come from the shared kHeaderColumns select, which read_header decodes by column position. Saving
 * a voucher takes a fixed order: header row, then write_lines renumbers and stores the lines, then
 * write_foreign_amounts matches foreign amounts by those new numbers, then the header totals are
 * summed back from the stored lines. Status changes and edits carry the expected status in their
 * WHERE clause, so a row another user moved first shows up as zero rows changed and a conflict.
 */
#include "accounting/vouchers/voucher_repository.h"

#include <map>
#include <set>

#include "accounting/ledgers/ledger_books.h"
#include "accounting/vouchers/summary_search.h"
#include "db/concurrency.h"
#include "db/list_query.h"
#include "db/sql_text.h"
#include "i18n.h"

namespace tovrel::accounting {

namespace {

// Thirty columns, indexes 0 to 29, which read_header reads by position, so adding or moving a
// column means changing both together. The string ends in a space so callers can append "WHERE
// ..." straight after it, as find and headers_of do.
constexpr std::string_view kHeaderColumns =
    "SELECT v.id, v.period_id, p.period_code, v.voucher_type, v.voucher_no, v.voucher_date, v.status,"
    " v.debit_total_cents, v.credit_total_cents, v.attachment_count, v.original_doc_no, v.remark, v.preparer_name,"
    " v.auditor_name, v.poster_name, v.created_at, v.updated_at, v.preparer_id, v.auditor_id, v.reversal_of,"
    " ov.voucher_type, ov.voucher_no, rv.id, rv.voucher_type, rv.voucher_no,"
    // The link tables name the document; a document has one voucher, so the first row is the one.
    " (SELECT d.doc_kind FROM fund_document_vouchers d WHERE d.org_id = v.org_id AND d.voucher_id = v.id"
    "   ORDER BY d.doc_kind, d.doc_ref LIMIT 1),"
    " (SELECT d.doc_ref FROM fund_document_vouchers d WHERE d.org_id = v.org_id AND d.voucher_id = v.id"
    "   ORDER BY d.doc_kind, d.doc_ref LIMIT 1),"
    " (SELECT s.settlement_id FROM amazon_settlements s WHERE s.org_id = v.org_id AND s.voucher_id = v.id ORDER BY s.id LIMIT 1),"
    // A manual entry is found on its account's journal at its day.
    " (SELECT fp.account_id FROM fund_document_vouchers d JOIN fund_postings fp ON fp.org_id = d.org_id"
    "   AND d.doc_kind = 'journal' AND d.doc_ref = CAST(fp.id AS TEXT) WHERE d.org_id = v.org_id AND d.voucher_id = v.id LIMIT 1),"
    " (SELECT fp.day FROM fund_document_vouchers d JOIN fund_postings fp ON fp.org_id = d.org_id"
    "   AND d.doc_kind = 'journal' AND d.doc_ref = CAST(fp.id AS TEXT) WHERE d.org_id = v.org_id AND d.voucher_id = v.id LIMIT 1)"
    " FROM vouchers v JOIN accounting_periods p ON p.id = v.period_id"
    // At most one reversal per voucher (a unique index), so these joins never repeat a voucher.
    " LEFT JOIN vouchers ov ON ov.org_id = v.org_id AND ov.id = v.reversal_of"
    " LEFT JOIN vouchers rv ON rv.org_id = v.org_id AND rv.reversal_of = v.id ";

// Unparseable dates fall back to Date{} and unknown status codes to VoucherStatus::voided, so a
// bad stored value still yields a header instead of an error.
VoucherHeader read_header(const db::Row& r) {
  VoucherHeader h;
  h.id = r.integer(0);
  h.period_id = r.integer(1);
  h.period_code = r.text(2);
  h.word = r.text(3);
  h.number = static_cast<int>(r.integer(4));
  h.date = Date::parse(r.text(5)).value_or(Date{});
  h.status = voucher_status_from(r.integer(6)).value_or(VoucherStatus::voided);
  h.debit_total = Money{r.integer(7)};
  h.credit_total = Money{r.integer(8)};
  h.attachment_count = r.integer(9);
  h.original_doc_no = r.text(10);
  h.remark = r.text(11);
  h.preparer_name = r.text(12);
  h.auditor_name = r.optional_text(13);
  h.poster_name = r.optional_text(14);
  h.created_at_ms = r.integer(15);
  h.updated_at_ms = r.integer(16);
  h.preparer_id = r.optional_integer(17);
  h.auditor_id = r.optional_integer(18);
  h.reversal_of = r.optional_integer(19);
  // The original's word and number (columns 20 and 21) are only read when the reversal link is
  // present; otherwise the LEFT JOIN left them null.
  if (h.reversal_of) h.reversal_of_label = voucher_label(r.text(20), static_cast<int>(r.integer(21)));
  h.reversed_by = r.optional_integer(22);
  if (h.reversed_by) h.reversed_by_label = voucher_label(r.text(23), static_cast<int>(r.integer(24)));
  // A linked fund document wins over a settlement: columns 25 and 26 give its kind and reference,
  // and 28 and 29 are filled only for a 'journal' link, naming the account and day of the manual
  // posting.
  if (auto kind = r.optional_text(25)) {
    h.source = VoucherSource{*kind, r.text(26), r.optional_integer(28), std::nullopt};
    if (auto day = r.optional_text(29)) h.source->day = Date::parse(*day);
  } else if (auto settlement = r.optional_text(27)) {
    h.source = VoucherSource{"settlement", *settlement, std::nullopt, std::nullopt};
  }
  return h;
}

constexpr std::string_view kEntryColumns = kStoredEntryColumns;

// at is the index of the first entry column; page and find read entries from column 0, while the
// export puts seven voucher columns first and reads from 7.
StoredEntry read_entry(const db::Row& r, std::size_t at = 0) { return read_stored_entry(r, at); }

}  // namespace

// A null currency at at means the line has no foreign amount; otherwise the next two columns hold
// the original cents and the rate micros.
std::optional<ForeignAmount> read_foreign(const db::Row& r, std::size_t at) {
  auto currency = r.optional_text(at);
  if (!currency) return std::nullopt;
  return ForeignAmount{*currency, Money{r.integer(at + 1)}, rates::Rate{r.integer(at + 2)}};
}

// Reads twelve fixed entry columns from at onward and then the three foreign columns from at + 12,
// so the entry select must list them in exactly this order.
StoredEntry read_stored_entry(const db::Row& r, std::size_t at) {
  StoredEntry e;
  e.id = r.integer(at + 0);
  e.voucher_id = r.integer(at + 1);
  e.entry_no = static_cast<int>(r.integer(at + 2));
  e.summary = r.text(at + 3);
  e.subject_id = r.optional_integer(at + 4);
  e.subject_code = r.text(at + 5);
  e.subject_name = r.text(at + 6);
  e.debit = Money{r.integer(at + 7)};
  e.credit = Money{r.integer(at + 8)};
  e.auxiliary_type = r.optional_integer(at + 9);
  e.auxiliary_id = r.optional_integer(at + 10);
  e.created_at_ms = r.integer(at + 11);
  e.foreign = read_foreign(r, at + 12);
  return e;
}

namespace {

// Appends one placeholder per id in parentheses and the ids as parameters in the same order;
// callers never pass an empty list (headers_of, page and export_from_where stop before that),
// since "()" would not be valid SQL.
void add_ids(std::string& sql, std::vector<db::Value>& params, const std::vector<std::int64_t>& ids) {
  sql += "(" + db::placeholders(ids.size()) + ")";
  for (auto id : ids) params.emplace_back(id);
}

// The list's filter, shared by its page and its count.
db::ListQuery list_query(db::Dialect dialect, std::int64_t org_id, const VoucherFilter& f) {
  // Every list condition is added on top of the org filter, and count and page both build from
  // this one query so the total always matches the pages.
  db::ListQuery q("v.org_id", org_id);
  if (f.number) q.where("v.voucher_no = ?", {std::int64_t{*f.number}});
  if (f.from) q.where("v.voucher_date >= ?", {f.from->to_string()});
  if (f.to) q.where("v.voucher_date <= ?", {f.to->to_string()});
  if (f.status) q.where("v.status = ?", {std::int64_t{static_cast<int>(*f.status)}});
  q.where_contains("v.preparer_name", f.preparer_part);
  // Subject filtering selects vouchers having at least one entry on any of the given subjects,
  // through its own org-scoped subquery whose parameters are passed along.
  if (f.subject_ids) {
    db::ListQuery entries("e.org_id", org_id);
    entries.where_in("e.subject_id", *f.subject_ids);
    q.where("v.id IN (SELECT e.voucher_id FROM voucher_entries e " + entries.sql() + ")", entries.params());
  }
  if (f.summary_part) {
    auto contains = voucher_summary_contains(dialect, "v", org_id, *f.summary_part);
    q.where(contains.sql, std::move(contains.params));
  }
  return q;
}

// Zero changed rows becomes not_found with what as the message, so the caller sees a missing
// voucher or entry rather than a silent no-op.
Result<void> changed_one(Result<std::int64_t> changed, std::string what = tr("凭证不存在", "Voucher not found")) {
  if (!changed) return changed.error();
  if (*changed == 0) return make_error("not_found", std::move(what));
  return {};
}

// A status change or edit that found its voucher no longer in the status it was checked in: the
// voucher is there, another user moved it first.
Result<void> moved_one(Result<std::int64_t> changed) {
  // Unlike changed_one, zero rows here is reported as a conflict, because the status condition in
  // the statement, not the id, is what failed.
  if (!changed) return changed.error();
  if (*changed == 0)
    return make_error("conflict", tr("凭证已被他人审核、过账或修改，请刷新后再试",
                                     "Someone else reviewed, posted or changed the voucher first; reload and try again"));
  return {};
}

}  // namespace

Result<std::int64_t> VoucherRepository::count(std::int64_t org_id, const VoucherFilter& filter) {
  return list_query(sql_.dialect(), org_id, filter).count(sql_, "FROM vouchers v");
}

Result<std::vector<Voucher>> VoucherRepository::page(std::int64_t org_id, const VoucherFilter& filter,
                                                     const db::Paging& paging) {
  // Newest date first and, within a day, highest id first; the id tie-break keeps the order stable
  // from page to page.
  auto rows = list_query(sql_.dialect(), org_id, filter).page(sql_, kHeaderColumns, "v.voucher_date DESC, v.id DESC", paging);
  if (!rows) return rows.error();

  std::vector<Voucher> out;
  // Maps each voucher id to its position in out, so the single entries query for the whole page
  // can hand each line to its voucher.
  std::map<std::int64_t, std::size_t> at;
  for (const auto& r : *rows) {
    at[r.integer(0)] = out.size();
    out.push_back({read_header(r), {}});
  }
  // An empty page returns before building the entry query, which would otherwise have an empty IN
  // list.
  if (out.empty()) return out;

  std::vector<db::Value> entry_params{org_id};
  std::string entry_sql = "SELECT " + std::string(kEntryColumns) +
                          " FROM voucher_entries e LEFT JOIN accounting_subjects s ON s.id = e.subject_id"
                          " WHERE e.org_id = ? AND e.voucher_id IN ";
  std::vector<std::int64_t> ids;
  for (const auto& v : out) ids.push_back(v.header.id);
  add_ids(entry_sql, entry_params, ids);
  // Sorted by voucher and then entry number, so each voucher's lines arrive in entry order and
  // push_back keeps that order.
  entry_sql += " ORDER BY e.voucher_id, e.entry_no, e.id";
  auto entries = sql_.query_values(entry_sql, std::move(entry_params));
  if (!entries) return entries.error();
  for (const auto& r : *entries) {
    StoredEntry e = read_entry(r);
    out[at[e.voucher_id]].entries.push_back(std::move(e));
  }
  return out;
}

// A missing voucher is an empty optional, not an error; header and lines come from two queries.
Result<std::optional<Voucher>> VoucherRepository::find(std::int64_t org_id, std::int64_t voucher_id) {
  auto header = sql_.query(std::string(kHeaderColumns) + "WHERE v.org_id = ? AND v.id = ?", org_id, voucher_id);
  if (!header) return header.error();
  // For example, an id of another org matches no row here because of the org_id condition, and
  // also yields the empty result.
  if (header->empty()) return std::optional<Voucher>{};
  Voucher v{read_header(header->front()), {}};
  auto entries = sql_.query("SELECT " + std::string(kEntryColumns) +
                                " FROM voucher_entries e LEFT JOIN accounting_subjects s ON s.id = e.subject_id"
                                " WHERE e.org_id = ? AND e.voucher_id = ? ORDER BY e.entry_no, e.id",
                            org_id, voucher_id);
  if (!entries) return entries.error();
  for (const auto& r : *entries) v.entries.push_back(read_entry(r));
  return std::optional<Voucher>{std::move(v)};
}

Result<std::vector<VoucherHeader>> VoucherRepository::find_headers(std::int64_t org_id,
                                                                   const std::vector<std::int64_t>& ids) {
  return headers_of(org_id, ids, "");
}

// Same headers as find_headers, but each row is locked exclusively for the rest of the caller's
// transaction.
Result<std::vector<VoucherHeader>> VoucherRepository::lock_headers(std::int64_t org_id,
                                                                   const std::vector<std::int64_t>& ids) {
  return headers_of(org_id, ids, db::lock_clause(sql_, db::RowLock::exclusive, "v"));
}

// lock is appended after ORDER BY v.id, so callers that lock overlapping sets of vouchers take the
// rows in the same ascending id order; the empty-ids return avoids a query with an empty IN list.
Result<std::vector<VoucherHeader>> VoucherRepository::headers_of(std::int64_t org_id, const std::vector<std::int64_t>& ids,
                                                                 const std::string& lock) {
  std::vector<VoucherHeader> out;
  if (ids.empty()) return out;
  std::vector<db::Value> params{org_id};
  std::string sql = std::string(kHeaderColumns) + "WHERE v.org_id = ? AND v.id IN ";
  add_ids(sql, params, ids);
  // PostgreSQL locks the rows as the sorted result is read, so ORDER BY decides the lock order.
  auto rows = sql_.query_values(sql + " ORDER BY v.id" + lock, std::move(params));
  if (!rows) return rows.error();
  for (const auto& r : *rows) out.push_back(read_header(r));
  return out;
}

// Returns the stored lines in entry order with their ids and auxiliary values, shaped like the
// lines write_lines takes, with foreign amounts from columns 7 to 9.
Result<std::vector<EntryLine>> VoucherRepository::lines_of(std::int64_t org_id, std::int64_t voucher_id) {
  auto rows = sql_.query("SELECT id, summary, subject_id, debit_cents, credit_cents, auxiliary_type, auxiliary_id,"
                         " original_currency, original_cents, rate_micros"
                         " FROM voucher_entries WHERE org_id = ? AND voucher_id = ? ORDER BY entry_no, id",
                         org_id, voucher_id);
  if (!rows) return rows.error();
  std::vector<EntryLine> out;
  for (const auto& r : *rows) {
    out.push_back({r.integer(0), r.text(1), r.optional_integer(2), Money{r.integer(3)}, Money{r.integer(4)},
                   r.optional_integer(5), r.optional_integer(6), true});
    out.back().foreign = read_foreign(r, 7);
  }
  return out;
}

// Looks for another voucher of the same period and word holding number; except_id lets a voucher's
// own row be ignored, and voucher_code_for passes 0 for it.
Result<bool> VoucherRepository::number_taken(std::int64_t org_id, std::int64_t period_id, std::string_view word,
                                             int number, std::int64_t except_id) {
  auto row = sql_.query_one("SELECT 1 FROM vouchers WHERE org_id = ? AND period_id = ? AND voucher_type = ?"
                            " AND voucher_no = ? AND id <> ?",
                            org_id, period_id, word, number, except_id);
  if (!row) return row.error();
  return row->has_value();
}

// The highest number used by word in the period; next_voucher_number adds one to it when numbers
// do not come from the rule.
Result<int> VoucherRepository::highest_number(std::int64_t org_id, std::int64_t period_id, std::string_view word) {
  auto row = sql_.query_one("SELECT MAX(voucher_no) FROM vouchers WHERE org_id = ? AND period_id = ? AND voucher_type = ?",
                            org_id, period_id, word);
  if (!row) return row.error();
  return static_cast<int>((*row)->integer(0));
}

// Counts vouchers in statuses 0, 1 and 2, that is every status below the 3 that mark_posted sets.
Result<std::int64_t> VoucherRepository::count_unposted(std::int64_t org_id, std::int64_t period_id) {
  auto row = sql_.query_one("SELECT COUNT(*) FROM vouchers WHERE org_id = ? AND period_id = ? AND status IN (0, 1, 2)",
                            org_id, period_id);
  if (!row) return row.error();
  return (*row)->integer(0);
}

Result<std::int64_t> VoucherRepository::count_in_period(std::int64_t org_id, std::int64_t period_id) {
  auto row = sql_.query_one("SELECT COUNT(*) FROM vouchers WHERE org_id = ? AND period_id = ?", org_id, period_id);
  if (!row) return row.error();
  return (*row)->integer(0);
}

// Counts vouchers of the period dated before start or after end; both bounds are inside the range,
// so a voucher dated exactly on end is not counted.
Result<std::int64_t> VoucherRepository::count_outside(std::int64_t org_id, std::int64_t period_id, Date start, Date end) {
  auto row = sql_.query_one("SELECT COUNT(*) FROM vouchers WHERE org_id = ? AND period_id = ?"
                            " AND (voucher_date < ? OR voucher_date > ?)",
                            org_id, period_id, start.to_string(), end.to_string());
  if (!row) return row.error();
  return (*row)->integer(0);
}

namespace {

// Lines are written in the order sent and renumbered 1, 2, 3 from it; a line with an entry_id
// updates that row, one without inserts a new row, and stored rows not sent are deleted.
Result<void> write_lines(db::Sql& sql, std::int64_t org_id, std::int64_t voucher_id,
                         const std::vector<EntryLine>& lines, std::int64_t now_ms) {
  std::set<std::int64_t> kept;
  for (const auto& line : lines)
    if (line.entry_id) kept.insert(*line.entry_id);
  auto stored = sql.query("SELECT id FROM voucher_entries WHERE org_id = ? AND voucher_id = ?", org_id, voucher_id);
  if (!stored) return stored.error();
  std::set<std::int64_t> existing;
  for (const auto& r : *stored) existing.insert(r.integer(0));
  // Every sent entry_id must already belong to this voucher, so an id taken from another voucher
  // is rejected before anything is deleted or written.
  for (auto id : kept)
    if (!existing.contains(id)) return make_error("invalid", tr("分录 ", "Entry ") + std::to_string(id) +
                                                            tr(" 不属于这张凭证", " does not belong to this voucher"));
  // For example, stored entries {5, 6, 7} and sent lines [7, new, 5]: 6 is deleted, 7 becomes
  // entry 1, the new line is inserted as entry 2, and 5 becomes entry 3.
  for (auto id : existing)
    if (!kept.contains(id))
      if (auto gone = sql.execute("DELETE FROM voucher_entries WHERE org_id = ? AND id = ?", org_id, id); !gone)
        return gone.error();

  int entry_no = 0;
  for (const auto& line : lines) {
    ++entry_no;
    if (line.entry_id) {
      // When auxiliary_given is false the auxiliary columns are left out of the UPDATE, so the
      // stored auxiliary type and item stay as they were.
      auto changed =
          line.auxiliary_given
              ? sql.execute("UPDATE voucher_entries SET entry_no = ?, summary = ?, subject_id = ?, debit_cents = ?,"
                            " credit_cents = ?, auxiliary_type = ?, auxiliary_id = ?, updated_at = ?"
                            " WHERE org_id = ? AND voucher_id = ? AND id = ?",
                            entry_no, line.summary, line.subject_id, line.debit.cents, line.credit.cents,
                            line.auxiliary_type, line.auxiliary_id, now_ms, org_id, voucher_id, *line.entry_id)
              : sql.execute("UPDATE voucher_entries SET entry_no = ?, summary = ?, subject_id = ?, debit_cents = ?,"
                            " credit_cents = ?, updated_at = ? WHERE org_id = ? AND voucher_id = ? AND id = ?",
                            entry_no, line.summary, line.subject_id, line.debit.cents, line.credit.cents, now_ms,
                            org_id, voucher_id, *line.entry_id);
      // Zero rows here means the entry vanished between the check above and this update, reported
      // as not_found for the entry.
      if (auto ok = changed_one(changed, tr("分录不存在", "Entry not found")); !ok) return ok;
    } else {
      auto made = sql.execute("INSERT INTO voucher_entries (org_id, voucher_id, entry_no, summary, subject_id, debit_cents,"
                              " credit_cents, auxiliary_type, auxiliary_id, created_at, updated_at)"
                              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                              org_id, voucher_id, entry_no, line.summary, line.subject_id, line.debit.cents,
                              line.credit.cents, line.auxiliary_type, line.auxiliary_id, now_ms, now_ms);
      if (!made) return made.error();
    }
  }
  return {};
}

// Lines are matched by their number, which write_lines has just given them in the order sent.
Result<void> write_foreign_amounts(db::Sql& sql, std::int64_t org_id, std::int64_t voucher_id,
                                   const std::vector<EntryLine>& lines) {
  // All foreign amounts of the voucher are cleared first, so a line sent without one loses any it
  // had before, and only lines carrying one are set again.
  auto cleared = sql.execute("UPDATE voucher_entries SET original_currency = NULL, original_cents = NULL, rate_micros = NULL"
                             " WHERE org_id = ? AND voucher_id = ? AND original_currency IS NOT NULL",
                             org_id, voucher_id);
  if (!cleared) return cleared.error();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& f = lines[i].foreign;
    if (!f) continue;
    // Entry number i + 1 is the number write_lines gave the i-th line, so this must run after
    // write_lines in the same sequence.
    auto set = sql.execute("UPDATE voucher_entries SET original_currency = ?, original_cents = ?, rate_micros = ?"
                           " WHERE org_id = ? AND voucher_id = ? AND entry_no = ?",
                           f->currency, f->original.cents, f->rate.micros, org_id, voucher_id,
                           static_cast<std::int64_t>(i + 1));
    if (auto ok = changed_one(set, tr("分录不存在", "Entry not found")); !ok) return ok;
  }
  return {};
}

}  // namespace

namespace {
// The header's totals are read back from the lines as stored, never taken from what was sent, so
// header and lines cannot disagree whatever the request held.
Result<void> store_totals_from_lines(db::Sql& sql, std::int64_t org_id, std::int64_t voucher_id) {
  // COALESCE makes a voucher with no lines total 0 on both sides rather than null; a missing
  // voucher row gives not_found.
  return changed_one(sql.execute(
      "UPDATE vouchers SET"
      " debit_total_cents = (SELECT COALESCE(SUM(debit_cents), 0) FROM voucher_entries WHERE org_id = ? AND voucher_id = ?),"
      " credit_total_cents = (SELECT COALESCE(SUM(credit_cents), 0) FROM voucher_entries WHERE org_id = ? AND voucher_id = ?)"
      " WHERE org_id = ? AND id = ?",
      org_id, voucher_id, org_id, voucher_id, org_id, voucher_id));
}
}  // namespace

// Recomputes the totals from stored lines and then stamps updated_at, each step failing as
// not_found if the voucher is gone.
Result<void> VoucherRepository::refresh_totals(std::int64_t org_id, std::int64_t voucher_id, std::int64_t now_ms) {
  if (auto ok = store_totals_from_lines(sql_, org_id, voucher_id); !ok) return ok;
  return changed_one(sql_.execute("UPDATE vouchers SET updated_at = ? WHERE org_id = ? AND id = ?", now_ms, org_id, voucher_id));
}

// The header is written with totals 0 and store_totals_from_lines replaces them once the lines are
// stored, so the request's own totals are never used.
Result<std::int64_t> VoucherRepository::insert(std::int64_t org_id, const VoucherHeader& h, std::int64_t preparer_id,
                                               const std::vector<EntryLine>& lines, std::int64_t now_ms) {
  // SQLite would hand out a deleted newest voucher's id again; the next id past the highest ever
  // given (kept by a trigger) is taken instead. PostgreSQL's identity never goes back.
  const bool sqlite = sql_.dialect() == db::Dialect::sqlite;
  // RETURNING id gives the new voucher's id in the same statement, on both dialects, for the line
  // writes that follow.
  auto row = sql_.query_one(
      std::string("INSERT INTO vouchers (") + (sqlite ? "id, " : "") +
          "org_id, period_id, voucher_type, voucher_no, voucher_date, status, debit_total_cents,"
          " credit_total_cents, attachment_count, original_doc_no, remark, preparer_id, preparer_name, reversal_of,"
          " created_at, updated_at) VALUES (" +
          (sqlite ? "(SELECT last_id + 1 FROM voucher_id_high_water WHERE only_row = 1), " : "") +
          "?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
      org_id, h.period_id, h.word, h.number, h.date.to_string(), static_cast<int>(h.status), h.attachment_count,
      h.original_doc_no, h.remark, preparer_id, h.preparer_name,
      h.reversal_of, now_ms, now_ms);
  if (!row) return row.error();
  const std::int64_t id = (*row)->integer(0);
  if (auto ok = write_lines(sql_, org_id, id, lines, now_ms); !ok) return ok.error();
  if (auto ok = write_foreign_amounts(sql_, org_id, id, lines); !ok) return ok.error();
  if (auto ok = store_totals_from_lines(sql_, org_id, id); !ok) return ok.error();
  return id;
}

// Only vouchers still in status 0 or 1 can be edited; otherwise moved_one reports a conflict and
// no line is touched. The header's totals are not set here but summed from the lines at the end.
Result<void> VoucherRepository::update(std::int64_t org_id, const VoucherHeader& h, const std::vector<EntryLine>& lines,
                                       std::int64_t now_ms) {
  auto changed = sql_.execute(
      "UPDATE vouchers SET period_id = ?, voucher_type = ?, voucher_no = ?, voucher_date = ?, status = ?,"
      " attachment_count = ?, original_doc_no = ?, remark = ?, updated_at = ? WHERE org_id = ? AND id = ? AND status IN (0, 1)",
      h.period_id, h.word, h.number, h.date.to_string(), static_cast<int>(h.status), h.attachment_count,
      h.original_doc_no, h.remark, now_ms, org_id, h.id);
  if (auto ok = moved_one(changed); !ok) return ok;
  if (auto ok = write_lines(sql_, org_id, h.id, lines, now_ms); !ok) return ok;
  if (auto ok = write_foreign_amounts(sql_, org_id, h.id, lines); !ok) return ok;
  return store_totals_from_lines(sql_, org_id, h.id);
}

// Lines are deleted first, then the voucher only if it is still in status 0 or 1; a voucher in
// another status yields a conflict from moved_one.
Result<void> VoucherRepository::remove(std::int64_t org_id, std::int64_t voucher_id) {
  auto lines = sql_.execute("DELETE FROM voucher_entries WHERE org_id = ? AND voucher_id = ?", org_id, voucher_id);
  if (!lines) return lines.error();
  return moved_one(sql_.execute("DELETE FROM vouchers WHERE org_id = ? AND id = ? AND status IN (0, 1)", org_id, voucher_id));
}

// Maps subject id to currency, including only subjects that have a currency.
Result<SubjectCurrencies> VoucherRepository::subject_currencies(std::int64_t org_id) {
  auto rows = sql_.query("SELECT id, currency FROM accounting_subjects WHERE org_id = ? AND currency IS NOT NULL", org_id);
  if (!rows) return rows.error();
  SubjectCurrencies out;
  for (const auto& r : *rows) out.emplace(r.integer(0), r.text(1));
  return out;
}

// Moves each voucher from status 1 to 2 and records the auditor; the loop stops at the first
// voucher no longer in status 1, leaving those before it already updated.
Result<void> VoucherRepository::mark_reviewed(std::int64_t org_id, const std::vector<std::int64_t>& ids,
                                              std::int64_t user_id, const std::string& user_name, std::int64_t now_ms) {
  for (auto id : ids) {
    auto changed = sql_.execute("UPDATE vouchers SET status = 2, auditor_id = ?, auditor_name = ?, audited_at = ?,"
                                " updated_at = ? WHERE org_id = ? AND id = ? AND status = 1",
                                user_id, user_name, now_ms, now_ms, org_id, id);
    if (auto ok = moved_one(changed); !ok) return ok;
  }
  return {};
}

// The reverse of mark_reviewed: status 2 back to 1, with auditor and audit time cleared, stopping
// at the first voucher no longer in status 2.
Result<void> VoucherRepository::mark_unreviewed(std::int64_t org_id, const std::vector<std::int64_t>& ids,
                                                std::int64_t now_ms) {
  for (auto id : ids) {
    auto changed = sql_.execute("UPDATE vouchers SET status = 1, auditor_id = NULL, auditor_name = NULL, audited_at = NULL,"
                                " updated_at = ? WHERE org_id = ? AND id = ? AND status = 2",
                                now_ms, org_id, id);
    if (auto ok = moved_one(changed); !ok) return ok;
  }
  return {};
}

// Neighbours are ordered by (date, number, id) across all vouchers of the org; for example, for a
// voucher on a day with numbers 3 and 5, previous from 5 is 3 and next from 3 is 5, and at either
// end the field stays empty.
Result<VoucherRepository::Neighbours> VoucherRepository::neighbours(std::int64_t org_id, const VoucherHeader& v) {
  const std::string date = v.date.to_string();
  auto previous = sql_.query_one(
      "SELECT id FROM vouchers WHERE org_id = ? AND (voucher_date < ? OR (voucher_date = ? AND (voucher_no < ?"
      " OR (voucher_no = ? AND id < ?)))) ORDER BY voucher_date DESC, voucher_no DESC, id DESC LIMIT 1",
      org_id, date, date, v.number, v.number, v.id);
  if (!previous) return previous.error();
  auto next = sql_.query_one(
      "SELECT id FROM vouchers WHERE org_id = ? AND (voucher_date > ? OR (voucher_date = ? AND (voucher_no > ?"
      " OR (voucher_no = ? AND id > ?)))) ORDER BY voucher_date, voucher_no, id LIMIT 1",
      org_id, date, date, v.number, v.number, v.id);
  if (!next) return next.error();
  Neighbours out;
  if (*previous) out.previous = (*previous)->integer(0);
  if (*next) out.next = (*next)->integer(0);
  return out;
}

// An org with no settings row gets a default-constructed Settings; stored integers read as true
// when non-zero.
Result<VoucherRepository::Settings> VoucherRepository::settings(std::int64_t org_id) {
  auto row = sql_.query_one(
      "SELECT separate_preparer_reviewer, subject_code_from_rule, voucher_no_from_rule FROM voucher_settings WHERE org_id = ?",
      org_id);
  if (!row) return row.error();
  Settings out;
  if (*row) {
    out.separate_preparer_reviewer = (*row)->integer(0) != 0;
    out.subject_code_from_rule = (*row)->integer(1) != 0;
    out.voucher_no_from_rule = (*row)->integer(2) != 0;
  }
  return out;
}

// An upsert keyed on org_id: the first save inserts the row and later saves overwrite all three
// flags and updated_at, storing each flag as 1 or 0.
Result<void> VoucherRepository::save_settings(std::int64_t org_id, const Settings& s, std::int64_t now_ms) {
  auto done = sql_.execute(
      "INSERT INTO voucher_settings (org_id, separate_preparer_reviewer, subject_code_from_rule, voucher_no_from_rule, updated_at)"
      " VALUES (?, ?, ?, ?, ?) ON CONFLICT (org_id) DO UPDATE SET separate_preparer_reviewer = excluded.separate_preparer_reviewer,"
      " subject_code_from_rule = excluded.subject_code_from_rule, voucher_no_from_rule = excluded.voucher_no_from_rule,"
      " updated_at = excluded.updated_at",
      org_id, s.separate_preparer_reviewer ? 1 : 0, s.subject_code_from_rule ? 1 : 0, s.voucher_no_from_rule ? 1 : 0, now_ms);
  if (!done) return done.error();
  return {};
}

Result<bool> VoucherRepository::separate_preparer_reviewer(std::int64_t org_id) {
  auto s = settings(org_id);
  if (!s) return s.error();
  return s->separate_preparer_reviewer;
}

// Moves each voucher from status 2 to 3 and records the poster, then hands that voucher to
// add_posted_voucher before taking the next; a voucher not in status 2 stops the loop with a
// conflict.
Result<void> VoucherRepository::mark_posted(std::int64_t org_id, const std::vector<std::int64_t>& ids,
                                            std::int64_t user_id, const std::string& user_name, std::int64_t now_ms) {
  for (auto id : ids) {
    auto changed = sql_.execute("UPDATE vouchers SET status = 3, poster_id = ?, poster_name = ?, posted_at = ?,"
                                " updated_at = ? WHERE org_id = ? AND id = ? AND status = 2",
                                user_id, user_name, now_ms, now_ms, org_id, id);
    if (auto ok = moved_one(changed); !ok) return ok;
    if (auto ok = add_posted_voucher(sql_, org_id, id, now_ms); !ok) return ok;
  }
  return {};
}

namespace {
// The FROM and WHERE of the entries export, shared by its count and its rows.
std::string export_from_where(db::Dialect dialect, std::int64_t org_id, const EntryFilter& f,
                              std::vector<db::Value>& params) {
  // params must follow the placeholders in order: org_id first, then subject ids, summary
  // parameters, voucher id and entry number, each appended as its condition is.
  std::string sql = " FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id AND v.org_id = e.org_id"
                    " LEFT JOIN accounting_subjects s ON s.id = e.subject_id"
                    " LEFT JOIN auxiliary_types at ON at.id = e.auxiliary_type AND at.org_id = e.org_id"
                    " LEFT JOIN auxiliary_items ai ON ai.id = e.auxiliary_id AND ai.org_id = e.org_id"
                    " WHERE e.org_id = ?";
  params.emplace_back(org_id);
  if (f.subject_ids) {
    // An empty subject list means match nothing, so " AND 1 = 0" is returned at once instead of an
    // empty IN list; later filters are then not needed.
    if (f.subject_ids->empty()) return sql + " AND 1 = 0";
    sql += " AND e.subject_id IN ";
    add_ids(sql, params, *f.subject_ids);
  }
  if (f.summary_part) {
    auto contains = entry_summary_contains(dialect, "e", *f.summary_part);
    sql += " AND (" + contains.sql + ")";
    for (auto& p : contains.params) params.push_back(std::move(p));
  }
  // The comma operator appends the condition and its parameter together, only when the filter is
  // set.
  if (f.voucher_id) sql += " AND e.voucher_id = ?", params.emplace_back(*f.voucher_id);
  if (f.entry_no) sql += " AND e.entry_no = ?", params.emplace_back(std::int64_t{*f.entry_no});
  return sql;
}
}  // namespace

// COUNT(*) always returns one row, even when nothing matches, so front() always has a row to read.
Result<std::int64_t> VoucherRepository::count_export_rows(std::int64_t org_id, const EntryFilter& filter) {
  std::vector<db::Value> params;
  const std::string sql = "SELECT COUNT(*)" + export_from_where(sql_.dialect(), org_id, filter, params);
  auto rows = sql_.query_values(sql, std::move(params));
  if (!rows) return rows.error();
  return rows->front().integer(0);
}

// Streams the export row by row through visit instead of building a list, in order of date, word,
// number and entry number.
Result<void> VoucherRepository::each_export_row(std::int64_t org_id, const EntryFilter& filter,
                                                const std::function<Result<void>(const EntryExportRow&)>& visit) {
  std::vector<db::Value> params;
  const std::string sql = "SELECT v.voucher_date, v.voucher_type, v.voucher_no, v.status, at.type_name, ai.item_code,"
                          " ai.item_name, " +
                          std::string(kEntryColumns) + export_from_where(sql_.dialect(), org_id, filter, params) +
                          " ORDER BY v.voucher_date, v.voucher_type, v.voucher_no, e.entry_no";
  return sql_.each_row_values(sql, std::move(params), [&](const db::Row& r) {
    EntryExportRow x;
    x.date = Date::parse(r.text(0)).value_or(Date{});
    x.word = r.text(1);
    x.number = static_cast<int>(r.integer(2));
    x.status = voucher_status_from(r.integer(3)).value_or(VoucherStatus::voided);
    // Auxiliary columns come from LEFT JOINs and are null for lines without an auxiliary item;
    // they become empty strings here.
    x.auxiliary_type_name = r.is_null(4) ? "" : r.text(4);
    x.auxiliary_item_code = r.is_null(5) ? "" : r.text(5);
    x.auxiliary_item_name = r.is_null(6) ? "" : r.text(6);
    // The entry columns follow the seven voucher and auxiliary columns, so they are read from
    // index 7.
    x.entry = read_entry(r, 7);
    return visit(x);
  });
}

// Uses the display name, or the username when the display name is empty; a user of another org or
// no user yields not_found.
Result<std::string> VoucherRepository::user_name(std::int64_t org_id, std::int64_t user_id) {
  auto row = sql_.query_one("SELECT display_name, username FROM users WHERE org_id = ? AND id = ?", org_id, user_id);
  if (!row) return row.error();
  if (!*row) return make_error("not_found", tr("用户不存在", "User not found"));
  const std::string display = (*row)->text(0);
  return display.empty() ? (*row)->text(1) : display;
}

}  // namespace tovrel::accounting

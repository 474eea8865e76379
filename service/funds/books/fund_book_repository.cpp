/*
 * Reads and writes the fund side's links to the books, and the figures the month-end check
 * compares, for one organisation at a time. Links live in two tables, one row per money account
 * (keyed by kind and id) and one per fee item. Links are written as upserts and removed by delete,
 * so saving again replaces the subject rather than adding a row. The check's readers return zero
 * or an empty list, not an error, when nothing matches.
 */
#include "funds/books/fund_book_repository.h"

#include "funds/books/fund_books.h"

namespace tovrel::funds {

namespace {

// Turns a single-row read into an optional id: errors pass through, no row gives nullopt, and
// otherwise the first column is read as an integer.
Result<std::optional<std::int64_t>> first_id(Result<std::optional<db::Row>> row) {
  if (!row) return row.error();
  if (!*row) return std::optional<std::int64_t>{};
  return std::optional<std::int64_t>{(*row)->integer(0)};
}

}  // namespace

// Fund accounts are filtered to status 1, while platform accounts are taken whatever their state.
// The LEFT JOIN keeps unlinked accounts with an empty subject_id, and the bank name or the
// platform fills the same third slot of MoneyAccountName.
Result<std::vector<LinkedAccount>> FundBookRepository::money_accounts(std::int64_t org_id) {
  std::vector<LinkedAccount> out;
  auto funds = sql_.query(
      "SELECT a.id, a.account_name, a.account_no, a.bank_name, a.currency_code, l.subject_id FROM fund_accounts a"
      " LEFT JOIN fund_account_subjects l ON l.org_id = a.org_id AND l.account_kind = 'fund' AND l.account_id = a.id"
      " WHERE a.org_id = ? AND a.status = 1 ORDER BY a.id",
      org_id);
  if (!funds) return funds.error();
  for (const auto& r : *funds)
    out.push_back({"fund", r.integer(0), {r.text(1), r.text(2), r.text(3), r.text(4)}, r.optional_integer(5)});
  auto platforms = sql_.query(
      "SELECT a.id, a.account_name, a.account_no, a.platform, a.currency_code, l.subject_id FROM payment_platform_accounts a"
      " LEFT JOIN fund_account_subjects l ON l.org_id = a.org_id AND l.account_kind = 'platform' AND l.account_id = a.id"
      " WHERE a.org_id = ? ORDER BY a.id",
      org_id);
  if (!platforms) return platforms.error();
  for (const auto& r : *platforms)
    out.push_back({"platform", r.integer(0), {r.text(1), r.text(2), r.text(3), r.text(4)}, r.optional_integer(5)});
  return out;
}

Result<std::optional<MoneyAccountName>> FundBookRepository::account(std::int64_t org_id, std::string_view kind, std::int64_t id) {
  // Any kind other than "platform" reads fund_accounts, which is why save_account_link checks the
  // kind first. Unlike money_accounts, this read has no status filter.
  auto row = sql_.query_one(kind == "platform"
                                ? "SELECT account_name, account_no, platform, currency_code FROM payment_platform_accounts"
                                  " WHERE org_id = ? AND id = ?"
                                : "SELECT account_name, account_no, bank_name, currency_code FROM fund_accounts WHERE org_id = ? AND id = ?",
                            org_id, id);
  if (!row) return row.error();
  if (!*row) return std::optional<MoneyAccountName>{};
  return std::optional<MoneyAccountName>{MoneyAccountName{(*row)->text(0), (*row)->text(1), (*row)->text(2), (*row)->text(3)}};
}

Result<std::optional<std::int64_t>> FundBookRepository::linked_subject(std::int64_t org_id, std::string_view kind,
                                                                       std::int64_t account_id) {
  return first_id(sql_.query_one(
      "SELECT subject_id FROM fund_account_subjects WHERE org_id = ? AND account_kind = ? AND account_id = ?", org_id, kind,
      account_id));
}

Result<bool> FundBookRepository::subject_held_elsewhere(std::int64_t org_id, std::int64_t subject_id, std::string_view kind,
                                                        std::int64_t account_id) {
  // The NOT clause leaves out the account's own row, so an account that already holds the subject
  // gets false.
  auto row = sql_.query_one(
      "SELECT account_kind, account_id FROM fund_account_subjects WHERE org_id = ? AND subject_id = ?"
      " AND NOT (account_kind = ? AND account_id = ?)",
      org_id, subject_id, kind, account_id);
  if (!row) return row.error();
  return row->has_value();
}

Result<void> FundBookRepository::link_account(std::int64_t org_id, std::string_view kind, std::int64_t account_id,
                                              std::int64_t subject_id, std::int64_t now_ms) {
  // The upsert keys on organisation, kind and account, so saving again replaces that account's
  // subject and timestamp in place.
  auto saved = sql_.execute(
      "INSERT INTO fund_account_subjects (org_id, account_kind, account_id, subject_id, updated_at) VALUES (?, ?, ?, ?, ?)"
      " ON CONFLICT (org_id, account_kind, account_id) DO UPDATE SET subject_id = excluded.subject_id, updated_at = excluded.updated_at",
      org_id, kind, account_id, subject_id, now_ms);
  if (!saved) return saved.error();
  return {};
}

Result<void> FundBookRepository::unlink_account(std::int64_t org_id, std::string_view kind, std::int64_t account_id) {
  // Deleting a link that does not exist is not treated as an error.
  auto gone = sql_.execute("DELETE FROM fund_account_subjects WHERE org_id = ? AND account_kind = ? AND account_id = ?", org_id,
                           kind, account_id);
  if (!gone) return gone.error();
  return {};
}

Result<std::vector<LinkedFeeItem>> FundBookRepository::fee_items(std::int64_t org_id) {
  // Hidden items are left out; the LEFT JOIN keeps unlinked items with an empty subject_id.
  auto rows = sql_.query(
      "SELECT i.id, i.item_name, l.subject_id FROM fund_fee_items i LEFT JOIN fund_item_subjects l"
      " ON l.org_id = i.org_id AND l.fee_item_id = i.id WHERE i.org_id = ? AND i.hidden = 0 ORDER BY i.id",
      org_id);
  if (!rows) return rows.error();
  std::vector<LinkedFeeItem> out;
  for (const auto& r : *rows) out.push_back({r.integer(0), r.text(1), r.optional_integer(2)});
  return out;
}

// This checks existence only, whether the item is hidden or not.
Result<bool> FundBookRepository::has_fee_item(std::int64_t org_id, std::int64_t item_id) {
  auto row = sql_.query_one("SELECT id FROM fund_fee_items WHERE org_id = ? AND id = ?", org_id, item_id);
  if (!row) return row.error();
  return row->has_value();
}

Result<std::optional<std::int64_t>> FundBookRepository::item_subject(std::int64_t org_id, std::int64_t item_id) {
  return first_id(sql_.query_one("SELECT subject_id FROM fund_item_subjects WHERE org_id = ? AND fee_item_id = ?", org_id, item_id));
}

Result<void> FundBookRepository::link_item(std::int64_t org_id, std::int64_t item_id, std::int64_t subject_id, std::int64_t now_ms) {
  // The upsert is keyed by organisation and item, so a second save replaces the item's subject.
  auto saved = sql_.execute(
      "INSERT INTO fund_item_subjects (org_id, fee_item_id, subject_id, updated_at) VALUES (?, ?, ?, ?)"
      " ON CONFLICT (org_id, fee_item_id) DO UPDATE SET subject_id = excluded.subject_id, updated_at = excluded.updated_at",
      org_id, item_id, subject_id, now_ms);
  if (!saved) return saved.error();
  return {};
}

Result<void> FundBookRepository::unlink_item(std::int64_t org_id, std::int64_t item_id) {
  auto gone = sql_.execute("DELETE FROM fund_item_subjects WHERE org_id = ? AND fee_item_id = ?", org_id, item_id);
  if (!gone) return gone.error();
  return {};
}

Result<Money> FundBookRepository::journal_balance(std::int64_t org_id, std::int64_t account_id, Date day) {
  // Sums every day's in minus out up to and including day, so the result is the running balance
  // since the first journal day. For example, days of +500/−200 and +0/−100 cents give 200. No
  // rows give 0 through COALESCE, and the day is compared as its to_string text.
  auto row = sql_.query_one(
      "SELECT COALESCE(SUM(in_cents - out_cents), 0) FROM fund_journal_days WHERE org_id = ? AND account_id = ? AND day <= ?", org_id,
      account_id, day.to_string());
  if (!row) return row.error();
  return Money{*row ? (*row)->integer(0) : 0};
}

Result<UnbookedDocuments> FundBookRepository::unbooked(std::int64_t org_id, std::int64_t account_id, Date start, Date end,
                                                       std::size_t keep) {
  // Every row is counted, but only the first keep rows in the query's order are stored, so count
  // may exceed first.size().
  UnbookedDocuments out;
  auto visit = [&](const db::Row& r) -> Result<void> {
    ++out.count;
    if (out.first.size() < keep)
      out.first.push_back({r.text(0), r.text(1), r.text(2), r.text(3), r.text(4), Money{r.integer(5)}});
    return {};
  };
  // Placeholders bind in text order: the first three arguments belong to kMonthPostingsSql, then
  // account_id, then the voucher lookup's org_id. Several postings of one document on the account
  // form one group, with amounts summed and the earliest day and smallest direction kept. A
  // document counts as booked once any linked voucher has a status other than 4.
  auto listed = sql_.each_row(
      visit,
      "SELECT x.kind, x.ref, x.number, MIN(x.day), MIN(x.direction), SUM(x.amount_cents) FROM (" + std::string(kMonthPostingsSql) +
          ") x WHERE x.account_id = ? AND NOT EXISTS (SELECT 1 FROM fund_document_vouchers d JOIN vouchers v"
          "   ON v.org_id = d.org_id AND v.id = d.voucher_id"
          "   WHERE d.org_id = ? AND d.doc_kind = x.kind AND d.doc_ref = x.ref AND v.status <> 4)"
          " GROUP BY x.kind, x.ref, x.number ORDER BY MIN(x.day), x.ref",
      org_id, start.to_string(), end.to_string(), account_id, org_id);
  if (!listed) return listed.error();
  return out;
}

Result<Money> FundBookRepository::unposted_movement(std::int64_t org_id, std::int64_t subject_id, Date day) {
  // Sums debit minus credit over entries on the subject from vouchers with status 0, 1 or 2 dated
  // up to day. When there are no such entries, the result is 0.
  auto row = sql_.query_one(
      "SELECT COALESCE(SUM(e.debit_cents - e.credit_cents), 0) FROM voucher_entries e JOIN vouchers v"
      " ON v.org_id = e.org_id AND v.id = e.voucher_id WHERE e.org_id = ? AND e.subject_id = ? AND v.status IN (0, 1, 2)"
      " AND v.voucher_date <= ?",
      org_id, subject_id, day.to_string());
  if (!row) return row.error();
  return Money{*row ? (*row)->integer(0) : 0};
}

}  // namespace tovrel::funds

/*
 * Stores and reads receipts, each query limited to one organisation. Reads share a single SELECT,
 * which `receipt_of` decodes by column position. New receipts are inserted as pending under a
 * number that is either given or drawn from a per-day "SK" sequence. The unique (organisation,
 * number) key settles a race between two writers. Update, confirm and void change a row only while
 * it is pending, and report a conflict when no row matched. The account and settlement checks
 * support the handlers and `confirm_receipt`.
 */
#include "funds/receipts/receipt_repository.h"

#include <cstdio>

#include "db/sql_text.h"
#include "errors.h"
#include "funds/accounts/fund_setup.h"
#include "funds/journal/journal_rules.h"
#include "funds/receipts/receipt_rules.h"
#include "db/concurrency.h"
#include "i18n.h"

namespace tovrel::funds {

namespace {

// The column order must match the indices used in `receipt_of`. The LEFT JOIN keeps receipts with
// no account, or an account of another organisation, and gives them an empty account name.
const char* const kSelect =
    "SELECT r.id, r.receipt_no, r.account_id, COALESCE(a.account_name, ''), r.shop_id, r.source, r.amount_cents,"
    " r.currency_code, r.receipt_date, r.status, r.settlement_id, r.remark, r.cny_cents, r.rate_micros, r.rate_day,"
    " r.posting_id, r.confirmed_at, r.created_at"
    " FROM fund_receipts r LEFT JOIN fund_accounts a ON a.id = r.account_id AND a.org_id = r.org_id";

// The indices 0 to 17 follow the columns of `kSelect` one for one. A null receipt date leaves the
// date unset.
Receipt receipt_of(const db::Row& r) {
  Receipt x;
  x.id = r.integer(0);
  x.number = r.text(1);
  x.fields.account_id = r.optional_integer(2);
  x.account_name = r.text(3);
  x.fields.shop_id = r.text(4);
  x.fields.source = r.text(5);
  x.fields.amount = Money{r.integer(6)};
  x.fields.currency = r.text(7);
  if (auto d = r.optional_text(8)) x.fields.receipt_date = Date::parse(*d);
  x.status = r.text(9);
  x.fields.settlement_id = r.text(10);
  x.fields.remark = r.text(11);
  x.cny_cents = r.optional_integer(12);
  x.rate_micros = r.optional_integer(13);
  x.rate_day = r.optional_text(14);
  x.posting_id = r.optional_integer(15);
  x.confirmed_at = r.optional_integer(16);
  x.created_at = r.integer(17);
  return x;
}

std::optional<std::string> day_text(const std::optional<Date>& d) {
  return d ? std::optional<std::string>{d->to_string()} : std::nullopt;
}

// Update, confirm and void all return this error when their pending-only UPDATE changes no row.
Error changed_meanwhile() {
  return conflict(tr("收款单已被他人处理，请刷新后重试", "The receipt was changed meanwhile; reload and try again"));
}

}  // namespace

// The count runs first. When it is zero, the page query is skipped and an empty page is returned.
Result<ReceiptPage> ReceiptRepository::list(std::int64_t org_id, const ReceiptFilter& f, const db::Paging& paging) {
  db::ListQuery q("r.org_id", org_id);
  if (f.status) q.where("r.status = ?", {*f.status});
  if (f.source) q.where("r.source = ?", {*f.source});
  if (f.from) q.where("r.receipt_date >= ?", {f.from->to_string()});
  if (f.to) q.where("r.receipt_date <= ?", {f.to->to_string()});
  if (f.search) {
    const std::string pattern = db::like_contains(*f.search);
    // One escaped "contains" pattern is bound twice, so a search matches either the receipt number
    // or the remark.
    q.where("r.receipt_no LIKE ? ESCAPE '\\' OR r.remark LIKE ? ESCAPE '\\'", {pattern, pattern});
  }
  ReceiptPage page;
  auto total = q.count(sql_, "FROM fund_receipts r");
  if (!total) return total.error();
  page.total = *total;
  if (page.total == 0) return page;
  // Undated receipts sort as an empty string, which is the lowest value, so in descending order
  // they come last. Ties fall back to the newest id first.
  auto rows = q.page(sql_, kSelect, "COALESCE(r.receipt_date, '') DESC, r.id DESC", paging);
  if (!rows) return rows.error();
  for (const auto& r : *rows) page.rows.push_back(receipt_of(r));
  return page;
}

Result<std::optional<Receipt>> ReceiptRepository::find(std::int64_t org_id, std::int64_t id, bool lock) {
  auto row = sql_.query_one(std::string(kSelect) + " WHERE r.org_id = ? AND r.id = ?" + (lock ? db::lock_clause(sql_, db::RowLock::exclusive, "r") : ""),
                            org_id, id);
  if (!row) return row.error();
  if (!*row) return std::optional<Receipt>{};
  return std::optional<Receipt>{receipt_of(**row)};
}

// "SK" plus the day as YYYYMMDD is 10 characters, so the sequence is read from offset 10. For
// example, a last number of SKyyyymmdd0012 gives 13 and the new number SKyyyymmdd0013. The upper
// bound is the prefix followed by "~", which sorts after every digit, so the range covers every
// number of that day.
Result<std::pair<std::int64_t, std::string>> ReceiptRepository::add(std::int64_t org_id, const ReceiptFields& r,
                                                                     std::int64_t user_id, std::int64_t now_ms,
                                                                     const std::optional<std::string>& given) {
  if (given) return insert_numbered(org_id, *given, r, user_id, now_ms);
  const Date today = local_date_of(now_ms);
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "SK%04d%02d%02d", today.year, today.month, today.day);
  // Longest first: past 9999 in a day the sequence grows a digit, and "…10000" sorts before "…9999".
  auto last = sql_.query_one(
      "SELECT receipt_no FROM fund_receipts WHERE org_id = ? AND receipt_no >= ? AND receipt_no < ?"
      " ORDER BY LENGTH(receipt_no) DESC, receipt_no DESC LIMIT 1",
      org_id, std::string(prefix), std::string(prefix) + "~");
  if (!last) return last.error();
  long sequence = 1;
  if (*last) sequence = std::atol((*last)->text(0).c_str() + 10) + 1;
  char number[32];
  std::snprintf(number, sizeof number, "%s%04ld", prefix, sequence);
  return insert_numbered(org_id, number, r, user_id, now_ms);
}

// Every insert starts in status 'pending'. On a duplicate number, DO NOTHING makes RETURNING yield
// no row, and the caller receives a conflict instead of a database error.
Result<std::pair<std::int64_t, std::string>> ReceiptRepository::insert_numbered(std::int64_t org_id, const std::string& number,
                                                                                 const ReceiptFields& r, std::int64_t user_id,
                                                                                 std::int64_t now_ms) {
  // Two writers of one number meet at the unique key: the second is refused and asks again.
  auto row = sql_.query_one(
      "INSERT INTO fund_receipts (org_id, receipt_no, account_id, shop_id, source, amount_cents, currency_code, receipt_date,"
      " status, settlement_id, remark, created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'pending', ?, ?, ?, ?, ?)"
      " ON CONFLICT (org_id, receipt_no) DO NOTHING RETURNING id",
      org_id, std::string(number), r.account_id, r.shop_id, r.source, r.amount.cents, r.currency, day_text(r.receipt_date),
      r.settlement_id, r.remark, user_id, now_ms, now_ms);
  if (!row) return row.error();
  if (!*row) return conflict(tr("收款单号已被占用，请重试", "The receipt number was just taken; try again"));
  return std::pair{(*row)->integer(0), std::string(number)};
}

// The update succeeds only when exactly one pending row matched. A receipt that was confirmed or
// voided meanwhile is left unchanged.
Result<void> ReceiptRepository::update(std::int64_t org_id, std::int64_t id, const ReceiptFields& r, std::int64_t now_ms) {
  auto done = sql_.execute(
      "UPDATE fund_receipts SET account_id = ?, shop_id = ?, source = ?, amount_cents = ?, currency_code = ?, receipt_date = ?,"
      " settlement_id = ?, remark = ?, updated_at = ? WHERE org_id = ? AND id = ? AND status = 'pending'",
      r.account_id, r.shop_id, r.source, r.amount.cents, r.currency, day_text(r.receipt_date), r.settlement_id, r.remark, now_ms,
      org_id, id);
  if (!done) return done.error();
  if (*done != 1) return changed_meanwhile();
  return {};
}

// The confirmation fields are written in the same statement that moves the receipt from pending to
// confirmed, so they never appear on a receipt that is not confirmed.
Result<void> ReceiptRepository::confirm(std::int64_t org_id, std::int64_t id, const Confirmation& c, std::int64_t user_id,
                                        std::int64_t now_ms) {
  auto done = sql_.execute(
      "UPDATE fund_receipts SET status = 'confirmed', cny_cents = ?, rate_micros = ?, rate_day = ?, posting_id = ?,"
      " confirmed_by = ?, confirmed_at = ?, updated_at = ? WHERE org_id = ? AND id = ? AND status = 'pending'",
      c.cny.cents, c.rate_micros, c.rate_day, c.posting_id, user_id, now_ms, now_ms, org_id, id);
  if (!done) return done.error();
  if (*done != 1) return changed_meanwhile();
  return {};
}

Result<void> ReceiptRepository::void_receipt(std::int64_t org_id, std::int64_t id, std::int64_t user_id, std::int64_t now_ms) {
  auto done = sql_.execute(
      "UPDATE fund_receipts SET status = 'void', voided_by = ?, voided_at = ?, updated_at = ?"
      " WHERE org_id = ? AND id = ? AND status = 'pending'",
      user_id, now_ms, now_ms, org_id, id);
  if (!done) return done.error();
  if (*done != 1) return changed_meanwhile();
  return {};
}

// A missing account is "not found", and any status other than 1 counts as deleted. Only a live
// account returns its currency code.
Result<std::string> ReceiptRepository::check_account(std::int64_t org_id, std::int64_t account_id) {
  auto row = sql_.query_one("SELECT status, currency_code FROM fund_accounts WHERE org_id = ? AND id = ?", org_id, account_id);
  if (!row) return row.error();
  if (!*row) return not_found(tr("收款账户不存在", "Receiving account not found"));
  if ((*row)->integer(0) != 1) return conflict(tr("收款账户已删除", "The receiving account is deleted"));
  return (*row)->text(1);
}

// The settlement table is matched by the settlement number, not by a row id.
Result<bool> ReceiptRepository::has_settlement(std::int64_t org_id, const std::string& settlement_id) {
  // Held until the receipt is saved, so an undo of the settlement's import either waits and then
  // sees the receipt, or has already removed the settlement and this finds none.
  auto row = sql_.query_one("SELECT 1 FROM amazon_settlements s WHERE s.org_id = ? AND s.settlement_id = ?" +
                                db::lock_clause(sql_, db::RowLock::share, "s"),
                            org_id, settlement_id);
  if (!row) return row.error();
  return row->has_value();
}

// `ensure_system_item` supplies the income item `kReceiptItem` that receipt postings are filed
// under.
Result<std::int64_t> ReceiptRepository::receipt_item(std::int64_t org_id, std::int64_t now_ms) {
  return ensure_system_item(sql_, org_id, kReceiptItem, FeeItemKind::income, now_ms);
}

}  // namespace tovrel::funds

/*
 * Reads and changes an organisation's fund accounts, payment methods and fee items through one
 * shared db::Sql handle, and every query is filtered by org_id. Each method returns the first
 * failing query's error as it came, or a not_found, conflict or invalid error with a bilingual
 * message. Account changes go through live_account first, which accepts only a status-1 row, and
 * account names are checked by name_free. Defaults are kept at one per payment method: set_default
 * clears the others, archive drops the flag, and restore takes it back only when the method has
 * none.
 */
#include "funds/accounts/account_repository.h"

#include <set>

#include "errors.h"
#include "i18n.h"

namespace tovrel::funds {

// Status 1 is live and 0 archived, so archived picks 0. The LEFT JOIN keeps accounts with no
// method, or a method of another organisation, with an empty method name, and the 1000000 fallback
// sorts them after the methods; ties go by id.
Result<std::vector<FundAccount>> AccountRepository::list(std::int64_t org_id, bool archived) {
  auto rows = sql_.query(
      "SELECT a.id, a.account_name, a.account_no, a.bank_name, a.currency_code, a.payment_method_id,"
      " COALESCE(m.method_name, ''), a.is_default, a.balance_cents FROM fund_accounts a"
      " LEFT JOIN fund_payment_methods m ON m.id = a.payment_method_id AND m.org_id = a.org_id"
      " WHERE a.org_id = ? AND a.status = ? ORDER BY COALESCE(m.sort_index, 1000000), a.id",
      org_id, archived ? 0 : 1);
  if (!rows) return rows.error();
  std::vector<FundAccount> out;
  for (const auto& r : *rows) {
    // Column order matches FundAccount's fields; the nullable payment_method_id becomes an empty
    // optional, any nonzero is_default is true, and the cents are wrapped in Money.
    out.push_back({r.integer(0), r.text(1), r.text(2), r.text(3), r.text(4), r.optional_integer(5), r.text(6),
                   r.integer(7) != 0, Money{r.integer(8)}});
  }
  return out;
}

// The inner JOIN skips a default account whose method is missing or belongs to another
// organisation; ORDER BY m.sort_index picks the first method in display order, and the lowest id
// breaks ties.
Result<std::optional<std::int64_t>> AccountRepository::default_account(std::int64_t org_id) {
  auto row = sql_.query_one(
      "SELECT a.id FROM fund_accounts a JOIN fund_payment_methods m ON m.id = a.payment_method_id AND m.org_id = a.org_id"
      " WHERE a.org_id = ? AND a.status = 1 AND a.is_default = 1 ORDER BY m.sort_index, a.id LIMIT 1",
      org_id);
  if (!row) return row.error();
  // No default anywhere is a success with an empty optional, not an error.
  if (!*row) return std::optional<std::int64_t>{};
  return std::optional<std::int64_t>{(*row)->integer(0)};
}

// The row holds id, status and payment_method_id; a missing account and an archived one give the
// same not_found, so no change reaches an archived account through this check.
Result<db::Row> AccountRepository::live_account(std::int64_t org_id, std::int64_t id) {
  auto row = sql_.query_one("SELECT id, status, payment_method_id FROM fund_accounts WHERE org_id = ? AND id = ?", org_id, id);
  if (!row) return row.error();
  if (!*row || (*row)->integer(1) != 1) return not_found(tr("资金账户不存在", "Fund account not found"));
  return std::move(**row);
}

namespace {

// Status is not filtered, so an archived account's name also blocks; add passes 0 as except_id so
// every same-named account counts.
Result<void> name_free(db::Sql& sql, std::int64_t org_id, const std::string& name, std::int64_t except_id) {
  auto row = sql.query_one("SELECT id FROM fund_accounts WHERE org_id = ? AND account_name = ? AND id <> ?", org_id, name, except_id);
  if (!row) return row.error();
  if (*row) return conflict(tr("已有同名账户：", "An account with this name exists: ") + name);
  return {};
}

}  // namespace

// The method must belong to the same organisation; the new account starts in CNY with a zero
// balance and its id comes from RETURNING.
Result<std::int64_t> AccountRepository::add(std::int64_t org_id, const std::string& name, std::int64_t method_id,
                                            std::int64_t now_ms) {
  auto method = sql_.query_one("SELECT id FROM fund_payment_methods WHERE org_id = ? AND id = ?", org_id, method_id);
  if (!method) return method.error();
  if (!*method) return not_found(tr("支付方式不存在", "Payment method not found"));
  if (auto free = name_free(sql_, org_id, name, 0); !free) return free.error();
  auto row = sql_.query_one(
      "INSERT INTO fund_accounts (org_id, account_name, currency_code, balance_cents, created_at, payment_method_id)"
      " VALUES (?, ?, 'CNY', 0, ?, ?) RETURNING id",
      org_id, name, now_ms, method_id);
  if (!row) return row.error();
  return (*row)->integer(0);
}

// The live check runs before the name check, and name_free excludes this account, so renaming to
// its current name passes.
Result<void> AccountRepository::rename(std::int64_t org_id, std::int64_t id, const std::string& name) {
  auto account = live_account(org_id, id);
  if (!account) return account.error();
  if (auto free = name_free(sql_, org_id, name, id); !free) return free.error();
  auto done = sql_.execute("UPDATE fund_accounts SET account_name = ? WHERE org_id = ? AND id = ?", name, org_id, id);
  if (!done) return done.error();
  return {};
}

// With is_default false only this account is cleared; others of its method are left as they are.
Result<void> AccountRepository::set_default(std::int64_t org_id, std::int64_t id, bool is_default) {
  auto account = live_account(org_id, id);
  if (!account) return account.error();
  // Column 2 of live_account's row is payment_method_id; when it is NULL the equality in the WHERE
  // matches no row, so an account without a method clears nobody.
  if (is_default) {
    // One default per payment method: the others of the method step down in the same transaction.
    auto cleared = sql_.execute(
        "UPDATE fund_accounts SET is_default = 0 WHERE org_id = ? AND payment_method_id = ? AND id <> ?", org_id,
        account->optional_integer(2), id);
    if (!cleared) return cleared.error();
  }
  auto done = sql_.execute("UPDATE fund_accounts SET is_default = ? WHERE org_id = ? AND id = ?", is_default ? 1 : 0, org_id, id);
  if (!done) return done.error();
  return {};
}

// Clearing is_default here is what lets restore decide afresh whether the account may take the
// default back.
Result<void> AccountRepository::archive(std::int64_t org_id, std::int64_t id, std::int64_t user_id, std::int64_t now_ms) {
  auto account = live_account(org_id, id);
  if (!account) return account.error();
  auto done = sql_.execute(
      "UPDATE fund_accounts SET status = 0, is_default = 0, archived_at = ?, archived_by = ? WHERE org_id = ? AND id = ?", now_ms,
      user_id, org_id, id);
  if (!done) return done.error();
  return {};
}

// live_account is not used because the target is archived; the status = 0 condition makes a live
// or missing id change zero rows, and *done is that row count.
Result<void> AccountRepository::restore(std::int64_t org_id, std::int64_t id) {
  auto done = sql_.execute(
      "UPDATE fund_accounts SET status = 1, archived_at = NULL, archived_by = NULL WHERE org_id = ? AND id = ? AND status = 0",
      org_id, id);
  if (!done) return done.error();
  if (*done != 1) return not_found(tr("已删除的账户不存在", "Deleted account not found"));
  // Deleting the default card left its payment method without one; the account coming back takes
  // the place again unless another card of the method has it meanwhile.
  auto defaulted = sql_.execute(
      "UPDATE fund_accounts SET is_default = 1 WHERE org_id = ? AND id = ? AND payment_method_id IS NOT NULL"
      " AND NOT EXISTS (SELECT 1 FROM fund_accounts o WHERE o.org_id = fund_accounts.org_id"
      " AND o.payment_method_id = fund_accounts.payment_method_id AND o.status = 1 AND o.is_default = 1)",
      org_id, id);
  // The subquery also sees the restored row, but archive set its is_default to 0, so only another
  // live default of the method blocks it; a method-less account is never made default, and zero
  // rows changed is still success.
  if (!defaulted) return defaulted.error();
  return {};
}

Result<std::vector<PaymentMethod>> AccountRepository::methods(std::int64_t org_id) {
  auto rows = sql_.query("SELECT id, method_name, sort_index FROM fund_payment_methods WHERE org_id = ? ORDER BY sort_index, id",
                         org_id);
  if (!rows) return rows.error();
  std::vector<PaymentMethod> out;
  // sort_index is narrowed to int to match PaymentMethod::index.
  for (const auto& r : *rows) out.push_back({r.integer(0), r.text(1), static_cast<int>(r.integer(2))});
  return out;
}

// Example with methods 1, 2, 3: (1,2),(2,1),(3,3) passes; (1,1),(1,2),(2,3) sends the set {1,2}
// and is invalid; (1,1),(2,2),(3,3),(3,4) has the right set but four entries and is invalid. The
// index values themselves are not checked, so equal ones tie and sort by id.
Result<void> AccountRepository::reorder_methods(std::int64_t org_id, const std::vector<std::pair<std::int64_t, int>>& order) {
  auto known = methods(org_id);
  if (!known) return known.error();
  std::set<std::int64_t> mine, sent;
  for (const auto& m : *known) mine.insert(m.id);
  for (const auto& [id, index] : order) sent.insert(id);
  if (sent != mine || order.size() != mine.size())
    return invalid(tr("请提交全部支付方式，每种一次", "Send every payment method, each once"));
  // Updates run one by one; on a failure the earlier ones are not undone here.
  for (const auto& [id, index] : order) {
    auto done = sql_.execute("UPDATE fund_payment_methods SET sort_index = ? WHERE org_id = ? AND id = ?", index, org_id, id);
    if (!done) return done.error();
  }
  return {};
}

// Hidden items are left out; built-in ones come first, then by id.
Result<std::vector<FeeItem>> AccountRepository::fee_items(std::int64_t org_id) {
  auto rows = sql_.query(
      "SELECT id, item_name, is_system FROM fund_fee_items WHERE org_id = ? AND hidden = 0 ORDER BY is_system DESC, id", org_id);
  if (!rows) return rows.error();
  std::vector<FeeItem> out;
  for (const auto& r : *rows) out.push_back({r.integer(0), r.text(1), r.integer(2) != 0});
  return out;
}

Result<std::int64_t> AccountRepository::add_fee_item(std::int64_t org_id, const std::string& name, std::int64_t now_ms) {
  // The lookup includes hidden items, so a name is never inserted twice.
  auto same = sql_.query_one("SELECT id, hidden FROM fund_fee_items WHERE org_id = ? AND item_name = ?", org_id, name);
  if (!same) return same.error();
  if (*same) {
    if ((*same)->integer(1) == 0) return conflict(tr("已有同名费用项：", "A fee item with this name exists: ") + name);
    // A removed item of the same name comes back, with the postings it already had.
    auto shown = sql_.execute("UPDATE fund_fee_items SET hidden = 0 WHERE org_id = ? AND id = ?", org_id, (*same)->integer(0));
    if (!shown) return shown.error();
    // The hidden item's id is returned and now_ms is not used on this path.
    return (*same)->integer(0);
  }
  auto row = sql_.query_one("INSERT INTO fund_fee_items (org_id, item_name, created_at) VALUES (?, ?, ?) RETURNING id", org_id,
                            name, now_ms);
  if (!row) return row.error();
  return (*row)->integer(0);
}

// Guards rename and remove: a hidden or missing item is not_found and a built-in one is a
// conflict.
Result<FeeItem> AccountRepository::user_item(std::int64_t org_id, std::int64_t id) {
  auto row = sql_.query_one("SELECT id, item_name, is_system FROM fund_fee_items WHERE org_id = ? AND id = ? AND hidden = 0",
                            org_id, id);
  if (!row) return row.error();
  if (!*row) return not_found(tr("费用项不存在", "Fee item not found"));
  if ((*row)->integer(2) != 0) return conflict(tr("内置费用项不能修改或删除", "A built-in fee item cannot be changed or removed"));
  return FeeItem{(*row)->integer(0), (*row)->text(1), false};
}

Result<void> AccountRepository::rename_fee_item(std::int64_t org_id, std::int64_t id, const std::string& name) {
  auto item = user_item(org_id, id);
  if (!item) return item.error();
  // Hidden items count here too, so renaming onto a hidden item's name is refused.
  auto same = sql_.query_one("SELECT id FROM fund_fee_items WHERE org_id = ? AND item_name = ? AND id <> ?", org_id, name, id);
  if (!same) return same.error();
  if (*same) return conflict(tr("已有同名费用项：", "A fee item with this name exists: ") + name);
  auto done = sql_.execute("UPDATE fund_fee_items SET item_name = ? WHERE org_id = ? AND id = ?", name, org_id, id);
  if (!done) return done.error();
  return {};
}

Result<void> AccountRepository::remove_fee_item(std::int64_t org_id, std::int64_t id) {
  auto item = user_item(org_id, id);
  if (!item) return item.error();
  // LIMIT 1 only asks whether any posting uses the item.
  auto used = sql_.query_one("SELECT 1 FROM fund_postings WHERE org_id = ? AND fee_item_id = ? LIMIT 1", org_id, id);
  if (!used) return used.error();
  auto done = *used ? sql_.execute("UPDATE fund_fee_items SET hidden = 1 WHERE org_id = ? AND id = ?", org_id, id)
                    : sql_.execute("DELETE FROM fund_fee_items WHERE org_id = ? AND id = ?", org_id, id);
  if (!done) return done.error();
  return {};
}

}  // namespace tovrel::funds

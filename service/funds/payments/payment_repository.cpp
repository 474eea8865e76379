/*
 * Reads and writes one organisation's payment requests and their lines, plus the payment methods,
 * accounts, fee items and suppliers those requests point at. Every statement filters on org_id,
 * and every join also matches org_id, so a reference into another organisation shows up as a blank
 * name. All request reads share one column list and join set, and request_of maps each row to a
 * PaymentRequest by column position. Status-changing writes put the expected audit_status in their
 * WHERE clause and report a conflict when the update does not hit exactly one row. add and replace
 * resolve the supplier and the line total first, then write the request, then its lines.
 */
#include "funds/payments/payment_repository.h"

#include "db/sql_text.h"
#include "errors.h"
#include "funds/accounts/fund_setup.h"
#include "funds/payments/payment_rules.h"
#include "db/concurrency.h"
#include "i18n.h"

namespace tovrel::funds {

namespace {

// A user's name as the lists show it: the display name, else the login name.
std::string user_name(std::string_view alias) {
  // The alias is spliced into the SQL text rather than bound, so it is only ever called with the
  // aliases uc, ua and up that kFrom joins.
  const std::string a(alias);
  // NULLIF turns an empty display name into NULL so the login name wins; when the LEFT JOIN finds
  // no user, both are NULL and the result is ''.
  return "COALESCE(NULLIF(" + a + ".display_name, ''), " + a + ".username, '')";
}

// Yields 25 columns, indices 0 to 24, and request_of reads them by position, so any column added,
// removed or reordered here must be matched there.
const std::string kSelect =
    "SELECT r.id, r.request_no, r.purchase_no, r.payment_method_id, COALESCE(m.method_name, ''), r.account_id,"
    " COALESCE(a.account_name, ''), r.audit_status, r.total_cents, r.product_name, r.sku, r.image_url, r.remark,"
    " r.supplier_id, COALESCE(s.supplier_name, ''), " +
    user_name("uc") + ", " + user_name("ua") + ", " + user_name("up") +
    ", r.created_at, r.audited_at, r.paid_at, r.expected_pay_date, COALESCE(s.bank_name, ''),"
    " COALESCE(s.bank_account_name, ''), COALESCE(s.bank_account_no, '')";

// LEFT JOINs keep a request visible when its method, account, supplier or user is missing; those
// names then come back as '' through the COALESCEs in kSelect.
const std::string kFrom =
    " FROM payment_requests r"
    " LEFT JOIN fund_payment_methods m ON m.id = r.payment_method_id AND m.org_id = r.org_id"
    " LEFT JOIN fund_accounts a ON a.id = r.account_id AND a.org_id = r.org_id"
    " LEFT JOIN payment_suppliers s ON s.id = r.supplier_id AND s.org_id = r.org_id"
    " LEFT JOIN users uc ON uc.id = r.created_by AND uc.org_id = r.org_id"
    " LEFT JOIN users ua ON ua.id = r.audited_by AND ua.org_id = r.org_id"
    " LEFT JOIN users up ON up.id = r.paid_by AND up.org_id = r.org_id";

// Columns wrapped in COALESCE are never NULL and are read with text(); columns that can be NULL
// (method, account, supplier, audit and pay times, expected date) are read as optionals.
PaymentRequest request_of(const db::Row& r) {
  PaymentRequest p;
  p.id = r.integer(0);
  p.number = r.text(1);
  p.purchase_no = r.text(2);
  p.method_id = r.optional_integer(3);
  p.method_name = r.text(4);
  p.account_id = r.optional_integer(5);
  p.account_name = r.text(6);
  p.status = r.integer(7);
  p.total = Money{r.integer(8)};
  p.product_name = r.text(9);
  p.sku = r.text(10);
  p.image = r.text(11);
  p.remark = r.text(12);
  p.supplier_id = r.optional_integer(13);
  p.supplier_name = r.text(14);
  p.creator_name = r.text(15);
  p.auditor_name = r.text(16);
  p.payer_name = r.text(17);
  p.created_at = r.integer(18);
  p.audited_at = r.optional_integer(19);
  p.paid_at = r.optional_integer(20);
  p.expected_pay_date = r.optional_text(21);
  // The bank details come from the supplier row as it stands now, through the join, not from
  // anything stored on the request.
  p.supplier_bank = {r.text(22), r.text(23), r.text(24)};
  return p;
}

}  // namespace

Result<RequestPage> PaymentRepository::list(std::int64_t org_id, const RequestFilter& f, const db::Paging& paging) {
  db::ListQuery q("r.org_id", org_id);
  if (f.status) q.where("r.audit_status = ?", {std::int64_t{*f.status}});
  if (f.method_id) q.where("r.payment_method_id = ?", {*f.method_id});
  // date_type 1 filters the expected pay date as text, so the string from to_string must sort in
  // date order; other types compare millisecond timestamps.
  if (f.date_type == 1) {
    if (f.from) q.where("r.expected_pay_date >= ?", {f.from->to_string()});
    if (f.to) q.where("r.expected_pay_date <= ?", {f.to->to_string()});
  } else {
    // Any date_type other than 1 or 2 filters on the creation time.
    const std::string column = f.date_type == 2 ? "r.paid_at" : "r.created_at";
    // The start bound is the epoch millisecond at which the local day begins; for from = to = one
    // day the range covers that whole day.
    if (f.from) q.where(column + " >= ?", {local_day_start_ms(*f.from)});
    // Before the start of the next day: the end date counts whole.
    if (f.to) q.where(column + " < ?", {local_day_start_ms(*f.to, 1)});
  }
  // One search box serves both numbers; the flag picks which column it matches.
  q.where_contains(f.by_purchase_no ? "r.purchase_no" : "r.request_no", f.search);
  q.where_contains("r.remark", f.remark);
  RequestPage page;
  // The count runs without the joins, which is valid because every filter above names only r
  // columns.
  auto total = q.count(sql_, "FROM payment_requests r");
  if (!total) return total.error();
  page.total = *total;
  // With no matching rows the page query is skipped and an empty page with total 0 is returned.
  if (page.total == 0) return page;
  // id breaks ties between requests created in the same millisecond, keeping page boundaries
  // stable.
  auto rows = q.page(sql_, kSelect + kFrom, "r.created_at DESC, r.id DESC", paging);
  if (!rows) return rows.error();
  for (const auto& r : *rows) page.rows.push_back(request_of(r));
  return page;
}

// With lock set, rows are ordered by id before the lock clause, so two callers locking overlapping
// sets take the rows in the same order; without it no order is set.
Result<std::vector<PaymentRequest>> PaymentRepository::find_many(std::int64_t org_id, const std::vector<std::int64_t>& ids,
                                                                bool lock) {
  db::ListQuery q("r.org_id", org_id);
  q.where_in("r.id", ids);
  auto rows = sql_.query_values(kSelect + kFrom + " " + q.sql() + (lock ? " ORDER BY r.id" + db::lock_clause(sql_, db::RowLock::exclusive, "r") : ""),
                                q.params());
  if (!rows) return rows.error();
  std::vector<PaymentRequest> out;
  for (const auto& r : *rows) out.push_back(request_of(r));
  return out;
}

// A missing id, or one that belongs to another organisation, gives an empty optional rather than
// an error.
Result<std::optional<PaymentRequest>> PaymentRepository::find(std::int64_t org_id, std::int64_t id, bool lock) {
  auto found = find_many(org_id, {id}, lock);
  if (!found) return found.error();
  if (found->empty()) return std::optional<PaymentRequest>{};
  return std::optional<PaymentRequest>{std::move(found->front())};
}

// Lines come back in id order, the order insert_lines wrote them; posted_at is filled only when
// the line has a posting that the join finds.
Result<std::vector<RequestLine>> PaymentRepository::lines(std::int64_t org_id, std::int64_t request_id) {
  auto rows = sql_.query(
      "SELECT l.id, l.request_id, l.fee_item_id, COALESCE(fi.item_name, ''), l.sku, l.amount_cents, l.created_at,"
      " l.posting_id, p.posted_at, l.quantity FROM payment_request_lines l"
      " LEFT JOIN fund_fee_items fi ON fi.id = l.fee_item_id AND fi.org_id = l.org_id"
      " LEFT JOIN fund_postings p ON p.id = l.posting_id AND p.org_id = l.org_id"
      " WHERE l.org_id = ? AND l.request_id = ? ORDER BY l.id",
      org_id, request_id);
  if (!rows) return rows.error();
  std::vector<RequestLine> out;
  for (const auto& r : *rows)
    out.push_back({.id = r.integer(0), .request_id = r.integer(1), .fee_item_id = r.optional_integer(2),
                   .posting_id = r.optional_integer(7), .quantity = r.optional_integer(9), .fee_item_name = r.text(3), .sku = r.text(4),
                   .amount = Money{r.integer(5)}, .created_at = r.integer(6), .posted_at = r.optional_integer(8)});
  return out;
}

// Returns every request with status 1, unpaged, oldest audit first with id breaking ties.
Result<std::vector<PaymentRequest>> PaymentRepository::pending_payment(std::int64_t org_id, const std::optional<std::string>& search) {
  db::ListQuery q("r.org_id", org_id);
  q.where("r.audit_status = 1");
  q.where_contains("r.request_no", search);
  auto rows = sql_.query_values(kSelect + kFrom + " " + q.sql() + " ORDER BY r.audited_at, r.id", q.params());
  if (!rows) return rows.error();
  std::vector<PaymentRequest> out;
  for (const auto& r : *rows) out.push_back(request_of(r));
  return out;
}

// A compare-and-set on audit_status: the update applies only if the row still holds from, and sets
// it to to. For example, moving 0 to 1 with Stamp::audited writes audited_by and audited_at; if
// another user moved it first, no row matches and a conflict is returned.
Result<void> PaymentRepository::move(std::int64_t org_id, std::int64_t id, std::int64_t from, std::int64_t to, Stamp stamp,
                                     std::int64_t user_id, std::int64_t now_ms) {
  // Any stamp other than audited or paid writes the closed columns.
  const char* columns = stamp == Stamp::audited ? "audited_by = ?, audited_at = ?"
                        : stamp == Stamp::paid  ? "paid_by = ?, paid_at = ?"
                                                : "closed_by = ?, closed_at = ?";
  // Placeholders bind in order: to, user_id, now_ms for the SET part, then org_id, id, from for
  // the WHERE part.
  auto moved = sql_.execute(std::string("UPDATE payment_requests SET audit_status = ?, ") + columns +
                                " WHERE org_id = ? AND id = ? AND audit_status = ?",
                            to, user_id, now_ms, org_id, id, from);
  if (!moved) return moved.error();
  if (*moved != 1) return conflict(tr("请款单已被他人处理，请刷新后重试", "The payment request was changed meanwhile; reload and try again"));
  return {};
}

// Allowed only while the status is 0 or 1; passing nullopt clears the method or account.
Result<void> PaymentRepository::set_method(std::int64_t org_id, std::int64_t id, std::optional<std::int64_t> method_id,
                                           std::optional<std::int64_t> account_id) {
  auto done = sql_.execute(
      "UPDATE payment_requests SET payment_method_id = ?, account_id = ? WHERE org_id = ? AND id = ? AND audit_status IN (0, 1)",
      method_id, account_id, org_id, id);
  if (!done) return done.error();
  if (*done != 1) return conflict(tr("请款单已被他人处理，请刷新后重试", "The payment request was changed meanwhile; reload and try again"));
  return {};
}

Result<void> PaymentRepository::set_remark(std::int64_t org_id, std::int64_t id, const std::string& remark) {
  auto done = sql_.execute("UPDATE payment_requests SET remark = ? WHERE org_id = ? AND id = ? AND audit_status IN (0, 1)",
                           remark, org_id, id);
  if (!done) return done.error();
  if (*done != 1) return conflict(tr("请款单已被他人处理，请刷新后重试", "The payment request was changed meanwhile; reload and try again"));
  return {};
}

// Has no status guard and ignores the row count, so an id that matches nothing still returns
// success.
Result<void> PaymentRepository::set_line_posting(std::int64_t org_id, std::int64_t line_id, std::int64_t posting_id) {
  auto done = sql_.execute("UPDATE payment_request_lines SET posting_id = ? WHERE org_id = ? AND id = ?", posting_id, org_id,
                           line_id);
  if (!done) return done.error();
  return {};
}

// True exactly when the method exists in this organisation.
Result<bool> PaymentRepository::has_method(std::int64_t org_id, std::int64_t method_id) {
  auto row = sql_.query_one("SELECT id FROM fund_payment_methods WHERE org_id = ? AND id = ?", org_id, method_id);
  if (!row) return row.error();
  return row->has_value();
}

// live is true only for account status 1; an unknown account gives an empty optional.
Result<std::optional<PayingAccount>> PaymentRepository::paying_account(std::int64_t org_id, std::int64_t account_id) {
  auto row = sql_.query_one("SELECT payment_method_id, status, currency_code FROM fund_accounts WHERE org_id = ? AND id = ?", org_id,
                            account_id);
  if (!row) return row.error();
  if (!*row) return std::optional<PayingAccount>{};
  return std::optional<PayingAccount>{
      PayingAccount{.method_id = (*row)->optional_integer(0), .live = (*row)->integer(1) == 1, .currency = (*row)->text(2)}};
}

// Lists only accounts with status 1, the default ones first, then by id.
Result<std::vector<MethodAccount>> PaymentRepository::accounts_of_method(std::int64_t org_id, std::int64_t method_id) {
  auto rows = sql_.query(
      "SELECT id, account_name, is_default FROM fund_accounts WHERE org_id = ? AND payment_method_id = ? AND status = 1"
      " ORDER BY is_default DESC, id",
      org_id, method_id);
  if (!rows) return rows.error();
  std::vector<MethodAccount> out;
  for (const auto& r : *rows) out.push_back({.id = r.integer(0), .name = r.text(1), .is_default = r.integer(2) == 1});
  return out;
}

// False both for an item that does not exist and for one marked hidden.
Result<bool> PaymentRepository::fee_item_usable(std::int64_t org_id, std::int64_t item_id) {
  auto row = sql_.query_one("SELECT hidden FROM fund_fee_items WHERE org_id = ? AND id = ?", org_id, item_id);
  if (!row) return row.error();
  return *row && (*row)->integer(0) == 0;
}

Result<std::vector<Supplier>> PaymentRepository::suppliers(std::int64_t org_id) {
  auto rows = sql_.query(
      "SELECT id, supplier_name, bank_name, bank_account_name, bank_account_no FROM payment_suppliers WHERE org_id = ?"
      " ORDER BY supplier_name",
      org_id);
  if (!rows) return rows.error();
  std::vector<Supplier> out;
  for (const auto& r : *rows) out.push_back({.id = r.integer(0), .name = r.text(1), .bank = {r.text(2), r.text(3), r.text(4)}});
  return out;
}

// When several active accounts are marked default, the lowest id wins.
Result<std::optional<std::int64_t>> PaymentRepository::default_account_of(std::int64_t org_id, std::int64_t method_id) {
  auto row = sql_.query_one(
      "SELECT id FROM fund_accounts WHERE org_id = ? AND payment_method_id = ? AND is_default = 1 AND status = 1 ORDER BY id LIMIT 1",
      org_id, method_id);
  if (!row) return row.error();
  if (!*row) return std::optional<std::int64_t>{};
  return std::optional<std::int64_t>{(*row)->integer(0)};
}

Result<std::int64_t> PaymentRepository::purchase_payment_item(std::int64_t org_id, std::int64_t now_ms) {
  // Organisations set up before this item existed get it on their first payment.
  return ensure_system_item(sql_, org_id, kPurchasePaymentItem, FeeItemKind::purchase, now_ms);
}

namespace {

// An empty name means no supplier. Otherwise the insert is skipped when the name already exists,
// and the follow-up select returns that row's id, so equal names share one supplier.
Result<std::optional<std::int64_t>> supplier_of(db::Sql& sql, std::int64_t org_id, const std::string& name, std::int64_t now_ms) {
  if (name.empty()) return std::optional<std::int64_t>{};
  auto made = sql.execute(
      "INSERT INTO payment_suppliers (org_id, supplier_name, created_at) VALUES (?, ?, ?)"
      " ON CONFLICT (org_id, supplier_name) DO NOTHING",
      org_id, name, now_ms);
  if (!made) return made.error();
  auto row = sql.query_one("SELECT id FROM payment_suppliers WHERE org_id = ? AND supplier_name = ?", org_id, name);
  if (!row) return row.error();
  return *row ? std::optional<std::int64_t>{(*row)->integer(0)} : std::nullopt;
}

// Every line takes the request's created_at as its own creation time.
Result<void> insert_lines(db::Sql& sql, std::int64_t org_id, std::int64_t request_id, const NewRequest& r) {
  for (const auto& l : r.lines) {
    auto line = sql.execute(
        "INSERT INTO payment_request_lines (org_id, request_id, fee_item_id, sku, amount_cents, quantity, created_at)"
        " VALUES (?, ?, ?, ?, ?, ?, ?)",
        org_id, request_id, l.fee_item_id, l.sku, l.amount.cents, l.quantity, r.created_at);
    if (!line) return line.error();
  }
  return {};
}

// The request total is the sum of the line amounts; any error from checked_sum is passed back and
// nothing is written.
Result<Money> total_of(const NewRequest& r) {
  std::vector<Money> amounts;
  for (const auto& l : r.lines) amounts.push_back(l.amount);
  return checked_sum(amounts);
}

}  // namespace

Result<std::int64_t> PaymentRepository::add(std::int64_t org_id, const NewRequest& r) {
  auto supplier = supplier_of(sql_, org_id, r.supplier_name, r.created_at);
  if (!supplier) return supplier.error();
  auto total = total_of(r);
  if (!total) return total.error();
  // Two writers of one number meet at the unique key: the second is told, not shown the database's words.
  auto row = sql_.query_one(
      "INSERT INTO payment_requests (org_id, request_no, purchase_no, supplier_id, payment_method_id, total_cents, product_name,"
      " sku, image_url, remark, expected_pay_date, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
      " ON CONFLICT (org_id, request_no) DO NOTHING RETURNING id",
      org_id, r.number, r.purchase_no, *supplier, r.method_id, total->cents, r.product_name, r.sku, r.image, r.remark,
      r.expected_pay_date, r.created_by, r.created_at);
  if (!row) return row.error();
  if (!*row) return conflict(tr("请款单号已被占用：", "The payment request number is taken: ") + r.number);
  const std::int64_t id = (*row)->integer(0);
  // Lines are written after the request because they need its new id.
  if (auto lines = insert_lines(sql_, org_id, id, r); !lines) return lines.error();
  return id;
}

// Works only while the status is 0. The request number, image, creator and creation time are left
// as they were; the lines are deleted and written again, so they get new ids and lose any
// posting_id set earlier.
Result<void> PaymentRepository::replace(std::int64_t org_id, std::int64_t id, const NewRequest& r) {
  auto supplier = supplier_of(sql_, org_id, r.supplier_name, r.created_at);
  if (!supplier) return supplier.error();
  auto total = total_of(r);
  if (!total) return total.error();
  auto done = sql_.execute(
      "UPDATE payment_requests SET purchase_no = ?, supplier_id = ?, payment_method_id = ?, total_cents = ?, product_name = ?,"
      " sku = ?, remark = ?, expected_pay_date = ? WHERE org_id = ? AND id = ? AND audit_status = 0",
      r.purchase_no, *supplier, r.method_id, total->cents, r.product_name, r.sku, r.remark, r.expected_pay_date, org_id, id);
  if (!done) return done.error();
  if (*done != 1) return conflict(tr("请款单已被审核或处理，不能再修改", "The payment request was reviewed or handled and can no longer be changed"));
  auto removed = sql_.execute("DELETE FROM payment_request_lines WHERE org_id = ? AND request_id = ?", org_id, id);
  if (!removed) return removed.error();
  return insert_lines(sql_, org_id, id, r);
}

// The range from prefix up to prefix + "~" picks numbers that begin with the prefix and whose next
// character sorts below '~'. Longer numbers sort first, so with prefix "PR" the number "PR10"
// beats "PR9" even though "PR9" is larger as text.
Result<std::optional<std::string>> PaymentRepository::last_number_with(std::int64_t org_id, const std::string& prefix) {
  auto row = sql_.query_one(
      "SELECT request_no FROM payment_requests WHERE org_id = ? AND request_no >= ? AND request_no < ?"
      " ORDER BY LENGTH(request_no) DESC, request_no DESC LIMIT 1",
      org_id, prefix, prefix + "~");
  if (!row) return row.error();
  if (!*row) return std::optional<std::string>{};
  return std::optional<std::string>{(*row)->text(0)};
}

}  // namespace tovrel::funds

#include "funds/accounts/fund_setup.h"

#include "errors.h"
#include "funds/journal/journal_repository.h"
#include "i18n.h"

namespace tovrel::funds {

namespace {

const char* const kMethods[] = {"银行卡", "支付宝", "微信", "现金", "其他"};
// Built in: postings from documents and the opening balances are booked to these, so they are
// never renamed or removed.
struct SystemItem {
  const char* name;
  FeeItemKind kind;
};
const SystemItem kSystemItems[] = {
    {kOpeningItem, FeeItemKind::opening},   {"销售回款", FeeItemKind::income},  {"采购货款", FeeItemKind::purchase},
    {"物流运费", FeeItemKind::expense},     {"平台费用", FeeItemKind::expense}, {"广告推广", FeeItemKind::expense},
    {"工资社保", FeeItemKind::expense},     {"房租水电", FeeItemKind::expense}, {"办公费用", FeeItemKind::expense},
    {"税费", FeeItemKind::expense},         {"其他收入", FeeItemKind::income},  {"其他支出", FeeItemKind::expense},
    {kTransferItem, FeeItemKind::transfer}};

Result<bool> is_set_up(db::Sql& sql, std::int64_t org_id) {
  auto row = sql.query_one("SELECT 1 FROM fund_payment_methods WHERE org_id = ? LIMIT 1", org_id);
  if (!row) return row.error();
  return row->has_value();
}

}  // namespace

Result<std::int64_t> ensure_system_item(db::Sql& sql, std::int64_t org_id, std::string_view name, FeeItemKind kind,
                                        std::int64_t now_ms) {
  // An item of that name the company made itself becomes the built-in one.
  auto made = sql.execute(
      "INSERT INTO fund_fee_items (org_id, item_name, is_system, item_kind, created_at) VALUES (?, ?, 1, ?, ?)"
      " ON CONFLICT (org_id, item_name) DO UPDATE SET is_system = 1, hidden = 0, item_kind = excluded.item_kind",
      org_id, std::string(name), std::string(fee_item_kind_name(kind)), now_ms);
  if (!made) return made.error();
  auto row = sql.query_one("SELECT id FROM fund_fee_items WHERE org_id = ? AND item_name = ?", org_id, std::string(name));
  if (!row) return row.error();
  if (!*row) return not_found(tr("收支项目不存在", "Income/expense item not found"));
  return (*row)->integer(0);
}

Result<void> ensure_fund_setup(db::Sql& sql, std::int64_t org_id, std::int64_t now_ms) {
  auto done = is_set_up(sql, org_id);
  if (!done) return done.error();
  if (*done) return {};
  int index = 0;
  for (const char* name : kMethods) {
    auto made = sql.execute("INSERT INTO fund_payment_methods (org_id, method_name, sort_index, created_at) VALUES (?, ?, ?, ?)",
                            org_id, name, ++index, now_ms);
    if (!made) return made.error();
  }
  for (const auto& item : kSystemItems)
    if (auto made = ensure_system_item(sql, org_id, item.name, item.kind, now_ms); !made) return made.error();
  // Accounts made before the journal: a bank account goes under bank cards, the rest under others.
  auto placed = sql.execute(
      "UPDATE fund_accounts SET payment_method_id = (SELECT m.id FROM fund_payment_methods m WHERE m.org_id = fund_accounts.org_id"
      " AND m.method_name = CASE WHEN fund_accounts.bank_name <> '' THEN '银行卡' ELSE '其他' END)"
      " WHERE org_id = ? AND payment_method_id IS NULL",
      org_id);
  if (!placed) return placed.error();

  // A balance an account already carried becomes its opening posting, so the figure it shows is
  // still Σ in − Σ out.
  auto opening = sql.query_one("SELECT id FROM fund_fee_items WHERE org_id = ? AND item_name = ?", org_id, kOpeningItem);
  if (!opening) return opening.error();
  auto accounts = sql.query("SELECT id, balance_cents, created_at FROM fund_accounts WHERE org_id = ? ORDER BY id", org_id);
  if (!accounts) return accounts.error();
  JournalRepository journal(sql);
  for (const auto& a : *accounts) {
    auto posted = journal.recomputed_balance(org_id, a.integer(0));
    if (!posted) return posted.error();
    const Money gap = Money{a.integer(1)} - *posted;
    if (gap.cents == 0) continue;
    const Direction d = gap.cents > 0 ? Direction::in : Direction::out;
    PostingInput p{.account_id = a.integer(0), .fee_item_id = (*opening)->integer(0), .direction = d,
                   .amount = gap.cents > 0 ? gap : -gap, .posted_at_ms = a.integer(2), .source_kind = "opening"};
    // The balance already holds this amount: only the posting and its day are written, by hand.
    const std::string day = local_date_of(p.posted_at_ms).to_string();
    auto made = sql.execute(
        "INSERT INTO fund_postings (org_id, account_id, fee_item_id, direction, amount_cents, posted_at, day, source_kind,"
        " created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'opening', ?)",
        org_id, p.account_id, p.fee_item_id, direction_name(d), p.amount.cents, p.posted_at_ms, day, now_ms);
    if (!made) return made.error();
    auto summed = sql.execute(
        "INSERT INTO fund_journal_days (org_id, account_id, day, in_cents, out_cents, live_count) VALUES (?, ?, ?, ?, ?, 1)"
        " ON CONFLICT (org_id, account_id, day) DO UPDATE SET in_cents = fund_journal_days.in_cents + excluded.in_cents,"
        " out_cents = fund_journal_days.out_cents + excluded.out_cents, live_count = fund_journal_days.live_count + 1",
        org_id, p.account_id, day, d == Direction::in ? p.amount.cents : 0, d == Direction::out ? p.amount.cents : 0);
    if (!summed) return summed.error();
  }
  return {};
}

Result<void> ensure_fund_setup_once(db::Db& db, std::int64_t org_id, std::int64_t now_ms) {
  auto done = is_set_up(db, org_id);
  if (!done) return done.error();
  if (*done) return {};
  auto made = db.transaction([&](db::Sql& tx) { return ensure_fund_setup(tx, org_id, now_ms); });
  if (made) return {};
  // Two first calls at once: the one that lost the race finds the setup made by the other.
  auto now_done = is_set_up(db, org_id);
  if (now_done && *now_done) return {};
  return made.error();
}

}  // namespace tovrel::funds

/*
 * Reads and writes an organisation's payment-platform accounts, their incoming records and its
 * per-currency USD rates through one borrowed db::Sql. Each statement written here filters by
 * org_id. Rows become structs by column position, so each SELECT list and its reader indexes must
 * change together. delete_account counts an account's records before deleting it. open_payouts
 * supplies the candidates that match_settlement passes to pick_payout to choose the settlement a
 * saved record belongs to.
 */
#include "funds/platforms/platform_repository.h"


#include "date.h"
#include "db/concurrency.h"
#include "errors.h"
#include "funds/journal/journal_rules.h"
#include "i18n.h"

namespace tovrel::funds {

namespace {

// account_of reads these columns by index 0 to 7, so reordering or adding one here needs the same
// change there. account() appends its WHERE clause directly, so this text must end at the table
// name.
constexpr const char* kAccountColumns =
    "SELECT id, platform, account_name, account_no, currency_code, balance_cents, status, remark FROM payment_platform_accounts";

PlatformAccount account_of(const db::Row& r) {
  PlatformAccount a;
  a.id = r.integer(0);
  a.platform = r.text(1);
  a.account_name = r.text(2);
  a.account_no = r.text(3);
  a.currency = r.text(4);
  // balance_cents holds whole cents and Money wraps it unchanged, so 12345 is 123.45.
  a.balance = Money{r.integer(5)};
  a.status = r.text(6);
  a.remark = r.text(7);
  return a;
}

// Passes a failed query's error straight through. With GROUP BY, an organisation with no rows
// yields no groups, so the result is an empty vector rather than a NULL sum.
Result<std::vector<CurrencyAmount>> sums_of(Result<db::Rows> rows) {
  if (!rows) return rows.error();
  std::vector<CurrencyAmount> out;
  for (const auto& r : *rows) out.push_back({r.text(0), Money{r.integer(1)}});
  return out;
}

}  // namespace

Result<std::int64_t> PlatformRepository::count_accounts(std::int64_t org_id) {
  // Uses the same org_id filter as accounts(), so the total matches the paged list.
  return db::ListQuery("org_id", org_id).count(sql_, "FROM payment_platform_accounts");
}

Result<std::vector<PlatformAccount>> PlatformRepository::accounts(std::int64_t org_id, const db::Paging& paging) {
  // Ordered by id so that pages stay stable between requests.
  auto rows = db::ListQuery("org_id", org_id).page(sql_, kAccountColumns, "id", paging);
  if (!rows) return rows.error();
  std::vector<PlatformAccount> out;
  for (const auto& r : *rows) out.push_back(account_of(r));
  return out;
}

Result<std::optional<PlatformAccount>> PlatformRepository::account(std::int64_t org_id, std::int64_t id) {
  // Matches on org_id as well as id, so another organisation's id reads as absent (an empty
  // optional), not as an error.
  auto row = sql_.query_one(std::string(kAccountColumns) + " WHERE org_id = ? AND id = ?", org_id, id);
  if (!row) return row.error();
  if (!*row) return std::optional<PlatformAccount>{};
  return std::optional<PlatformAccount>{account_of(**row)};
}

Result<std::int64_t> PlatformRepository::add_account(std::int64_t org_id, const PlatformAccount& a, std::int64_t user_id,
                                                     std::int64_t now_ms) {
  // created_at and updated_at both take now_ms. The new id comes back through RETURNING, so no
  // second query is needed.
  auto row = sql_.query_one(
      "INSERT INTO payment_platform_accounts (org_id, platform, account_name, account_no, currency_code, balance_cents, status,"
      " remark, created_by, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
      org_id, a.platform, a.account_name, a.account_no, a.currency, a.balance.cents, a.status, a.remark, user_id, now_ms, now_ms);
  if (!row) return row.error();
  return (*row)->integer(0);
}

Result<void> PlatformRepository::update_account(std::int64_t org_id, const PlatformAccount& a, std::int64_t now_ms) {
  // Overwrites every editable column from a, including balance_cents. a.id picks the row and
  // org_id keeps the update inside the organisation.
  auto changed = sql_.execute(
      "UPDATE payment_platform_accounts SET platform = ?, account_name = ?, account_no = ?, currency_code = ?, balance_cents = ?,"
      " status = ?, remark = ?, updated_at = ? WHERE org_id = ? AND id = ?",
      a.platform, a.account_name, a.account_no, a.currency, a.balance.cents, a.status, a.remark, now_ms, org_id, a.id);
  if (!changed) return changed.error();
  // Zero changed rows means this org has no such id.
  if (*changed == 0) return not_found(tr("收款账号不存在", "Payment platform account not found"));
  return {};
}

Result<std::int64_t> PlatformRepository::record_count(std::int64_t org_id, std::int64_t account_id) {
  auto row = sql_.query_one("SELECT COUNT(*) FROM payment_platform_records WHERE org_id = ? AND account_id = ?", org_id, account_id);
  if (!row) return row.error();
  return (*row)->integer(0);
}

Result<void> PlatformRepository::delete_account(std::int64_t org_id, std::int64_t id) {
  // Counts the records first. An account with 12 records is refused with "This account has 12 fund
  // records and cannot be deleted".
  auto used = record_count(org_id, id);
  if (!used) return used.error();
  if (*used > 0)
    return conflict(tr("该收款账号下有 ", "This account has ") + std::to_string(*used) +
                    tr(" 条资金流水，不能删除", " fund records and cannot be deleted"));
  auto removed = sql_.execute("DELETE FROM payment_platform_accounts WHERE org_id = ? AND id = ?", org_id, id);
  if (!removed) return removed.error();
  if (*removed == 0) return not_found(tr("收款账号不存在", "Payment platform account not found"));
  return {};
}

Result<std::int64_t> PlatformRepository::count_records(std::int64_t org_id) {
  // The alias r matches the one records() uses, so the count and the pages share the same filter.
  return db::ListQuery("r.org_id", org_id).count(sql_, "FROM payment_platform_records r");
}

Result<std::vector<PlatformRecord>> PlatformRepository::records(std::int64_t org_id, const db::Paging& paging) {
  // The join to the account supplies its name and platform. It also requires the same org_id, so a
  // record is listed only when its account belongs to that organisation. Records are newest first,
  // and id breaks ties between equal posting times.
  auto rows = db::ListQuery("r.org_id", org_id)
                  .page(sql_,
                        "SELECT r.id, r.account_id, a.account_name, a.platform, r.record_no, r.amount_cents, r.currency_code,"
                        " r.posted_at, r.settlement_id, r.reconcile_status, r.remark FROM payment_platform_records r"
                        " JOIN payment_platform_accounts a ON a.id = r.account_id AND a.org_id = r.org_id",
                        "r.posted_at DESC, r.id DESC", paging);
  if (!rows) return rows.error();
  std::vector<PlatformRecord> out;
  for (const auto& r : *rows) {
    PlatformRecord p;
    p.id = r.integer(0);
    p.account_id = r.integer(1);
    p.account_name = r.text(2);
    p.platform = r.text(3);
    p.record_no = r.text(4);
    p.amount = Money{r.integer(5)};
    p.currency = r.text(6);
    p.posted_at_ms = r.integer(7);
    // settlement_id may be NULL, which is read as an empty optional.
    p.settlement_id = r.optional_text(8);
    p.reconcile_status = r.text(9);
    p.remark = r.text(10);
    out.push_back(std::move(p));
  }
  return out;
}

Result<std::int64_t> PlatformRepository::add_record(std::int64_t org_id, const PlatformRecord& r, std::int64_t user_id,
                                                    std::int64_t now_ms) {
  // posted_day is the local calendar day of posted_at_ms, computed here at save time in the
  // service's time zone.
  auto row = sql_.query_one(
      "INSERT INTO payment_platform_records (org_id, account_id, record_no, amount_cents, currency_code, posted_at, posted_day,"
      " settlement_id, reconcile_status, remark, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
      org_id, r.account_id, r.record_no, r.amount.cents, r.currency, r.posted_at_ms, local_date_of(r.posted_at_ms).to_string(),
      r.settlement_id, r.reconcile_status, r.remark, user_id, now_ms);
  if (!row) return row.error();
  return (*row)->integer(0);
}

Result<std::vector<CurrencyAmount>> PlatformRepository::balances_by_currency(std::int64_t org_id) {
  // Sums the current balances per currency, in currency-code order, ready for usd_total.
  return sums_of(sql_.query(
      "SELECT currency_code, SUM(balance_cents) FROM payment_platform_accounts WHERE org_id = ? GROUP BY currency_code ORDER BY currency_code",
      org_id));
}

Result<std::vector<CurrencyAmount>> PlatformRepository::records_by_currency(std::int64_t org_id) {
  return sums_of(sql_.query(
      "SELECT currency_code, SUM(amount_cents) FROM payment_platform_records WHERE org_id = ? GROUP BY currency_code ORDER BY currency_code",
      org_id));
}

Result<PlatformCounts> PlatformRepository::reconcile_counts(std::int64_t org_id) {
  // Counts both groups in one pass, and any status other than 'matched' counts as unmatched.
  // Without GROUP BY, an organisation with no records still gets one row of NULL sums, which
  // COALESCE turns into 0 and 0.
  auto row = sql_.query_one(
      "SELECT COALESCE(SUM(CASE WHEN reconcile_status = 'matched' THEN 1 ELSE 0 END), 0),"
      " COALESCE(SUM(CASE WHEN reconcile_status = 'matched' THEN 0 ELSE 1 END), 0) FROM payment_platform_records WHERE org_id = ?",
      org_id);
  if (!row) return row.error();
  return PlatformCounts{(*row)->integer(0), (*row)->integer(1)};
}

Result<std::map<std::string, std::int64_t>> PlatformRepository::usd_rates(std::int64_t org_id) {
  auto rows = sql_.query("SELECT currency_code, usd_rate_e8 FROM payment_platform_usd_rates WHERE org_id = ?", org_id);
  if (!rows) return rows.error();
  std::map<std::string, std::int64_t> out;
  // Keyed by currency code. Values are USD per unit times kUsdRateScale.
  for (const auto& r : *rows) out[r.text(0)] = r.integer(1);
  return out;
}

Result<void> PlatformRepository::set_usd_rate(std::int64_t org_id, const std::string& currency, std::int64_t rate_e8,
                                              std::int64_t user_id, std::int64_t now_ms) {
  // Upsert: a new rate for a currency already set replaces the old one, and updated_by and
  // updated_at take the latest writer.
  auto done = sql_.execute(
      "INSERT INTO payment_platform_usd_rates (org_id, currency_code, usd_rate_e8, updated_by, updated_at) VALUES (?, ?, ?, ?, ?)"
      " ON CONFLICT (org_id, currency_code) DO UPDATE SET usd_rate_e8 = excluded.usd_rate_e8, updated_by = excluded.updated_by,"
      " updated_at = excluded.updated_at",
      org_id, currency, rate_e8, user_id, now_ms);
  if (!done) return done.error();
  return {};
}

Result<void> PlatformRepository::remove_usd_rate(std::int64_t org_id, const std::string& currency) {
  // Removing a rate that does not exist is not an error. Once removed, usd_total lists the
  // currency as unconverted.
  auto done = sql_.execute("DELETE FROM payment_platform_usd_rates WHERE org_id = ? AND currency_code = ?", org_id, currency);
  if (!done) return done.error();
  return {};
}

// The window is half-open in UTC milliseconds, running from midnight UTC of from up to midnight
// UTC of the day after to, so both end days count. For example, 3 to 9 June covers deposit_at from
// 3 June 00:00 up to 10 June 00:00. Settlements already named by any record of the org are left
// out.
Result<std::vector<Payout>> PlatformRepository::open_payouts(std::int64_t org_id, const std::string& currency, const Date& from,
                                                            const Date& to) {
  // Amazon's deposit dates are UTC days, so the window is read on UTC's calendar. The candidates
  // are held until the record is saved: an undo of their import waits, then finds the match, and
  // one that ran first has taken its settlements out of this list.
  auto rows = sql_.query(
      "SELECT s.settlement_id, s.currency_code, s.total_cents, s.deposit_at FROM amazon_settlements s"
      " WHERE s.org_id = ? AND s.currency_code = ? AND s.deposit_at >= ? AND s.deposit_at < ?"
      " AND NOT EXISTS (SELECT 1 FROM payment_platform_records r WHERE r.org_id = s.org_id AND r.settlement_id = s.settlement_id)"
      " ORDER BY s.id" + db::lock_clause(sql_, db::RowLock::share, "s"),
      org_id, currency, utc_ms_of(from), utc_ms_of(add_days(to, 1)));
  if (!rows) return rows.error();
  std::vector<Payout> out;
  out.reserve(rows->size());
  // Each deposit time becomes its UTC day, the day pick_payout measures distance against.
  for (const auto& r : *rows) out.push_back({r.text(0), r.text(1), Money{r.integer(2)}, utc_date_of(r.integer(3))});
  return out;
}

Result<std::optional<std::string>> match_settlement(PlatformRepository& repo, std::int64_t org_id, const RecordToMatch& record) {
  // Fetches payouts up to kMatchWindowDays either side of the record's day, so 3 gives a seven-day
  // span. pick_payout rechecks currency, amount and distance itself.
  auto payouts = repo.open_payouts(org_id, record.currency, add_days(record.day, -kMatchWindowDays),
                                   add_days(record.day, kMatchWindowDays));
  if (!payouts) return payouts.error();
  return pick_payout(record, *payouts);
}

}  // namespace tovrel::funds

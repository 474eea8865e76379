/*
 * Keeps fund postings together with two figures derived from them: per-account, per-day sums in
 * fund_journal_days (in cents, out cents and a count of live postings) and the running
 * balance_cents on fund_accounts. add and cancel change a posting and then move both figures by
 * the same amount, so the three stay in step as long as the caller runs each call in one
 * transaction. Reads mostly use the day sums. Only an item or text filter, the postings of one
 * day, or the expense pie read the postings themselves. scope_accounts gives every list the same
 * account scope.
 */
#include "funds/journal/journal_repository.h"

#include "db/sql_text.h"
#include "errors.h"
#include "i18n.h"

namespace tovrel::funds {

namespace {

// The accounts a list covers: the one asked for, else every live account of the organisation kept
// in one currency, so no sum ever adds yuan and dollars.
void scope_accounts(db::ListQuery& q, std::string_view column, std::int64_t org_id, std::optional<std::int64_t> account_id,
                    std::string_view currency) {
  // A chosen account is matched by id alone, whatever its currency or status. Otherwise only
  // accounts with status 1 in the given currency count, so postings of deleted accounts drop out
  // of the all-account lists.
  if (account_id) {
    q.where(std::string(column) + " = ?", {*account_id});
  } else {
    q.where(std::string(column) + " IN (SELECT id FROM fund_accounts WHERE org_id = ? AND status = 1 AND currency_code = ?)",
            {org_id, std::string(currency)});
  }
}

Money money_at(const db::Row& r, std::size_t i) { return Money{r.integer(i)}; }

}  // namespace

// Upserts the day row by adding to it. For example, an income of 150.00 adds 15000 to in_cents, 0
// to out_cents and 1 to live_count. cancel passes the negated amount and -1, taking the same
// values back out, and a count back at 0 hides the day from the unfiltered list.
Result<void> JournalRepository::move_day(std::int64_t org_id, std::int64_t account_id, const std::string& day,
                                         Direction d, Money amount, int count) {
  const std::int64_t in = d == Direction::in ? amount.cents : 0;
  const std::int64_t out = d == Direction::out ? amount.cents : 0;
  auto done = sql_.execute(
      "INSERT INTO fund_journal_days (org_id, account_id, day, in_cents, out_cents, live_count) VALUES (?, ?, ?, ?, ?, ?)"
      " ON CONFLICT (org_id, account_id, day) DO UPDATE SET in_cents = fund_journal_days.in_cents + excluded.in_cents,"
      " out_cents = fund_journal_days.out_cents + excluded.out_cents,"
      " live_count = fund_journal_days.live_count + excluded.live_count",
      org_id, account_id, day, in, out, count);
  if (!done) return done.error();
  return {};
}

Result<void> JournalRepository::move_balance(std::int64_t org_id, std::int64_t account_id, Money delta) {
  // One statement adds to the kept figure: reading it and writing back a number would drop the
  // change of any writer that committed in between (writers of other days or items never wait for
  // each other otherwise). The range check rides on the same statement for the same reason.
  auto done = sql_.execute(
      "UPDATE fund_accounts SET balance_cents = balance_cents + ? WHERE org_id = ? AND id = ?"
      " AND balance_cents + ? >= ? AND balance_cents + ? <= ?",
      delta.cents, org_id, account_id, delta.cents, -Money::kMaxCents, delta.cents, Money::kMaxCents);
  if (!done) return done.error();
  // Anything other than exactly one updated row means either the account is missing or the range
  // check failed. The lookup below tells the two apart. For example, a balance 100 cents below
  // Money::kMaxCents with a delta of +200 updates nothing, so it gets the range error.
  if (*done == 1) return {};
  auto row = sql_.query_one("SELECT 1 FROM fund_accounts WHERE org_id = ? AND id = ?", org_id, account_id);
  if (!row) return row.error();
  if (!*row) return not_found(tr("资金账户不存在", "Fund account not found"));
  return invalid(tr("账户余额超出可记录的范围", "The account balance would exceed what can be recorded"));
}

// Checks the references before writing. The account must belong to the organisation and have
// status 1, the fee item must exist and not be hidden, and the custom fee item and store must
// exist in the organisation.
Result<std::int64_t> JournalRepository::add(std::int64_t org_id, const PostingInput& p, std::optional<std::int64_t> user_id,
                                             std::int64_t now_ms) {
  auto account = sql_.query_one("SELECT status FROM fund_accounts WHERE org_id = ? AND id = ?", org_id, p.account_id);
  if (!account) return account.error();
  if (!*account) return not_found(tr("资金账户不存在", "Fund account not found"));
  if ((*account)->integer(0) != 1)
    return conflict(tr("该账户已删除，不能再记账；请先恢复账户", "This account is deleted and takes no new entries; restore it first"));
  if (p.fee_item_id) {
    auto item = sql_.query_one("SELECT hidden FROM fund_fee_items WHERE org_id = ? AND id = ?", org_id, *p.fee_item_id);
    if (!item) return item.error();
    if (!*item || (*item)->integer(0) != 0) return not_found(tr("收支项目不存在", "Income/expense item not found"));
  }
  if (p.custom_fee_item_id) {
    auto item = sql_.query_one("SELECT 1 FROM custom_fee_items WHERE org_id = ? AND id = ?", org_id, *p.custom_fee_item_id);
    if (!item) return item.error();
    if (!*item) return not_found(tr("自定义费用项不存在", "Custom fee item not found"));
  }
  if (p.shop_id) {
    auto shop = sql_.query_one("SELECT 1 FROM shops WHERE org_id = ? AND id = ?", org_id, *p.shop_id);
    if (!shop) return shop.error();
    if (!*shop) return not_found(tr("店铺不存在", "Store not found"));
  }
  // The local date of the posting time is stored with the posting. cancel reads it back, so a
  // reversal undoes the same day row.
  const std::string day = local_date_of(p.posted_at_ms).to_string();
  std::optional<std::string> cost_day;
  if (p.cost_day) cost_day = p.cost_day->to_string();
  auto row = sql_.query_one(
      "INSERT INTO fund_postings (org_id, account_id, fee_item_id, direction, amount_cents, posted_at, day, settle_date,"
      " doc_no, sku, remark, source_kind, created_by, created_at, custom_fee_item_id, shop_id, cost_day)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
      org_id, p.account_id, p.fee_item_id, direction_name(p.direction), p.amount.cents, p.posted_at_ms, day, p.settle_date,
      p.doc_no, p.sku, p.remark, p.source_kind, user_id, now_ms, p.custom_fee_item_id, p.shop_id, cost_day);
  if (!row) return row.error();
  // The insert, day row and balance are changed in that order. A failure in a later step returns
  // an error and relies on the caller's transaction to undo the earlier ones.
  if (auto d = move_day(org_id, p.account_id, day, p.direction, p.amount, 1); !d) return d.error();
  if (auto b = move_balance(org_id, p.account_id, signed_amount(p.direction, p.amount)); !b) return b.error();
  return (*row)->integer(0);
}

Result<void> JournalRepository::cancel(std::int64_t org_id, std::int64_t posting_id, std::int64_t user_id, std::int64_t now_ms) {
  auto row = sql_.query_one(
      "SELECT account_id, direction, amount_cents, day, source_kind, cancelled_at FROM fund_postings WHERE org_id = ? AND id = ?",
      org_id, posting_id);
  if (!row) return row.error();
  if (!*row) return not_found(tr("流水不存在", "Entry not found"));
  const auto& r = **row;
  // Whether a reversal is allowed depends on the posting's source kind and on whether it is
  // already cancelled.
  if (auto ok = check_can_cancel({source_of(r.text(4)), !r.is_null(5)}); !ok) return ok.error();
  // The condition on cancelled_at makes a second reversal racing this one change nothing.
  auto marked = sql_.execute(
      "UPDATE fund_postings SET cancelled_at = ?, cancelled_by = ? WHERE org_id = ? AND id = ? AND cancelled_at IS NULL", now_ms,
      user_id, org_id, posting_id);
  if (!marked) return marked.error();
  if (*marked != 1) return conflict(tr("该笔记账已撤销", "This entry has already been reversed"));
  // Direction text that isn't recognised is treated as income.
  const auto direction = direction_from(r.text(1)).value_or(Direction::in);
  const Money amount = money_at(r, 2);
  if (auto d = move_day(org_id, r.integer(0), r.text(3), direction, -amount, -1); !d) return d.error();
  // The balance moves by the negated signed amount. For example, an expense of 50.00 was applied
  // as -5000, so reversing it adds 5000.
  return move_balance(org_id, r.integer(0), -signed_amount(direction, amount));
}

Result<DayPage> JournalRepository::days(std::int64_t org_id, const JournalFilter& f, const db::Paging& paging) {
  // Without an item or text filter the day sums answer alone; with one, the matching postings are
  // grouped by day. Either way the filter only chooses which days (and which sums) are shown: the
  // balance below always counts every live posting of the accounts.
  const bool by_posting = f.fee_item_id || f.search;
  // The organisation condition goes on whichever table the query reads.
  db::ListQuery q(by_posting ? "p.org_id" : "d.org_id", org_id);
  std::string from, in_sum, out_sum;
  if (by_posting) {
    from = "FROM fund_postings p LEFT JOIN fund_fee_items fi ON fi.id = p.fee_item_id AND fi.org_id = p.org_id";
    in_sum = "SUM(CASE WHEN p.direction = 'in' THEN p.amount_cents ELSE 0 END)";
    out_sum = "SUM(CASE WHEN p.direction = 'out' THEN p.amount_cents ELSE 0 END)";
    q.where("p.cancelled_at IS NULL");
    scope_accounts(q, "p.account_id", org_id, f.account_id, f.currency);
    if (f.fee_item_id) q.where("p.fee_item_id = ?", {*f.fee_item_id});
    if (f.search) {
      const std::string like = db::like_contains(*f.search);
      q.where("fi.item_name LIKE ? ESCAPE '\\' OR p.sku LIKE ? ESCAPE '\\' OR p.doc_no LIKE ? ESCAPE '\\'", {like, like, like});
    }
  } else {
    from = "FROM fund_journal_days d";
    in_sum = "SUM(d.in_cents)";
    out_sum = "SUM(d.out_cents)";
    // Days whose postings have all been reversed keep a row with a zero count and are skipped.
    q.where("d.live_count > 0");
    scope_accounts(q, "d.account_id", org_id, f.account_id, f.currency);
  }
  const std::string day_col = by_posting ? "p.day" : "d.day";
  if (f.from) q.where(day_col + " >= ?", {f.from->to_string()});
  if (f.to) q.where(day_col + " <= ?", {f.to->to_string()});

  DayPage page;
  // The total counts distinct days, matching the grouped rows below.
  auto total = sql_.query_values("SELECT COUNT(DISTINCT " + day_col + ") " + from + " " + q.sql(), q.params());
  if (!total) return total.error();
  page.total = total->front().integer(0);
  // With no days there is no balance work.
  if (page.total == 0) return page;

  auto params = q.params();
  params.emplace_back(paging.size);
  params.emplace_back(paging.offset());
  // Newest day first, so the last row of the page is its oldest day.
  auto rows = sql_.query_values("SELECT " + day_col + ", " + in_sum + ", " + out_sum + " " + from + " " + q.sql() +
                                    " GROUP BY " + day_col + " ORDER BY " + day_col + " DESC LIMIT ? OFFSET ?",
                                std::move(params));
  if (!rows) return rows.error();
  if (rows->empty()) return page;
  std::vector<DaySums> sums;
  for (const auto& r : *rows) sums.push_back({r.text(0), money_at(r, 1), money_at(r, 2)});

  // The balances: every live posting of the accounts, whatever the filter.
  db::ListQuery all("d.org_id", org_id);
  scope_accounts(all, "d.account_id", org_id, f.account_id, f.currency);
  // The current balance of the scope is the net of every day row, with no date, item or text
  // filter.
  auto current = sql_.query_values("SELECT SUM(d.in_cents - d.out_cents) FROM fund_journal_days d " + all.sql(), all.params());
  if (!current) return current.error();
  // Only the net of days after the page's oldest day is read, again unfiltered. These per-day nets
  // and the current total are what with_closing_balances is given for the page's rows.
  all.where("d.day > ?", {sums.back().day});
  auto later = sql_.query_values(
      "SELECT d.day, SUM(d.in_cents - d.out_cents) FROM fund_journal_days d " + all.sql() + " GROUP BY d.day", all.params());
  if (!later) return later.error();
  std::map<std::string, Money> net;
  for (const auto& r : *later) net[r.text(0)] = money_at(r, 1);
  auto closed = with_closing_balances(sums, money_at(current->front(), 0), net);
  if (!closed) return closed.error();
  page.rows = std::move(*closed);
  return page;
}

// Uses the same account scope, item filter and text filter as days, for a single day, live
// postings only.
Result<PostingPage> JournalRepository::postings_of_day(std::int64_t org_id, const JournalFilter& f, const Date& day,
                                                      const db::Paging& paging) {
  db::ListQuery q("p.org_id", org_id);
  q.where("p.day = ?", {day.to_string()});
  q.where("p.cancelled_at IS NULL");
  scope_accounts(q, "p.account_id", org_id, f.account_id, f.currency);
  if (f.fee_item_id) q.where("p.fee_item_id = ?", {*f.fee_item_id});
  if (f.search) {
    const std::string like = db::like_contains(*f.search);
    q.where("fi.item_name LIKE ? ESCAPE '\\' OR p.sku LIKE ? ESCAPE '\\' OR p.doc_no LIKE ? ESCAPE '\\'", {like, like, like});
  }
  // The inner join supplies the account name. The left joins turn a missing fee item, custom item
  // or store into an empty name instead of dropping the posting.
  const std::string from =
      "FROM fund_postings p JOIN fund_accounts a ON a.id = p.account_id AND a.org_id = p.org_id"
      " LEFT JOIN fund_fee_items fi ON fi.id = p.fee_item_id AND fi.org_id = p.org_id"
      " LEFT JOIN custom_fee_items ci ON ci.id = p.custom_fee_item_id AND ci.org_id = p.org_id"
      " LEFT JOIN shops sh ON sh.id = p.shop_id AND sh.org_id = p.org_id";
  PostingPage out;
  // The count is taken before the page, and an empty day returns without reading rows.
  auto total = q.count(sql_, from);
  if (!total) return total.error();
  out.total = *total;
  if (out.total == 0) return out;
  auto rows = q.page(sql_,
                     "SELECT p.id, p.account_id, a.account_name, COALESCE(fi.item_name, ''), p.direction, p.amount_cents,"
                     " p.posted_at, p.settle_date, p.doc_no, p.sku, p.remark, p.source_kind, COALESCE(ci.name, ''), COALESCE(sh.shop_name, ''),"
                     " p.cost_day " + from,
                     "p.posted_at, p.id", paging);
  if (!rows) return rows.error();
  for (const auto& r : *rows) {
    // The field order here must match the column order of the SELECT above.
    out.rows.push_back({r.integer(0), r.integer(1), r.text(2), r.text(3), direction_from(r.text(4)).value_or(Direction::in),
                        money_at(r, 5), r.integer(6), r.optional_text(7), r.text(8), r.text(9), r.text(10), r.text(11), r.text(12),
                        r.text(13), r.optional_text(14)});
  }
  return out;
}

// Reads only the day sums, so item and text filters don't apply. The bounds include both end days.
Result<std::pair<Money, Money>> JournalRepository::totals(std::int64_t org_id, std::optional<std::int64_t> account_id,
                                                          std::string_view currency, Date from,
                                                          Date to) {
  db::ListQuery q("d.org_id", org_id);
  scope_accounts(q, "d.account_id", org_id, account_id, currency);
  q.where("d.day >= ? AND d.day <= ?", {from.to_string(), to.to_string()});
  auto rows = sql_.query_values("SELECT SUM(d.in_cents), SUM(d.out_cents) FROM fund_journal_days d " + q.sql(), q.params());
  if (!rows) return rows.error();
  return std::pair{money_at(rows->front(), 0), money_at(rows->front(), 1)};
}

Result<std::map<int, std::pair<Money, Money>>> JournalRepository::sums_by_bucket(std::int64_t org_id,
                                                                                 std::optional<std::int64_t> account_id,
                                                                                 std::string_view currency, Date from, Date to, bool by_day) {
  db::ListQuery q("d.org_id", org_id);
  scope_accounts(q, "d.account_id", org_id, account_id, currency);
  q.where("d.day >= ? AND d.day <= ?", {from.to_string(), to.to_string()});
  // Days are stored as YYYY-MM-DD, so characters 9 and 10 are the day and 6 and 7 the month. A day
  // of the 15th of March gives "15" by day or "03", read as 3, by month.
  const std::string bucket = by_day ? "SUBSTR(d.day, 9, 2)" : "SUBSTR(d.day, 6, 2)";
  auto rows = sql_.query_values(
      "SELECT " + bucket + ", SUM(d.in_cents), SUM(d.out_cents) FROM fund_journal_days d " + q.sql() + " GROUP BY " + bucket,
      q.params());
  if (!rows) return rows.error();
  std::map<int, std::pair<Money, Money>> out;
  for (const auto& r : *rows) out[std::stoi(r.text(0))] = {money_at(r, 1), money_at(r, 2)};
  return out;
}

Result<std::vector<PieSlice>> JournalRepository::expense_by_item(std::int64_t org_id, std::optional<std::int64_t> account_id,
                                                                 std::string_view currency,
                                                                 Date from, Date to) {
  db::ListQuery q("p.org_id", org_id);
  scope_accounts(q, "p.account_id", org_id, account_id, currency);
  // Only live expense postings inside both bounds are counted.
  q.where("p.cancelled_at IS NULL AND p.direction = 'out' AND p.day >= ? AND p.day <= ?", {from.to_string(), to.to_string()});
  auto rows = sql_.query_values(
      "SELECT COALESCE(fi.item_name, ''), SUM(p.amount_cents) FROM fund_postings p"
      " LEFT JOIN fund_fee_items fi ON fi.id = p.fee_item_id AND fi.org_id = p.org_id " +
          q.sql() + " GROUP BY COALESCE(fi.item_name, '') ORDER BY 2 DESC, 1",
      q.params());
  if (!rows) return rows.error();
  std::vector<PieSlice> out;
  for (const auto& r : *rows) out.push_back({r.text(0), money_at(r, 1)});
  return out;
}

// Sums the live postings directly, without the kept balance_cents or the day rows, so it can be
// compared with both.
Result<Money> JournalRepository::recomputed_balance(std::int64_t org_id, std::int64_t account_id) {
  auto rows = sql_.query(
      "SELECT SUM(CASE WHEN direction = 'in' THEN amount_cents ELSE -amount_cents END) FROM fund_postings"
      " WHERE org_id = ? AND account_id = ? AND cancelled_at IS NULL",
      org_id, account_id);
  if (!rows) return rows.error();
  return money_at(rows->front(), 0);
}

Result<std::vector<std::string>> JournalRepository::currencies(std::int64_t org_id) {
  auto rows = sql_.query(
      "SELECT DISTINCT currency_code FROM fund_accounts WHERE org_id = ? AND status = 1 ORDER BY currency_code", org_id);
  if (!rows) return rows.error();
  // CNY is always listed first, even when no live account is kept in CNY. The others follow in
  // code order without repeating it.
  std::vector<std::string> out{"CNY"};
  for (const auto& r : *rows)
    if (r.text(0) != "CNY") out.push_back(r.text(0));
  return out;
}

}  // namespace tovrel::funds

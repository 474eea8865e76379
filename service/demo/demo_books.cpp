/*
 * Builds the demo company's accounting books, inside one transaction, from the fund journals and
 * settlements already seeded. seed_demo_books returns at once when the org has any voucher;
 * otherwise it lifts overdrawn fund journals, names and links the money subjects, books an opening
 * voucher, then gathers dated events (settlement postings, vouchers drafted from fund documents,
 * and month-end wages, depreciation and cost of goods), sorts them by day and rank and books each.
 * The ids the events return are then marked reviewed or posted by their age, and the periods
 * before last month are closed. prepare_demo_books is a separate step that ensures the settlement
 * day figures.
 */
#include "demo/demo_books.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "accounting/closing/cost_of_goods_voucher.h"
#include "accounting/closing/month_end_vouchers.h"
#include "accounting/setup/period_repository.h"
#include "accounting/setup/period_rules.h"
#include "accounting/setup/subject_repository.h"
#include "accounting/vouchers/demo_vouchers.h"
#include "accounting/vouchers/voucher_numbering.h"
#include "accounting/vouchers/voucher_repository.h"
#include "accounting/vouchers/voucher_rules.h"
#include "date.h"
#include "db/concurrency.h"
#include "funds/accounts/fund_setup.h"
#include "funds/books/fund_books.h"
#include "funds/demo_funds.h"
#include "funds/receipts/demo_receipts.h"
#include "rates/rate_repository.h"
#include "settlement/day_figures.h"
#include "settlement/settlement_posting.h"

namespace tovrel::demo {

namespace {

using accounting::EntryLine;
using accounting::VoucherStatus;

// Milliseconds in a day; steps back kDemoWithdrawnDays from now in opening_receivable.
constexpr std::int64_t kDayMs = 86'400'000;

// Ties a fund account's name to the subject code and name its money is booked on; a non-null
// currency marks a foreign account, which is also set on the subject and converted to yuan at the
// opening.
struct MoneyLink {
  const char *account, *code, *name;
  const char* currency;  // nullptr: kept in yuan
};
// Each fund account keeps its money on one subject, and the chart names the subject as the account
// is named, so the fund pages and the books speak of the same 招商银行基本户.
const MoneyLink kMoneyLinks[] = {
    {"招商银行基本户", "100201", "招商银行基本户", nullptr},
    {"工商银行一般户", "100202", "工商银行一般户", nullptr},
    {funds::kDollarAccount, "100203", funds::kDollarAccount, "USD"},
    {"支付宝企业账户", "101204", "支付宝企业账户", nullptr},
    {"微信商户号", "101205", "微信商户号", nullptr},
    {"备用金", "1001", "库存现金", nullptr},
};

// Fee items whose other side the company books elsewhere than the standard subject for the name.
const std::pair<const char*, const char*> kItemSubjects[] = {
    // Both halves of a transfer fall on one day, so the clearing subject is back at zero each night.
    {funds::kTransferItem, "1221"},
    // Suppliers are paid on delivery: the money buys stock, which the cost of goods then draws on.
    {"采购付款", "1405"},
    {"税费", "6403"},
};

// The fee item whose outgoing postings count as wages paid, summed by payroll_paid.
constexpr const char* kPayrollItem = "工资社保";
// What the books start with besides money, receivables and wages owed: the stock and the office's
// equipment, worn off by a year of depreciation.
constexpr std::int64_t kOpeningStock = 150'000'00, kEquipment = 48'000'00, kMonthlyDepreciation = 800'00;

// State shared by one seeding run: the transaction, the org and acting user, and a copy of the
// chart keyed by code with each subject's currency. The copy is read once and not kept in step
// with the database, so read_chart must run again after subjects are added.
struct Books {
  db::Sql& tx;
  std::int64_t org = 0, user = 0, now_ms = 0;
  std::string user_name;
  code::Actor actor;
  std::map<std::string, accounting::Subject, std::less<>> by_code;
  accounting::SubjectCurrencies currencies;

  // Looks only in the copied chart; a code added after the last read_chart gives an internal
  // error.
  Result<std::int64_t> subject(std::string_view code) const {
    auto it = by_code.find(code);
    if (it == by_code.end()) return make_error("internal", "demo subject " + std::string(code) + " is missing");
    return it->second.id;
  }
};

// Only active accounts count; an absent one yields nothing, and callers skip that link.
Result<std::optional<std::int64_t>> fund_account(db::Sql& tx, std::int64_t org, std::string_view name) {
  auto row = tx.query_one("SELECT id FROM fund_accounts WHERE org_id = ? AND account_name = ? AND status = 1", org, name);
  if (!row) return row.error();
  return *row ? std::optional<std::int64_t>{(*row)->integer(0)} : std::nullopt;
}

Result<void> read_chart(Books& b) {
  auto chart = accounting::SubjectRepository(b.tx).list(b.org);
  if (!chart) return chart.error();
  // Cleared before refilling, so a renamed subject replaces its old entry rather than sitting
  // beside it.
  b.by_code.clear();
  for (auto& s : *chart) b.by_code.emplace(s.code, std::move(s));
  auto currencies = accounting::VoucherRepository(b.tx).subject_currencies(b.org);
  if (!currencies) return currencies.error();
  b.currencies = std::move(*currencies);
  return {};
}

// Makes each money subject carry its account's name (renaming or creating it), re-reads the chart,
// then links each present fund account and each listed fee item to its subject.
Result<void> name_and_link_money_subjects(Books& b) {
  accounting::SubjectRepository subjects(b.tx);
  for (const auto& link : kMoneyLinks) {
    const std::string code = link.code;
    auto found = subjects.find_by_code(b.org, code);
    if (!found) return found.error();
    // Renamed only when the name differs; a matching subject is left as it is.
    if (*found && (*found)->name != link.name) {
      accounting::Subject renamed = **found;
      renamed.name = link.name;
      if (auto ok = subjects.update(b.org, renamed, b.now_ms); !ok) return ok;
    } else if (!*found) {
      accounting::Subject made;
      made.code = code;
      made.name = link.name;
      made.level = 2;
      // A new subject goes under its code with the last two digits dropped: 100203 goes under
      // 1002, as a level-2 debit asset.
      made.parent_code = code.substr(0, code.size() - 2);
      made.type = static_cast<int>(accounting::SubjectType::asset);
      made.direction = static_cast<int>(accounting::Direction::debit);
      if (auto id = subjects.insert(b.org, made, b.now_ms); !id) return id.error();
    }
    // The currency is written by code after the rename or insert, so it applies in both cases.
    if (link.currency)
      if (auto kept = b.tx.execute("UPDATE accounting_subjects SET currency = ? WHERE org_id = ? AND subject_code = ?", link.currency,
                                   b.org, code);
          !kept)
        return kept.error();
  }
  // Re-read so that subject() below finds the ids of subjects just created.
  if (auto ok = read_chart(b); !ok) return ok;

  for (const auto& link : kMoneyLinks) {
    auto account = fund_account(b.tx, b.org, link.account);
    if (!account) return account.error();
    // A demo without that account gets no link; the loop goes on with the next.
    if (!*account) continue;
    auto subject = b.subject(link.code);
    if (!subject) return subject.error();
    auto linked = b.tx.execute(
        "INSERT INTO fund_account_subjects (org_id, account_kind, account_id, subject_id, updated_at) VALUES (?, 'fund', ?, ?, ?)",
        b.org, **account, *subject, b.now_ms);
    if (!linked) return linked.error();
  }
  // Fee items missing from the demo are skipped, like missing accounts above.
  for (const auto& [item, code] : kItemSubjects) {
    auto found = b.tx.query_one("SELECT id FROM fund_fee_items WHERE org_id = ? AND item_name = ?", b.org, item);
    if (!found) return found.error();
    if (!*found) continue;
    auto subject = b.subject(code);
    if (!subject) return subject.error();
    auto linked = b.tx.execute("INSERT INTO fund_item_subjects (org_id, fee_item_id, subject_id, updated_at) VALUES (?, ?, ?, ?)",
                               b.org, (*found)->integer(0), *subject, b.now_ms);
    if (!linked) return linked.error();
  }
  return {};
}

// The documents seeded after the year's postings (payments, withdrawals) may spend more on a day
// than an account held. Its opening posting then brings enough, so no account is overdrawn.
Result<void> keep_journals_above_zero(Books& b) {
  // Active accounts only, in id order; each is checked alone.
  auto accounts = b.tx.query("SELECT id FROM fund_accounts WHERE org_id = ? AND status = 1 ORDER BY id", b.org);
  if (!accounts) return accounts.error();
  for (const auto& a : *accounts) {
    const std::int64_t account = a.integer(0);
    auto days = b.tx.query("SELECT in_cents - out_cents FROM fund_journal_days WHERE org_id = ? AND account_id = ? ORDER BY day",
                           b.org, account);
    if (!days) return days.error();
    std::int64_t running = 0, lowest = 0;
    // running is the balance after each day and lowest its minimum, starting at 0: daily nets of
    // 500, -800 and 100 give running 500, -300 and -200, so lowest is -300.
    for (const auto& d : *days) lowest = std::min(lowest, running += d.integer(0));
    if (lowest >= 0) continue;
    constexpr std::int64_t kRound = 1'000'00;
    // Rounds the shortfall up to a multiple of 1,000 yuan in cents and adds one more multiple: a
    // lowest of -30000 cents rounds up to 100000 and becomes 200000, so the lowest point ends at
    // least 1,000 yuan above zero.
    const std::int64_t raise = (-lowest + kRound - 1) / kRound * kRound + kRound;
    auto opening = b.tx.query_one(
        "SELECT id, day FROM fund_postings WHERE org_id = ? AND account_id = ? AND source_kind = 'opening' AND direction = 'in'"
        " AND cancelled_at IS NULL ORDER BY day, id LIMIT 1",
        b.org, account);
    if (!opening) return opening.error();
    // An overdrawn account with no uncancelled opening inflow stops the seeding.
    if (!*opening) return make_error("internal", "demo account " + std::to_string(account) + " has no opening posting");
    // The same raise goes onto the opening posting and the account's balance, and below onto that
    // posting's journal day, so postings, balance and daily figures agree.
    for (auto [sql, id] : {std::pair{"UPDATE fund_postings SET amount_cents = amount_cents + ? WHERE org_id = ? AND id = ?",
                                     (*opening)->integer(0)},
                           std::pair{"UPDATE fund_accounts SET balance_cents = balance_cents + ? WHERE org_id = ? AND id = ?", account}})
      if (auto raised = b.tx.execute(sql, raise, b.org, id); !raised) return raised.error();
    auto day = b.tx.execute("UPDATE fund_journal_days SET in_cents = in_cents + ? WHERE org_id = ? AND account_id = ? AND day = ?",
                            raise, b.org, account, (*opening)->text(1));
    if (!day) return day.error();
  }
  return {};
}

// Sums outgoing, uncancelled postings of the payroll item whose day lies from from to to, both
// included; COALESCE makes an empty range 0 rather than null.
Result<std::int64_t> payroll_paid(Books& b, Date from, Date to) {
  auto row = b.tx.query_one(
      "SELECT COALESCE(SUM(p.amount_cents), 0) FROM fund_postings p JOIN fund_fee_items i ON i.org_id = p.org_id AND i.id = p.fee_item_id"
      " WHERE p.org_id = ? AND i.item_name = ? AND p.direction = 'out' AND p.cancelled_at IS NULL AND p.day >= ? AND p.day <= ?",
      b.org, kPayrollItem, from.to_string(), to.to_string());
  if (!row) return row.error();
  return (*row)->integer(0);
}

// What Amazon owed when the books begin: the payouts of the journal's year not yet in the bank,
// each at its deposit day's rate, as the settlement vouchers book them.
Result<std::int64_t> opening_receivable(Books& b, Date first) {
  // The start of the window that payouts' platform records must be posted in, kDemoWithdrawnDays
  // days before now.
  const std::int64_t since = b.now_ms - funds::kDemoWithdrawnDays * kDayMs;
  std::int64_t owed = 0;
  // Settlements deposited before the books begin, with a positive total, that have a matched
  // platform record posted no earlier than since.
  auto deposits = b.tx.query(
      "SELECT s.currency_code, s.total_cents, s.deposit_at FROM amazon_settlements s WHERE s.org_id = ? AND s.deposit_at < ?"
      " AND s.total_cents > 0 AND EXISTS (SELECT 1 FROM payment_platform_records r WHERE r.org_id = s.org_id"
      " AND r.settlement_id = s.settlement_id AND r.reconcile_status = 'matched' AND r.posted_at >= ?)",
      b.org, utc_ms_of(first), since);
  if (!deposits) return deposits.error();
  for (const auto& d : *deposits) {
    // Each payout is converted to the book currency at the rate of its own deposit day.
    auto yuan = rates::convert(b.tx, b.org, Money{d.integer(1)}, d.text(0), rates::kBookCurrency, utc_date_of(d.integer(2)));
    if (!yuan) return yuan.error();
    owed += yuan->cents;
  }
  auto withdrawn = b.tx.query_one(
      "SELECT COALESCE(SUM(cny_cents), 0) FROM fund_receipts WHERE org_id = ? AND status = 'confirmed' AND receipt_date < ?", b.org,
      first.to_string());
  if (!withdrawn) return withdrawn.error();
  // Confirmed receipts before the first day already brought part of that money in, so they are
  // taken off; the result may be negative, which book_opening books as a credit.
  return owed - (*withdrawn)->integer(0);
}

// A voucher built here rather than by a module's own posting; status and remark let a copy be made
// voided or draft.
struct HandVoucher {
  std::string word;
  Date day;
  std::vector<EntryLine> lines;
  VoucherStatus status = VoucherStatus::pending;
  std::string remark;
};

// Numbered and checked as a voucher handed in from the editor is.
Result<std::int64_t> insert_by_hand(Books& b, HandVoucher v) {
  // The period is taken with an exclusive row lock before the number is drawn; a day in no period
  // is an internal error.
  auto period = accounting::PeriodRepository(b.tx).lock_for_date(b.org, v.day, db::RowLock::exclusive);
  if (!period) return period.error();
  if (!*period) return make_error("internal", "demo day " + v.day.to_string() + " is in no period");
  std::map<std::int64_t, accounting::Subject> chart;
  // check_complete takes the chart keyed by subject id, so the code-keyed copy is rekeyed.
  for (const auto& [code, s] : b.by_code) chart.emplace(s.id, s);
  if (auto ok = accounting::check_complete(v.lines, chart); !ok)
    return make_error("internal", "demo voucher of " + v.day.to_string() + ": " + ok.error().message);
  if (auto ok = accounting::check_foreign_lines(v.lines, b.currencies, true); !ok)
    return make_error("internal", "demo voucher of " + v.day.to_string() + ": " + ok.error().message);
  auto number = accounting::next_voucher_number(b.tx, b.org, b.actor, **period, v.word, v.day);
  if (!number) return number.error();
  accounting::VoucherHeader h;
  h.period_id = (*period)->id;
  h.word = v.word;
  h.number = *number;
  h.date = v.day;
  h.status = v.status;
  h.remark = v.remark;
  h.preparer_name = b.user_name;
  return accounting::VoucherRepository(b.tx).insert(b.org, h, b.user, v.lines, b.now_ms);
}

// Builds an entry line with its first field left empty, one side of debit or credit usually 0.
EntryLine line(std::string summary, std::int64_t subject, std::int64_t debit, std::int64_t credit) {
  return {std::nullopt, std::move(summary), subject, Money{debit}, Money{credit}};
}

Result<std::int64_t> book_opening(Books& b, Date first) {
  const std::string summary = "期初建账";
  std::vector<EntryLine> lines;
  std::int64_t debits = 0, credits = 0;
  auto add = [&](const std::string& code, std::int64_t debit, std::int64_t credit) -> Result<void> {
    // A line with neither side is dropped; every other line adds to the running debits and credits
    // that fix the equity below.
    if (debit == 0 && credit == 0) return {};
    auto subject = b.subject(code);
    if (!subject) return subject.error();
    lines.push_back(line(summary + "：" + b.by_code.at(code).name, *subject, debit, credit));
    debits += debit;
    credits += credit;
    return {};
  };
  for (const auto& link : kMoneyLinks) {
    auto account = fund_account(b.tx, b.org, link.account);
    if (!account) return account.error();
    if (!*account) continue;
    auto held = b.tx.query_one(
        "SELECT COALESCE(SUM(in_cents - out_cents), 0) FROM fund_journal_days WHERE org_id = ? AND account_id = ? AND day < ?", b.org,
        **account, first.to_string());
    if (!held) return held.error();
    const std::int64_t balance = (*held)->integer(0);
    // An account holding nothing, or less, before the first day gets no opening line.
    if (balance <= 0) continue;
    if (!link.currency) {
      if (auto ok = add(link.code, balance, 0); !ok) return ok.error();
      continue;
    }
    auto rate = rates::RateRepository(b.tx).rate_on(b.org, link.currency, first);
    if (!rate) return rate.error();
    if (!*rate) return make_error("internal", std::string("no demo ") + link.currency + " rate on " + first.to_string());
    // A foreign balance is booked in yuan at the first day's rate, and the line keeps the foreign
    // amount and the rate beside it.
    auto yuan = accounting::yuan_of(Money{balance}, (*rate)->rate);
    if (!yuan) return yuan.error();
    if (auto ok = add(link.code, yuan->cents, 0); !ok) return ok.error();
    lines.back().foreign = accounting::ForeignAmount{link.currency, Money{balance}, (*rate)->rate};
  }
  auto owed = opening_receivable(b, first);
  if (!owed) return owed.error();
  // Last month's wages, paid in the books' first month.
  auto wages = payroll_paid(b, first, last_day_of_month(first.year, first.month));
  if (!wages) return wages.error();
  // The receivable falls on the debit when owed is positive and on the credit when negative: an
  // owed of -5000 gives 0 and 5000.
  for (auto [code, debit, credit] : {std::tuple{"112201", std::max<std::int64_t>(*owed, 0), std::max<std::int64_t>(-*owed, 0)},
                                     std::tuple{"1405", kOpeningStock, std::int64_t{0}}, std::tuple{"1601", kEquipment, std::int64_t{0}},
                                     std::tuple{"1602", std::int64_t{0}, 12 * kMonthlyDepreciation},
                                     std::tuple{"221101", std::int64_t{0}, *wages}})
    if (auto ok = add(code, debit, credit); !ok) return ok.error();
  // The owners' capital in round figures; what is left over is the profit kept from earlier years.
  constexpr std::int64_t kRound = 10'000'00;
  // Equity is what the lines so far leave unbalanced; capital truncates it to a multiple of 10,000
  // yuan and 410401 takes the rest, so the voucher balances. An equity of 123456789 cents gives
  // capital 123000000 and 456789 credited to 410401.
  const std::int64_t equity = debits - credits, capital = equity / kRound * kRound;
  if (auto ok = add("4001", 0, capital); !ok) return ok.error();
  if (auto ok = add("410401", std::max<std::int64_t>(capital - equity, 0), std::max<std::int64_t>(equity - capital, 0)); !ok)
    return ok.error();
  return insert_by_hand(b, {"记", first, std::move(lines), VoucherStatus::pending, "期初余额：资金账户、平台应收、存货、固定资产"});
}

// Accrues the month's wages by what the payroll item paid in the following month, up to today;
// with nothing paid there yet, this month's own payments stand in.
Result<HandVoucher> wages_accrued(Books& b, Date month_end, Date today) {
  // The month's wages are paid on the next month's tenth; until that is paid, this month's figure.
  const Date next = add_days(month_end, 1);
  // today caps the range, so a later part of next month is never counted.
  auto paid = payroll_paid(b, next, std::min(today, last_day_of_month(next.year, next.month)));
  if (!paid) return paid.error();
  if (*paid == 0) {
    paid = payroll_paid(b, first_day_of_month(month_end.year, month_end.month), month_end);
    if (!paid) return paid.error();
  }
  HandVoucher v{"转", month_end, {}, VoucherStatus::pending, ""};
  // 60% goes to 660105 and the rest to 660201, with integer division: a paid of 12345 gives 7407
  // and 4938, and the credit to 221101 is the whole 12345.
  const std::int64_t sales = *paid * 60 / 100;
  for (auto [code, debit, credit] : {std::tuple{"660105", sales, std::int64_t{0}}, std::tuple{"660201", *paid - sales, std::int64_t{0}},
                                     std::tuple{"221101", std::int64_t{0}, *paid}}) {
    auto subject = b.subject(code);
    if (!subject) return subject.error();
    v.lines.push_back(line("计提本月工资", *subject, debit, credit));
  }
  return v;
}

// Always the same fixed monthly figure, debited to 660206 and credited to 1602.
Result<HandVoucher> depreciation(Books& b, Date day) {
  HandVoucher v{"转", day, {}, VoucherStatus::pending, ""};
  for (auto [code, debit, credit] : {std::tuple{"660206", kMonthlyDepreciation, std::int64_t{0}},
                                     std::tuple{"1602", std::int64_t{0}, kMonthlyDepreciation}}) {
    auto subject = b.subject(code);
    if (!subject) return subject.error();
    v.lines.push_back(line("计提固定资产折旧", *subject, debit, credit));
  }
  return v;
}

// The month's cost of goods as month end generates it: units sold × unit cost from the stored figures.
Result<std::optional<std::int64_t>> cost_of_goods(Books& b, Date month_end) {
  // The month's period must exist and is locked open; cost figures come from the stored store
  // costs, and the month-end writer may make no voucher, which gives nothing rather than an error.
  auto found = accounting::PeriodRepository(b.tx).find_by_code(b.org, accounting::period_code(month_end.year, month_end.month));
  if (!found) return found.error();
  if (!*found) return make_error("internal", "demo period of " + month_end.to_string() + " is missing");
  auto period = accounting::lock_open_period(b.tx, b.org, (*found)->id);
  if (!period) return period.error();
  auto stores = accounting::store_costs(b.tx, b.org, *period);
  if (!stores) return stores.error();
  auto cost = b.subject("6401");
  if (!cost) return cost.error();
  auto stock = b.subject("1405");
  if (!stock) return stock.error();
  const std::string summary = "结转销售成本 " + period->code;
  auto written = accounting::write_month_end_voucher(b.tx, b.org, b.user, b.actor, *period,
                                                     {std::string(accounting::kCostOfGoodsKind), "转", summary, summary},
                                                     accounting::cost_of_goods_lines(*stores, *cost, *stock, summary));
  if (!written) return written.error();
  return *written ? std::optional<std::int64_t>{(*written)->voucher_id} : std::nullopt;
}

// Something that makes one voucher on its day; by hand or by the program's own posting.
struct Event {
  // Events with no id returned still run but are left out of review and posting.
  Date day;
  int rank = 0;  // on one day: settlements, then money documents, then month-end work
  // Set on the wages, depreciation and cost-of-goods events; last month's such work is reviewed
  // but not posted.
  bool by_hand = false;
  // Returns the voucher id to count, or nothing to leave the voucher out of review and posting.
  std::function<Result<std::optional<std::int64_t>>()> book;
};

// Settlements deposited from the first day until now are rank 0; fund documents from the first day
// to today are rank 1.
Result<std::vector<Event>> document_events(Books& b, Date first, Date today) {
  std::vector<Event> events;
  auto settlements = b.tx.query(
      "SELECT settlement_id, deposit_at FROM amazon_settlements WHERE org_id = ? AND deposit_at >= ? AND deposit_at <= ?"
      " ORDER BY deposit_at, settlement_id",
      b.org, utc_ms_of(first), b.now_ms);
  if (!settlements) return settlements.error();
  for (const auto& s : *settlements) {
    // The lambdas hold b by reference, so they must run while the caller's Books lives, as they do
    // within seed_demo_books.
    events.push_back({utc_date_of(s.integer(1)), 0, false, [&b, id = s.text(0)]() -> Result<std::optional<std::int64_t>> {
                        auto posted = settlement::post_settlement_in(b.tx, b.org, b.user, b.actor, id);
                        if (!posted) return make_error("internal", "demo settlement " + id + ": " + posted.error().message);
                        return std::optional<std::int64_t>{posted->voucher_id};
                      }});
  }
  // Manual and imported postings are each their own journal document keyed by posting id; others
  // group by document number. The earliest day of a document is its event's day, and opening
  // postings are left out, as book_opening covers them.
  auto documents = b.tx.query(
      "SELECT x.kind, x.ref, MIN(x.day) FROM (SELECT CASE WHEN p.source_kind IN ('manual', 'import') THEN 'journal'"
      " ELSE p.source_kind END AS kind, CASE WHEN p.source_kind IN ('manual', 'import') THEN CAST(p.id AS TEXT)"
      " ELSE p.doc_no END AS ref, p.day FROM fund_postings p WHERE p.org_id = ? AND p.day >= ? AND p.day <= ?"
      " AND p.cancelled_at IS NULL AND p.source_kind <> 'opening') x GROUP BY x.kind, x.ref ORDER BY MIN(x.day), x.kind, x.ref",
      b.org, first.to_string(), today.to_string());
  if (!documents) return documents.error();
  for (const auto& d : *documents) {
    auto day = Date::parse(d.text(2));
    if (!day) return make_error("internal", "demo posting day " + d.text(2));
    events.push_back({*day, 1, false, [&b, doc = funds::FundDocument{d.text(0), d.text(1)}]() -> Result<std::optional<std::int64_t>> {
                        auto drafted = funds::draft_document_voucher(b.tx, b.org, b.user, b.actor, doc);
                        if (!drafted) return drafted.error();
                        if (!*drafted) return make_error("internal", "demo " + doc.kind + " " + doc.ref + " could not be booked");
                        return std::optional<std::int64_t>{(*drafted)->voucher_id};
                      }});
  }
  return events;
}

}  // namespace

Result<void> prepare_demo_books(db::Db& db, const DemoOrgs& orgs) {
  return settlement::ensure_day_figures(db, orgs.demo_org_id, std::string(rates::kBookCurrency));
}

// Runs in the caller's transaction; every step stops at the first error and returns it.
Result<void> seed_demo_books(db::Sql& tx, const DemoOrgs& orgs, std::int64_t now_ms) {
  const std::int64_t org = orgs.demo_org_id;
  auto kept = tx.query_one("SELECT COUNT(*) FROM vouchers WHERE org_id = ?", org);
  if (!kept) return kept.error();
  // Any voucher in the org means the books were built already, so a second run changes nothing.
  if ((*kept)->integer(0) > 0) return {};

  Books b{tx, org, orgs.demo_admin_id, now_ms};
  auto name = accounting::VoucherRepository(tx).user_name(org, b.user);
  if (!name) return name.error();
  b.user_name = *name;
  b.actor.name = *name;
  const Date today = local_date_of(now_ms), first = accounting::demo_books_start(today);
  // The first day of last month; January steps back to December of the year before.
  const Date last_month = first_day_of_month(today.month == 1 ? today.year - 1 : today.year, today.month == 1 ? 12 : today.month - 1);
  const Date this_month = first_day_of_month(today.year, today.month);

  // Journals are raised first because book_opening reads them; subjects are named and linked
  // before any line looks them up.
  if (auto ok = keep_journals_above_zero(b); !ok) return ok;
  if (auto ok = name_and_link_money_subjects(b); !ok) return ok;
  auto opening = book_opening(b, first);
  if (!opening) return opening.error();

  auto events = document_events(b, first, today);
  if (!events) return events.error();
  // One set of month-end work for each month from the first up to, not including, this month; the
  // next month starts the day after the last day.
  for (Date month = first; month < this_month; month = add_days(last_day_of_month(month.year, month.month), 1)) {
    const Date end = last_day_of_month(month.year, month.month);
    events->push_back({end, 2, true, [&b, end, today]() -> Result<std::optional<std::int64_t>> {
                         auto v = wages_accrued(b, end, today);
                         if (!v) return v.error();
                         auto id = insert_by_hand(b, std::move(*v));
                         if (!id) return id.error();
                         return std::optional<std::int64_t>{*id};
                       }});
    events->push_back({end, 2, true, [&b, end]() -> Result<std::optional<std::int64_t>> {
                         auto v = depreciation(b, end);
                         if (!v) return v.error();
                         auto id = insert_by_hand(b, std::move(*v));
                         if (!id) return id.error();
                         return std::optional<std::int64_t>{*id};
                       }});
    events->push_back({end, 2, true, [&b, end]() { return cost_of_goods(b, end); }});
  }
  // Last month's depreciation was entered twice, and the copy voided; this month's is started.
  events->push_back({last_day_of_month(last_month.year, last_month.month), 3, false, [&b, last_month]() -> Result<std::optional<std::int64_t>> {
                       auto v = depreciation(b, last_day_of_month(last_month.year, last_month.month));
                       if (!v) return v.error();
                       v->status = VoucherStatus::voided;
                       v->remark = "重复录入，已作废";
                       auto id = insert_by_hand(b, std::move(*v));
                       if (!id) return id.error();
                       // Returning no id keeps the voided copy out of the review and posting
                       // lists.
                       return std::optional<std::int64_t>{};
                     }});
  events->push_back({today, 3, false, [&b, today]() -> Result<std::optional<std::int64_t>> {
                       auto v = depreciation(b, today);
                       if (!v) return v.error();
                       v->status = VoucherStatus::draft;
                       v->remark = "本月折旧，月末核对后提交";
                       auto id = insert_by_hand(b, std::move(*v));
                       if (!id) return id.error();
                       // The draft also returns no id, so it stays unreviewed and unposted.
                       return std::optional<std::int64_t>{};
                     }});
  // A stable sort keeps the order pushed for equal day and rank: settlements by deposit, documents
  // as the query listed them, then each month's wages, depreciation and cost of goods.
  std::stable_sort(events->begin(), events->end(),
                   [](const Event& x, const Event& y) { return x.day != y.day ? x.day < y.day : x.rank < y.rank; });

  // Months before last month are reviewed and posted whole; last month's documents are posted and
  // its month-end work waits for review; this month the older documents are posted and the newest
  // still wait, the first of them reviewed.
  std::vector<std::int64_t> reviewed{*opening}, posted{*opening};
  std::vector<std::int64_t> newest;
  for (const auto& e : *events) {
    auto id = e.book();
    if (!id) return id.error();
    if (!*id) continue;
    // Posted: anything before last month, last month's documents, and this month's events at least
    // seven days old. With today the 20th, this month's events up to the 13th are posted.
    if (e.day < last_month || (e.day < this_month && !e.by_hand) || (this_month <= e.day && e.day <= add_days(today, -7))) {
      reviewed.push_back(**id);
      posted.push_back(**id);
    } else if (e.day < this_month) {
      reviewed.push_back(**id);
    } else {
      newest.push_back(**id);
    }
  }
  // The first half of the newest, rounded down, is reviewed too: of five, two.
  reviewed.insert(reviewed.end(), newest.begin(), newest.begin() + static_cast<std::ptrdiff_t>(newest.size() / 2));
  accounting::VoucherRepository vouchers(tx);
  // Review is marked before posting, and both lists start with the opening voucher.
  if (auto ok = vouchers.mark_reviewed(org, reviewed, b.user, b.user_name, now_ms); !ok) return ok;
  if (auto ok = vouchers.mark_posted(org, posted, b.user, b.user_name, now_ms); !ok) return ok;

  // Months before last month are closed, as the books of a company that closes every month are.
  accounting::PeriodRepository periods(tx);
  auto all = periods.list(org);
  if (!all) return all.error();
  // Only periods that end before the first day of last month are closed; last month and this month
  // stay open.
  for (const auto& p : *all)
    if (p.end < last_month)
      if (auto ok = periods.set_status(org, p.id, accounting::PeriodStatus::closed, now_ms); !ok) return ok;
  return {};
}

}  // namespace tovrel::demo

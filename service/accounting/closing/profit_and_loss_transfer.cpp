/*
 * Carries a period's income and expense balances into the current-year profit subject as one
 * month-end voucher, and reports per subject code what posted carry-over vouchers moved.
 * generate_profit_and_loss_transfer locks the period and drops an unposted earlier transfer. It
 * refuses while any profit-and-loss voucher up to the period end is unposted, then books one line
 * per leaf with a closing balance plus a balancing line on the profit subject. carried_over sums
 * posted vouchers touching both a 4103 subject and a profit-and-loss subject, for the year to date
 * and for the period, rolled up every parent code.
 */
#include "accounting/closing/profit_and_loss_transfer.h"

#include "accounting/closing/month_end_route.h"
#include "accounting/ledgers/ledger_books.h"
#include "accounting/setup/books.h"
#include "accounting/setup/period_repository.h"
#include "clock.h"
#include "db/concurrency.h"
#include "errors.h"
#include "http/body.h"
#include "http/reply.h"
#include "i18n.h"

namespace tovrel::accounting {

namespace {

using nlohmann::json;

Result<void> check_nothing_unposted(db::Sql& sql, std::int64_t org_id, const Period& period) {
  // All dates up to the period's end count, not only the period itself. DISTINCT folds a voucher
  // with several matching lines into one, and at most ten are listed in date order.
  auto rows = sql.query(
      "SELECT DISTINCT v.voucher_type, v.voucher_no, v.voucher_date FROM vouchers v"
      " JOIN voucher_entries e ON e.org_id = v.org_id AND e.voucher_id = v.id"
      " JOIN accounting_subjects s ON s.org_id = e.org_id AND s.id = e.subject_id"
      " WHERE v.org_id = ? AND v.status IN (0, 1, 2) AND v.voucher_date <= ? AND s.subject_type = ?"
      " ORDER BY v.voucher_date, v.voucher_type, v.voucher_no LIMIT 10",
      org_id, period.end.to_string(), static_cast<int>(SubjectType::profit_and_loss));
  if (!rows) return rows.error();
  if (rows->empty()) return {};
  std::string labels;
  for (const auto& r : *rows)
    labels += (labels.empty() ? "" : tr("、", ", ")) + voucher_label(r.text(0), static_cast<int>(r.integer(1)));
  return conflict(tr("损益类科目还有未过账的凭证：", "Vouchers on income and expense subjects are not yet posted: ") + labels +
                  tr("；请先过账再结转损益", "; post them before closing profit and loss"));
}

Result<Subject> current_year_profit_subject(const std::vector<SubjectBalance>& balances) {
  const Subject* found = nullptr;
  // Any enabled leaf coded 4103 wins, and a later 4103 replaces an earlier one. Otherwise the
  // first enabled leaf named 本年利润 in balance order is used.
  for (const auto& b : balances)
    if (b.subject.is_leaf && b.subject.enabled && (b.subject.code == "4103" || (!found && b.subject.name == "本年利润")))
      if (!found || b.subject.code == "4103") found = &b.subject;
  if (!found)
    return conflict(tr("科目表中没有启用的末级科目 本年利润（4103），请先建立",
                       "The chart has no enabled leaf subject 本年利润 (4103); add it first"));
  return *found;
}

}  // namespace

Result<ProfitAndLossTransfer> generate_profit_and_loss_transfer(db::Db& db, std::int64_t org_id, std::int64_t user_id,
                                                                const code::Actor& actor, std::int64_t period_id) {
  if (auto books = ensure_books(db, org_id, now_ms()); !books) return books.error();
  ProfitAndLossTransfer result;
  auto done = db::transaction_with_retry(db, [&](db::Sql& tx) -> Result<void> {
    result = {};
    auto locked = lock_open_period(tx, org_id, period_id);
    if (!locked) return locked.error();
    const Period period = std::move(*locked);
    // A posted transfer of the month stays: it is in the balances read below, so this one moves the rest.
    auto earlier = drop_unposted_month_end_voucher(tx, org_id, period, kProfitAndLossKind);
    if (!earlier) return earlier.error();
    result.earlier = *earlier;
    // This runs after the drop, so the transfer just removed does not block its own replacement.
    if (auto posted = check_nothing_unposted(tx, org_id, period); !posted) return posted;
    // From and to are both this period's code, so the closing balances are the period's own.
    auto balances = read_balances(tx, org_id, period.code, period.code);
    if (!balances) return balances.error();
    auto profit_subject = current_year_profit_subject(*balances);
    if (!profit_subject) return profit_subject.error();

    const std::string summary = tr("结转损益 ", "Profit and loss to 本年利润 ") + period.code;
    std::vector<EntryLine> lines;
    std::int64_t profit = 0;  // credit side of 本年利润
    for (const auto& b : *balances) {
      const Subject& s = b.subject;
      if (!s.is_leaf || s.type != static_cast<int>(SubjectType::profit_and_loss) || b.closing.cents == 0) continue;
      // The closing balance on the subject's own side; the line takes it off from the other side.
      const std::int64_t debit_balance = s.direction == static_cast<int>(Direction::credit) ? -b.closing.cents : b.closing.cents;
      lines.push_back({std::nullopt, summary, s.id, Money{debit_balance < 0 ? -debit_balance : 0},
                       Money{debit_balance > 0 ? debit_balance : 0}});
      profit -= debit_balance;
    }
    // Nothing to carry over: no voucher is written, and profit stays at zero from the reset above.
    if (lines.empty()) return {};
    lines.push_back({std::nullopt, summary, profit_subject->id, Money{profit < 0 ? -profit : 0}, Money{profit > 0 ? profit : 0}});
    result.profit = Money{profit};
    // A zero profit line is pushed and then removed, because the other lines already balance among
    // themselves.
    if (profit == 0) lines.pop_back();
    MonthEndRequest request{std::string(kProfitAndLossKind), "转", summary, summary};
    auto written = write_month_end_voucher(tx, org_id, user_id, actor, period, request, lines);
    if (!written) return written.error();
    result.voucher = *written;
    return {};
  });
  if (!done) return done.error();
  return result;
}

Result<std::map<std::string, CarriedSides, std::less<>>> carried_over(db::Sql& sql, std::int64_t org_id,
                                                                       std::string_view period_code) {
  std::map<std::string, CarriedSides, std::less<>> out;
  // An unknown period code yields an empty map rather than an error.
  auto period = PeriodRepository(sql).find_by_code(org_id, period_code);
  if (!period) return period.error();
  if (!*period) return out;
  // The year start is the first four characters of the period's start date followed by "-01-01".
  const std::string year_start = (*period)->start.to_string().substr(0, 4) + "-01-01";
  // The CASE column marks entries dated on or after the period's start. Every matched entry counts
  // toward the year figures; only marked ones count toward the period.
  auto rows = sql.query(
      "SELECT s.subject_code, s.parent_code, CASE WHEN v.voucher_date >= ? THEN 1 ELSE 0 END, e.debit_cents, e.credit_cents FROM vouchers v"
      " JOIN voucher_entries e ON e.org_id = v.org_id AND e.voucher_id = v.id"
      " JOIN accounting_subjects s ON s.org_id = e.org_id AND s.id = e.subject_id"
      " WHERE v.org_id = ? AND v.status = 3 AND v.voucher_date >= ? AND v.voucher_date <= ?"
      " AND EXISTS (SELECT 1 FROM voucher_entries p JOIN accounting_subjects ps ON ps.org_id = p.org_id AND ps.id = p.subject_id"
      "  WHERE p.org_id = v.org_id AND p.voucher_id = v.id AND ps.subject_code LIKE '4103%')"
      " AND EXISTS (SELECT 1 FROM voucher_entries l JOIN accounting_subjects ls ON ls.org_id = l.org_id AND ls.id = l.subject_id"
      "  WHERE l.org_id = v.org_id AND l.voucher_id = v.id AND ls.subject_type = ?)",
      (*period)->start.to_string(), org_id, year_start, (*period)->end.to_string(),
      static_cast<int>(SubjectType::profit_and_loss));
  if (!rows) return rows.error();
  auto parents = sql.query("SELECT subject_code, parent_code FROM accounting_subjects WHERE org_id = ?", org_id);
  if (!parents) return parents.error();
  std::map<std::string, std::string> parent_of;
  for (const auto& r : *parents) parent_of[r.text(0)] = r.text(1);
  for (const auto& r : *rows) {
    const bool in_period = r.integer(2) != 0;
    const Money debit{r.integer(3)}, credit{r.integer(4)};
    // The subject and every parent up the chart, as the balances roll up.
    for (std::string code = r.text(0); !code.empty() && code != "0";) {
      auto& c = out[code];
      c.year_debit = c.year_debit + debit;
      c.year_credit = c.year_credit + credit;
      if (in_period) {
        c.debit = c.debit + debit;
        c.credit = c.credit + credit;
      }
      auto up = parent_of.find(code);
      if (up == parent_of.end() || up->second == code) break;
      code = up->second;
    }
  }
  return out;
}

void register_profit_and_loss_routes(http::Router& router, db::Db& db) {
  register_month_end_route(router, db, "finance/accounting/closing/profit-and-loss",
                           [](db::Db& d, const http::Caller& caller, const code::Actor& actor, std::int64_t period_id) -> Result<json> {
                             auto made = generate_profit_and_loss_transfer(d, caller.org_id, caller.user_id, actor, period_id);
                             if (!made) return made.error();
                             // profit is zero when nothing was carried over; the voucher fields
                             // are still added as null.
                             json out{{"profit", made->profit.to_string()}};
                             put_month_end_voucher(out, made->voucher, made->earlier);
                             return out;
                           });
}

}  // namespace tovrel::accounting

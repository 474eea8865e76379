/*
 * Builds and books the period-end revaluation and answers its HTTP route. One retried transaction
 * locks the open period, drops the period's unposted revaluation voucher, refuses any other
 * unposted voucher on a foreign-currency subject, reads the posted balances up to the period end
 * with each currency's period-end rate, and writes the differences as one month-end voucher. The
 * arithmetic is left to revalue and revaluation_lines; this file feeds them from the database and
 * turns their result into JSON.
 */
#include "accounting/closing/revaluation.h"

#include <set>

#include "accounting/closing/month_end_route.h"
#include "accounting/setup/period_repository.h"
#include "db/concurrency.h"
#include "errors.h"
#include "http/body.h"
#include "http/reply.h"
#include "i18n.h"
#include "rates/rate_repository.h"

namespace tovrel::accounting {

namespace {

using nlohmann::json;

constexpr std::string_view kKind = kRevaluationKind;

}  // namespace

// Posted lines only: the revaluation is of the books as they stand, and what is still unposted is
// refused before this is read.
Result<std::vector<ForeignBalance>> foreign_balances(db::Sql& sql, std::int64_t org_id, Date end) {
  // A line's original amount counts positive when the line has a debit and negative otherwise, and
  // a line without an original amount counts zero; the booked sum is debit minus credit. The LEFT
  // JOIN keeps a foreign-currency subject with no posted lines, and COALESCE turns its sums into
  // zero. The date bound includes the end day itself.
  auto rows = sql.query(
      "SELECT s.id, s.subject_code, s.subject_name, s.currency,"
      " COALESCE(SUM(CASE WHEN e.original_cents IS NULL THEN 0 WHEN e.debit_cents <> 0 THEN e.original_cents"
      " ELSE -e.original_cents END), 0),"
      " COALESCE(SUM(e.debit_cents - e.credit_cents), 0)"
      " FROM accounting_subjects s"
      " LEFT JOIN voucher_entries e ON e.org_id = s.org_id AND e.subject_id = s.id AND e.voucher_id IN"
      " (SELECT v.id FROM vouchers v WHERE v.org_id = ? AND v.status = 3 AND v.voucher_date <= ?)"
      " WHERE s.org_id = ? AND s.currency IS NOT NULL"
      " GROUP BY s.id, s.subject_code, s.subject_name, s.currency ORDER BY s.subject_code",
      org_id, end.to_string(), org_id);
  if (!rows) return rows.error();
  std::vector<ForeignBalance> out;
  for (const auto& r : *rows)
    out.push_back({r.integer(0), r.text(1), r.text(2), r.text(3), Money{r.integer(4)}, Money{r.integer(5)}});
  return out;
}

namespace {

// Picks out at most ten of the unposted vouchers, oldest first, so the refusal names them but
// stays short. No rows means the revaluation may go ahead.
Result<void> check_nothing_unposted(db::Sql& sql, std::int64_t org_id, Date end) {
  auto rows = sql.query(
      "SELECT DISTINCT v.voucher_type, v.voucher_no, v.voucher_date FROM vouchers v"
      " JOIN voucher_entries e ON e.org_id = v.org_id AND e.voucher_id = v.id"
      " JOIN accounting_subjects s ON s.org_id = e.org_id AND s.id = e.subject_id"
      " WHERE v.org_id = ? AND v.status IN (0, 1, 2) AND v.voucher_date <= ? AND s.currency IS NOT NULL"
      " ORDER BY v.voucher_date, v.voucher_type, v.voucher_no LIMIT 10",
      org_id, end.to_string());
  if (!rows) return rows.error();
  if (rows->empty()) return {};
  std::string labels;
  for (const auto& r : *rows)
    labels += (labels.empty() ? "" : tr("、", ", ")) + voucher_label(r.text(0), static_cast<int>(r.integer(1)));
  return conflict(tr("外币科目还有未过账的凭证：", "Vouchers on foreign-currency subjects are not yet posted: ") + labels +
                  tr("；请先过账再调汇", "; post them before revaluing"));
}

}  // namespace

Result<RevaluationResult> generate_revaluation(db::Db& db, std::int64_t org_id, std::int64_t user_id,
                                               const code::Actor& actor, std::int64_t period_id) {
  // The books are opened before the transaction, so a retry below does not repeat this step.
  if (auto books = ensure_books(db, org_id, now_ms()); !books) return books.error();
  RevaluationResult result;
  auto done = db::transaction_with_retry(db, [&](db::Sql& tx) -> Result<void> {
    // Cleared on every attempt, so a retry does not keep subjects, a voucher or an earlier record
    // from the try that failed.
    result = {};
    auto locked = lock_open_period(tx, org_id, period_id);
    if (!locked) return locked.error();
    const Period period = std::move(*locked);
    // A posted revaluation of the month stays: it is in the balances read below, so this one books the rest.
    auto earlier = drop_unposted_month_end_voucher(tx, org_id, period, kKind);
    if (!earlier) return earlier.error();
    result.earlier = *earlier;
    // Must come after the drop above. The period's own unposted revaluation books on
    // foreign-currency subjects, so it would otherwise be refused as an unposted voucher.
    if (auto posted = check_nothing_unposted(tx, org_id, period.end); !posted) return posted;

    auto balances = foreign_balances(tx, org_id, period.end);
    if (!balances) return balances.error();
    std::map<std::string, rates::Rate> period_end;
    rates::RateRepository rates(tx);
    for (const auto& b : *balances) {
      // One rate lookup per currency. A currency with no rate on the period end stays out of the
      // map, and revalue refuses it only when one of its subjects holds a balance.
      if (period_end.contains(b.currency)) continue;
      auto used = rates.rate_on(org_id, b.currency, period.end);
      if (!used) return used.error();
      if (*used) period_end.emplace(b.currency, (*used)->rate);
    }
    auto revalued = revalue(*balances, period_end);
    if (!revalued) return revalued.error();
    result.subjects = *revalued;

    auto gain_loss = exchange_gain_loss_subject(tx, org_id);
    if (!gain_loss) return gain_loss.error();
    const std::string summary = tr("期末调汇 ", "Period-end revaluation ") + period.code;
    MonthEndRequest request{std::string(kKind), "记", summary, summary};
    auto written = write_month_end_voucher(tx, org_id, user_id, actor, period, request,
                                           revaluation_lines(*revalued, *gain_loss, summary));
    if (!written) return written.error();
    result.voucher = *written;
    return {};
  });
  if (!done) return done.error();
  return result;
}

void register_revaluation_routes(http::Router& router, db::Db& db) {
  register_month_end_route(router, db, "finance/accounting/closing/revaluation",
                           [](db::Db& d, const http::Caller& caller, const code::Actor& actor, std::int64_t period_id) -> Result<json> {
                             auto made = generate_revaluation(d, caller.org_id, caller.user_id, actor, period_id);
                             if (!made) return made.error();
                             json subjects = json::array();
                             for (const auto& r : made->subjects)
                               subjects.push_back({{"subjectId", std::to_string(r.balance.subject_id)},
                                                   {"subjectCode", r.balance.code},
                                                   {"subjectName", r.balance.name},
                                                   {"currency", r.balance.currency},
                                                   {"originalBalance", r.balance.original.to_string()},
                                                   {"bookedBalance", r.balance.yuan.to_string()},
                                                   {"rate", r.rate.to_string()},
                                                   {"revaluedBalance", r.revalued.to_string()},
                                                   {"difference", r.difference.to_string()}});
                             json out{{"subjects", subjects}};
                             put_month_end_voucher(out, made->voucher, made->earlier);
                             return out;
                           });
}

}  // namespace tovrel::accounting

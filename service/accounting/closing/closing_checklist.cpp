/*
 * Builds one period's month-end closing checklist and serves it as JSON. read_closing_checklist
 * first brings the settlement day figures up to date. It then gathers the unposted vouchers, the
 * settlements not posted, the days lacking exchange rates, and three month-end checks (cost of
 * goods, revaluation, profit and loss). month_end_state judges each of the three from whether the
 * voucher is needed and what is already recorded for it. Any read error stops the whole checklist.
 * The handler reports an ok flag for each group beside its details, and failing() counts the
 * groups that fail.
 */
#include "accounting/closing/closing_checklist.h"

#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "accounting/closing/cost_of_goods_voucher.h"
#include "accounting/closing/profit_and_loss_transfer.h"
#include "accounting/closing/revaluation.h"
#include "accounting/handler_support.h"
#include "accounting/ledgers/ledger_books.h"
#include "accounting/setup/period_repository.h"
#include "accounting/vouchers/voucher_repository.h"
#include "errors.h"
#include "http/body.h"
#include "http/reply.h"
#include "i18n.h"
#include "rates/rate_repository.h"
#include "settlement/day_figures.h"
#include "settlement/settlement_repository.h"

namespace tovrel::accounting {

// These strings are the JSON "state" values. The return after the switch gives "missing" for a
// value outside the enum.
std::string_view month_end_state_name(MonthEndState state) {
  switch (state) {
    case MonthEndState::posted: return "posted";
    case MonthEndState::unposted: return "unposted";
    case MonthEndState::missing: return "missing";
    case MonthEndState::not_needed: return "notNeeded";
    case MonthEndState::no_rate: return "noRate";
  }
  return "missing";
}

// Precedence is unposted, then missing, then posted, then not needed. A voided voucher counts as
// none at all: if the check is needed it is missing, and otherwise it is not needed.
MonthEndState month_end_state(bool needed, std::optional<VoucherStatus> existing) {
  const bool unposted = existing && *existing != VoucherStatus::posted && *existing != VoucherStatus::voided;
  // An unposted voucher is what the books still lack, whether or not more has moved since it was made.
  if (unposted) return MonthEndState::unposted;
  if (needed) return MonthEndState::missing;
  return existing == VoucherStatus::posted ? MonthEndState::posted : MonthEndState::not_needed;
}

// Posted and not_needed are the two passing states.
bool is_failing(MonthEndState state) {
  return state == MonthEndState::unposted || state == MonthEndState::missing || state == MonthEndState::no_rate;
}

// Counts groups, not items. Three unposted vouchers add 1, and any number of failing month-end
// checks add 1 together. For example, 2 unposted vouchers, one currency lacking rates and a
// missing revaluation give 3.
int ClosingChecklist::failing() const {
  int n = (unposted_count > 0) + (settlements_not_posted > 0) + !missing_rates.empty();
  for (const auto& m : month_end)
    if (is_failing(m.state)) return n + 1;
  return n;
}

namespace {

using nlohmann::json;

// Finds the voucher recorded for this period and kind through month_end_vouchers. A status code
// that voucher_status_from cannot map is read as draft, so the voucher counts as unposted.
Result<std::optional<ChecklistVoucher>> month_end_voucher(db::Sql& sql, std::int64_t org_id, std::int64_t period_id,
                                                          std::string_view kind) {
  auto row = sql.query_one(
      "SELECT v.id, v.voucher_type, v.voucher_no, v.status FROM month_end_vouchers m"
      " JOIN vouchers v ON v.org_id = m.org_id AND v.id = m.voucher_id WHERE m.org_id = ? AND m.period_id = ? AND m.kind = ?",
      org_id, period_id, kind);
  if (!row) return row.error();
  if (!*row) return std::optional<ChecklistVoucher>{};
  const auto status = voucher_status_from((*row)->integer(3));
  return std::optional<ChecklistVoucher>{ChecklistVoucher{(*row)->integer(0),
                                                          voucher_label((*row)->text(1), static_cast<int>((*row)->integer(2))),
                                                          status.value_or(VoucherStatus::draft)}};
}

// Only the existing voucher's status feeds month_end_state; the voucher itself is kept for the
// reply.
MonthEndCheck check_of(std::string_view kind, bool needed, std::optional<ChecklistVoucher> existing) {
  MonthEndCheck check{std::string(kind), month_end_state(needed, existing ? std::optional{existing->status} : std::nullopt),
                      std::move(existing)};
  return check;
}

// The rate a conversion would use for each currency on each day; the days without one, per currency.
Result<std::vector<MissingRates>> days_without_rate(db::Sql& sql, std::int64_t org_id,
                                                    const std::set<std::pair<std::string, Date>>& needed) {
  // The book currency needs no conversion, so it is skipped. Days come out in the set's order, and
  // the map gives one entry per currency, sorted by currency code.
  std::map<std::string, std::vector<Date>> missing;
  rates::RateRepository rates(sql);
  for (const auto& [currency, day] : needed) {
    if (currency == rates::kBookCurrency) continue;
    auto used = rates.rate_on(org_id, currency, day);
    if (!used) return used.error();
    if (!*used) missing[currency].push_back(day);
  }
  std::vector<MissingRates> out;
  for (auto& [currency, days] : missing) out.push_back({currency, std::move(days)});
  return out;
}

}  // namespace

Result<ClosingChecklist> read_closing_checklist(db::Db& db, std::int64_t org_id, std::int64_t period_id) {
  // The cost of goods is read from the day figures, brought up to date as the profit pages do.
  if (auto fresh = settlement::ensure_day_figures(db, org_id, std::string(rates::kBookCurrency)); !fresh) return fresh.error();
  ClosingChecklist out;
  auto found = PeriodRepository(db).find(org_id, period_id);
  if (!found) return found.error();
  if (!*found) return not_found(tr("会计期间不存在", "Accounting period not found"));
  out.period = **found;
  const Period& period = out.period;

  // The count covers every unposted voucher, but the list below stops at 20 in type and number
  // order, so count can exceed the vouchers listed.
  auto unposted = VoucherRepository(db).count_unposted(org_id, period.id);
  if (!unposted) return unposted.error();
  out.unposted_count = *unposted;
  auto first = db.query(
      "SELECT id, voucher_type, voucher_no, status FROM vouchers WHERE org_id = ? AND period_id = ? AND status IN (0, 1, 2)"
      " ORDER BY voucher_type, voucher_no LIMIT 20",
      org_id, period.id);
  if (!first) return first.error();
  for (const auto& r : *first)
    out.unposted.push_back({r.integer(0), voucher_label(r.text(1), static_cast<int>(r.integer(2))),
                            voucher_status_from(r.integer(3)).value_or(VoucherStatus::draft)});

  // The settlement month is the first seven characters of the period start's text form.
  out.deposit_month = period.start.to_string().substr(0, 7);
  auto not_posted = settlement::SettlementRepository(db).count_settlements(org_id, std::nullopt, out.deposit_month, true);
  if (!not_posted) return not_posted.error();
  out.settlements_not_posted = *not_posted;

  // Rates the month needs: each settlement's deposit day (its voucher is converted there), each day
  // settlement lines were posted on (the profit figures and the cost of goods convert there, and
  // leave out a day without a rate), and the period end for every foreign-currency subject with
  // lines so far (the revaluation's rate).
  std::set<std::pair<std::string, Date>> needed;
  // The range runs from the start up to the day after the end, so deposits at any time on the last
  // day are included.
  auto deposits = db.query(
      "SELECT DISTINCT currency_code, deposit_at FROM amazon_settlements WHERE org_id = ? AND deposit_at >= ? AND deposit_at < ?",
      org_id, utc_ms_of(period.start), utc_ms_of(add_days(period.end, 1)));
  if (!deposits) return deposits.error();
  for (const auto& r : *deposits) {
    // A code that currency_code does not recognise is kept as raw text, so its day is still
    // checked for a rate.
    auto code = rates::currency_code(r.text(0));
    needed.insert({code ? *code : r.text(0), utc_date_of(r.integer(1))});
  }
  auto line_days = db.query(
      "SELECT DISTINCT currency_code, day FROM settlement_currency_day_sums WHERE org_id = ? AND day >= ? AND day <= ?", org_id,
      period.start.to_string(), period.end.to_string());
  if (!line_days) return line_days.error();
  for (const auto& r : *line_days) {
    auto code = rates::currency_code(r.text(0));
    // Days whose text does not parse are left out of the rate check.
    auto day = Date::parse(r.text(1));
    if (day) needed.insert({code ? *code : r.text(0), *day});
  }
  // Each foreign-currency subject with entries dated up to the period end needs a period-end rate
  // for revaluation.
  auto kept = db.query(
      "SELECT DISTINCT s.currency FROM accounting_subjects s WHERE s.org_id = ? AND s.currency IS NOT NULL AND EXISTS"
      " (SELECT 1 FROM voucher_entries e JOIN vouchers v ON v.org_id = e.org_id AND v.id = e.voucher_id"
      "  WHERE e.org_id = s.org_id AND e.subject_id = s.id AND v.voucher_date <= ?)",
      org_id, period.end.to_string());
  if (!kept) return kept.error();
  for (const auto& r : *kept) needed.insert({r.text(0), period.end});
  auto missing = days_without_rate(db, org_id, needed);
  if (!missing) return missing.error();
  out.missing_rates = std::move(*missing);

  // 结转损益: needed while an income or expense leaf holds a posted balance at the period end.
  auto balances = read_balances(db, org_id, period.code, period.code);
  if (!balances) return balances.error();
  bool carry = false;
  for (const auto& b : *balances)
    carry = carry || (b.subject.is_leaf && b.subject.type == static_cast<int>(SubjectType::profit_and_loss) && b.closing.cents != 0);
  auto pl = month_end_voucher(db, org_id, period.id, kProfitAndLossKind);
  if (!pl) return pl.error();

  // Revaluation: needed while a balance is worth another amount at the period-end rate.
  auto foreign = foreign_balances(db, org_id, period.end);
  if (!foreign) return foreign.error();
  std::map<std::string, rates::Rate> period_end;
  bool rate_missing = false;
  // Each currency's rate is looked up once. A missing rate blocks revaluation only when a balance
  // is nonzero in original currency or in yuan; a currency with zero balances is just absent from
  // period_end.
  for (const auto& b : *foreign) {
    if (period_end.contains(b.currency)) continue;
    auto used = rates::RateRepository(db).rate_on(org_id, b.currency, period.end);
    if (!used) return used.error();
    if (*used) period_end.emplace(b.currency, (*used)->rate);
    else if (b.original.cents != 0 || b.yuan.cents != 0) rate_missing = true;
  }
  bool revalue_needed = false;
  // Without every needed rate, revaluation is not computed. revalue_needed stays false, and the
  // state becomes no_rate further down.
  if (!rate_missing) {
    auto revalued = revalue(*foreign, period_end);
    if (!revalued) return revalued.error();
    for (const auto& r : *revalued) revalue_needed = revalue_needed || r.difference.cents != 0;
  }
  auto reval = month_end_voucher(db, org_id, period.id, kRevaluationKind);
  if (!reval) return reval.error();

  // Cost of goods: a flow, so needed while the month's cost differs from what its posted voucher
  // booked (nothing, or a cost that has changed since).
  auto stores = store_costs(db, org_id, period);
  if (!stores) return stores.error();
  // The store costs are summed with checked_add, so an overflow returns an error instead of
  // wrapping.
  Money cost;
  for (const auto& s : *stores) {
    auto sum = checked_add(cost, s.cost);
    if (!sum) return sum.error();
    cost = *sum;
  }
  auto cogs = month_end_voucher(db, org_id, period.id, kCostOfGoodsKind);
  if (!cogs) return cogs.error();
  Money booked;
  // Only a posted voucher counts as booked, measured by its total debits. For example, a month's
  // cost of 12000 cents against a posted voucher debiting 10000 makes the check needed, so it is
  // reported as missing.
  if (*cogs && (*cogs)->status == VoucherStatus::posted) {
    auto row = db.query_one("SELECT COALESCE(SUM(debit_cents), 0) FROM voucher_entries WHERE org_id = ? AND voucher_id = ?", org_id,
                            (*cogs)->voucher_id);
    if (!row) return row.error();
    booked = Money{(*row)->integer(0)};
  }

  // The checks go out in this order: cost of goods, revaluation, profit and loss. The no_rate
  // rewrite below relies on revaluation being the last one pushed at that point.
  out.month_end.push_back(check_of(kCostOfGoodsKind, cost.cents != booked.cents, *cogs));
  out.month_end.push_back(check_of(kRevaluationKind, revalue_needed, *reval));
  // An unposted revaluation voucher keeps its state, which already fails and names the voucher.
  // Any other revaluation state becomes no_rate when a rate is missing.
  if (rate_missing && out.month_end.back().state != MonthEndState::unposted) out.month_end.back().state = MonthEndState::no_rate;
  out.month_end.push_back(check_of(kProfitAndLossKind, carry, *pl));
  return out;
}

namespace {

// Ids are sent as strings.
json voucher_json(const ChecklistVoucher& v) {
  return {{"voucherId", std::to_string(v.voucher_id)}, {"voucherLabel", v.label}, {"voucherStatus", static_cast<int>(v.status)}};
}

// A malformed periodId replies with its error, and when id_from_text yields no id the reply is 400
// asking for a period. statuses collects the distinct statuses among the listed vouchers only, at
// most 20 of them.
void handle_checklist(const http::Request& req, http::Response& res, const http::Caller& caller, db::Db& db) {
  auto id = http::id_from_text(http::text_query(req, "periodId").value_or(""), "periodId");
  if (!id) return http::reply_error(res, id.error());
  if (!*id) return http::reply_error(res, 400, tr("请选择会计期间", "Choose an accounting period"));
  auto list = read_closing_checklist(db, caller.org_id, **id);
  if (!list) return http::reply_error(res, list.error());

  json unposted = json::array();
  std::set<int> statuses;
  for (const auto& v : list->unposted) {
    unposted.push_back(voucher_json(v));
    statuses.insert(static_cast<int>(v.status));
  }
  json rates = json::array();
  for (const auto& m : list->missing_rates) {
    json days = json::array();
    for (const auto& d : m.days) days.push_back(d.to_string());
    rates.push_back({{"currency", m.currency}, {"days", days}});
  }
  json month_end = json::array();
  // Each group's ok flag mirrors the rule that failing() counts, and monthEnd is ok only when none
  // of its checks fails.
  bool month_end_ok = true;
  for (const auto& m : list->month_end) {
    month_end_ok = month_end_ok && !is_failing(m.state);
    month_end.push_back({{"kind", m.kind},
                         {"state", month_end_state_name(m.state)},
                         {"voucher", m.voucher ? voucher_json(*m.voucher) : json(nullptr)}});
  }
  const Period& p = list->period;
  http::reply_json(
      res, 200,
      {{"periodId", std::to_string(p.id)},
       {"periodCode", p.code},
       {"periodName", p.name},
       {"startDate", p.start.to_string()},
       {"endDate", p.end.to_string()},
       {"failing", list->failing()},
       {"unpostedVouchers",
        {{"ok", list->unposted_count == 0}, {"count", list->unposted_count}, {"statuses", statuses}, {"vouchers", unposted}}},
       {"settlements",
        {{"ok", list->settlements_not_posted == 0}, {"count", list->settlements_not_posted}, {"month", list->deposit_month}}},
       {"rates", {{"ok", list->missing_rates.empty()}, {"missing", rates}}},
       {"monthEnd", {{"ok", month_end_ok}, {"vouchers", month_end}}},
       // The fund side compares its accounts with their subjects itself, and the books may not reach up
       // into it: this answer names that call rather than passing the item.
       {"funds", {{"ok", nullptr}, {"available", false}, {"checkedBy", "finance/erp/fund-books/check"}}}});
}

}  // namespace

// Registers the single GET route for the checklist, with the handler wrapped by with_books.
void register_closing_checklist_routes(http::Router& router, db::Db& db) {
  router.get("finance/accounting/closing/checklist", with_books(db, handle_checklist));
}

}  // namespace tovrel::accounting

/*
 * Values each foreign-currency balance at its period-end rate, then turns the differences into
 * voucher lines. There is no database or HTTP work here.
 */
#include "accounting/closing/revaluation_rules.h"

#include "errors.h"
#include "i18n.h"

namespace tovrel::accounting {

Result<std::vector<Revaluation>> revalue(std::span<const ForeignBalance> balances,
                                         const std::map<std::string, rates::Rate>& period_end_rates) {
  std::vector<Revaluation> out;
  for (const auto& b : balances) {
    if (b.original.cents == 0 && b.yuan.cents == 0) continue;  // nothing held, no rate needed
    auto rate = period_end_rates.find(b.currency);
    if (rate == period_end_rates.end())
      return conflict(tr("没有 ", "There is no ") + b.currency + tr(" 的期末汇率，无法调汇科目 ", " rate for the period end to revalue ") +
                      b.code + " " + b.name);
    // Example: 10000 cents held and booked at 70000 cents. If yuan_of gives 71000 at the
    // period-end rate, the difference is +1000, which raises the debit balance. Overflow in either
    // step is returned as an error.
    auto revalued = yuan_of(b.original, rate->second);
    if (!revalued) return revalued.error();
    auto difference = checked_add(*revalued, -b.yuan);
    if (!difference) return difference.error();
    out.push_back({b, rate->second, *revalued, *difference});
  }
  return out;
}

std::vector<EntryLine> revaluation_lines(std::span<const Revaluation> revaluations, std::int64_t gain_loss_subject_id,
                                         const std::string& summary) {
  std::vector<EntryLine> lines;
  Money net;
  for (const auto& r : revaluations) {
    // Unchanged subjects get no line. net adds the signed differences, so +1000 and −1000 give two
    // lines and no offset line, because those two already balance.
    if (r.difference.cents == 0) continue;
    EntryLine line;
    line.summary = summary + " " + r.balance.currency + " " + r.rate.to_string();
    line.subject_id = r.balance.subject_id;
    (r.difference.cents > 0 ? line.debit : line.credit) = Money{std::abs(r.difference.cents)};
    // An original amount of zero at the period-end rate records the rate on the line but leaves
    // the currency balance as it is.
    line.foreign = ForeignAmount{r.balance.currency, Money{}, r.rate};
    lines.push_back(std::move(line));
    net += r.difference;
  }
  if (lines.empty()) return lines;
  if (net.cents != 0) {
    EntryLine offset;
    offset.summary = summary;
    offset.subject_id = gain_loss_subject_id;
    // A gain lowers financial expenses, so it is credited to them; a loss is debited.
    (net.cents > 0 ? offset.credit : offset.debit) = Money{std::abs(net.cents)};
    lines.push_back(std::move(offset));
  }
  return lines;
}

}  // namespace tovrel::accounting

#pragma once
// Period-end revaluation as plain functions: each foreign-currency subject's balance, valued again
// at the period-end rate, and the voucher lines that book the differences against exchange gains
// and losses. No database, no HTTP.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "accounting/vouchers/voucher_rules.h"
#include "common/result.h"
#include "money.h"
#include "rates/rate_rules.h"

namespace tovrel::accounting {

// A foreign-currency subject's posted balance up to the period end, debit positive.
struct ForeignBalance {
  std::int64_t subject_id = 0;
  std::string code, name, currency;
  Money original;  // in the subject's currency
  Money yuan;      // as booked
};

struct Revaluation {
  ForeignBalance balance;
  rates::Rate rate;   // the period-end rate
  Money revalued;     // original × rate
  Money difference;   // revalued − yuan; positive raises the debit balance
};

// Every balance that holds anything at its currency's rate; a currency without one is refused, naming it, since a
// balance left at its old value would make the books disagree with the bank unnoticed.
Result<std::vector<Revaluation>> revalue(std::span<const ForeignBalance> balances,
                                         const std::map<std::string, rates::Rate>& period_end_rates);

// One line per subject whose value changed, carrying an original of 0 at the period-end rate, and
// the net of them on the exchange gain/loss subject (credit for a gain, debit for a loss). Empty
// when nothing changed.
std::vector<EntryLine> revaluation_lines(std::span<const Revaluation> revaluations, std::int64_t gain_loss_subject_id,
                                         const std::string& summary);

}  // namespace tovrel::accounting

#pragma once
// The settlement figures every page shows, each defined here once. A page that shows one of these
// reads it through this type; a page that shows something else gives it another name.
//
//   sales                the principal bucket: what buyers paid for the items (order lines of kind
//                        ItemPrice that are not tax), before any fee.
//   settlement income    结算收入: what Amazon paid for the period's lines, every line but the
//                        transfers (sales less the five costs). Ad invoices kept by hand never
//                        count here: Amazon's own advertising lines already do where it deducted them.
//   the five costs       commission, FBA fees, advertising (the lines Amazon deducted), refunds and
//                        other (taxes, promotions, reserves, subscriptions, lines no rule knows),
//                        each shown as a positive cost.
//   transfers            the payout itself and charges to the seller's card: neither income nor cost.
//   cost of goods        units × the local SKU's unit cost, converted at the line's day's rate.
//   gross profit         settlement income less cost of goods.
//   invoiced advertising advertising Amazon billed by invoice rather than deducted, spread evenly over
//                        the invoice's billing period; shown apart from the advertising lines.
//   net profit           gross profit less invoiced advertising.
//   received             payouts matched to a deposit in the fund journal or a payment-platform record
//                        (a page that can only show payouts due says "due", never "received").
//   orders               distinct order ids among the principal lines.
//   units                quantities of principal lines only; fee and refund lines repeat the quantity.
//
// Days: a line's UTC day is the day of its posted instant in UTC; its marketplace-local day is the
// same instant's day in the marketplace's own time zone. An undated line (no posted instant) takes
// the day of its settlement's deposit, else its settlement's start; a line with none of these has no
// day and is counted by the pages that name undated lines, never placed on an invented day.
//
// Money keeps the settlement report's signs in `sums` (income positive, costs negative); every
// figure below is in one currency, already converted.
#include <cstdint>

#include "common/result.h"
#include "errors.h"
#include "i18n.h"
#include "money.h"
#include "settlement/settlement_rules.h"

namespace tovrel::settlement {

enum class DayBasis { utc, marketplace_local };

struct SettlementFigures {
  BucketSums sums;
  Money cost_of_goods;          // positive
  Money invoiced_advertising;   // positive
  std::int64_t orders = 0, units = 0;

  Result<void> add(const SettlementFigures& other) {
    if (auto ok = sums.add(other.sums); !ok) return ok;
    // Kept within Money's range like every bucket, so the profits below never overflow.
    for (auto [mine, theirs] : {std::pair{&cost_of_goods, other.cost_of_goods}, std::pair{&invoiced_advertising, other.invoiced_advertising}}) {
      auto sum = checked_add(*mine, theirs);
      if (!sum) return sum.error();
      if (sum->cents > Money::kMaxCents || sum->cents < -Money::kMaxCents)
        return invalid(tr("成本合计超出金额范围", "The cost of goods goes beyond the amount limit"));
      *mine = *sum;
    }
    orders += other.orders;
    units += other.units;
    return {};
  }

  Money sales() const { return Money{sums.income()}; }
  Money settlement_income() const { return Money{sums.net()}; }
  // One of the five costs as a positive figure (a refund given back shows as a negative cost).
  Money cost(Bucket b) const { return Money{-sums[b]}; }
  Money costs() const { return Money{sums.costs()}; }
  Money transfers() const { return Money{sums[Bucket::transfer]}; }
  // The five costs and the cost of goods, positive: what a page calls its expense.
  Money expense() const { return costs() + cost_of_goods; }
  Money gross_profit() const { return settlement_income() - cost_of_goods; }
  Money net_profit() const { return gross_profit() - invoiced_advertising; }
};

}  // namespace tovrel::settlement

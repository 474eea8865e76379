#pragma once
// Settlement sums and cost of goods in one currency, and the profit they make: the settlement
// summary's definition (income less the five costs less cost of goods). The business dashboard and
// the brand analysis both sum their figures through here, so one SKU's profit is the same on both.
#include "common/result.h"
#include "errors.h"
#include "i18n.h"
#include "money.h"
#include "settlement/settlement_rules.h"

namespace tovrel::settlement {

struct ProfitFigures {
  BucketSums sums;
  Money cost_of_goods;

  Result<void> add(const ProfitFigures& other) {
    if (auto ok = sums.add(other.sums); !ok) return ok;
    // Kept within Money's range like every bucket, so expense and profit below never overflow.
    auto cost = checked_add(cost_of_goods, other.cost_of_goods);
    if (!cost) return cost.error();
    if (cost->cents > Money::kMaxCents || cost->cents < -Money::kMaxCents)
      return invalid(tr("成本合计超出金额范围", "The cost of goods goes beyond the amount limit"));
    cost_of_goods = *cost;
    return {};
  }
  Money revenue() const { return Money{sums.income()}; }
  // The costs as a positive figure, with the cost of goods.
  Money expense() const { return Money{sums.costs()} + cost_of_goods; }
  Money profit() const { return revenue() - expense(); }
};

}  // namespace tovrel::settlement

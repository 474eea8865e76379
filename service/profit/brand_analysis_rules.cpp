/*
 * Adds up one brand's figures and lists the brands for the analysis, most income first.
 */
#include "profit/brand_analysis_rules.h"

#include <algorithm>

#include "errors.h"
#include "i18n.h"

namespace tovrel::profit {

Result<void> BrandFigures::add(const std::string& sku, std::int64_t more_orders, const settlement::SettlementFigures& more) {
  std::int64_t sum = 0;
  // Orders are checked for overflow first. They are stored, along with the SKU, only after the
  // figures are added too, so a failure leaves both unchanged.
  if (__builtin_add_overflow(orders, more_orders, &sum)) return invalid(tr("订单数超出范围", "The order count is out of range"));
  if (auto ok = figures.add(more); !ok) return ok;
  orders = sum;
  skus.insert(sku);
  return {};
}

std::vector<BrandRow> brand_rows(const std::map<std::string, BrandFigures>& brands) {
  std::vector<BrandRow> rows;
  for (const auto& [brand, b] : brands)
    rows.push_back({brand, static_cast<std::int64_t>(b.skus.size()), b.orders, b.figures.sales(), b.figures.expense(),
                    b.figures.net_profit()});
  // The map yields names in ascending order, and stable_sort keeps that order among equal incomes:
  // with A and B both at 500, A is listed first.
  std::stable_sort(rows.begin(), rows.end(), [](const BrandRow& a, const BrandRow& b) { return a.income > b.income; });
  return rows;
}

}  // namespace tovrel::profit

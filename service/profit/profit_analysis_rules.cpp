/*
 * Holds the analysis's pure rules: parsing a dimension name, adding one set of figures into
 * another with range checks, and the rows' page order.
 */
#include "profit/profit_analysis_rules.h"

#include <algorithm>

#include "errors.h"
#include "i18n.h"

namespace tovrel::profit {

namespace {

// Fails when the sum overflows or leaves the range of plus or minus Money::kMaxCents; on failure
// the sum keeps its old value.
Result<void> add_money(Money& sum, Money more) {
  auto next = checked_add(sum, more);
  if (!next || next->cents > Money::kMaxCents || next->cents < -Money::kMaxCents)
    return invalid(tr("利润分析合计超出金额范围", "The profit analysis totals go beyond the amount limit"));
  sum = *next;
  return {};
}

}  // namespace

std::optional<AnalysisDimension> analysis_dimension_from(std::string_view text) {
  if (text == "overall") return AnalysisDimension::overall;
  if (text == "order") return AnalysisDimension::order;
  if (text == "settlement") return AnalysisDimension::settlement;
  if (text == "sku") return AnalysisDimension::sku;
  return std::nullopt;
}

// Stops at the first failure, so any fields added before it keep their new values.
Result<void> AnalysisFigures::add(const AnalysisFigures& other) {
  if (auto ok = sums.add(other.sums); !ok) return ok;
  if (auto ok = add_money(sales, other.sales); !ok) return ok;
  if (auto ok = add_money(product_cost, other.product_cost); !ok) return ok;
  if (__builtin_add_overflow(units, other.units, &units))
    return invalid(tr("利润分析销量超出范围", "The profit analysis units go beyond the number limit"));
  unresolved_cost_lines += other.unresolved_cost_lines;
  return {};
}

void sort_rows(std::vector<AnalysisRow>& rows) {
  std::sort(rows.begin(), rows.end(), [](const AnalysisRow& a, const AnalysisRow& b) {
    // The empty-key row comes first, then higher income before lower, then key order as the
    // tiebreak, so equal incomes keep one order between calls.
    if (a.key.empty() != b.key.empty()) return a.key.empty();
    if (a.figures.income() != b.figures.income()) return a.figures.income() > b.figures.income();
    return a.key < b.key;
  });
}

}  // namespace tovrel::profit

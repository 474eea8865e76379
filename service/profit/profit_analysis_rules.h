#pragma once
// The profit analysis's plain rules: which dimension a row stands for, the figures of a row (settlement sums, order sales and units, the product
// cost of the priced lines). No database, no HTTP.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "money.h"
#include "settlement/settlement_rules.h"

namespace tovrel::profit {

enum class AnalysisDimension { overall, order, settlement, sku };
// "overall", "order", "settlement" or "sku"; anything else is nullopt.
std::optional<AnalysisDimension> analysis_dimension_from(std::string_view text);

// A row's figures in the display currency. Kept in Money's range sum by sum, so that income less
// expense less product cost below never overflows.
struct AnalysisFigures {
  std::int64_t units = 0;  // units of the order principal lines
  Money sales;             // principal of the order lines
  settlement::BucketSums sums;
  Money product_cost;                     // of the priced lines only
  std::int64_t unresolved_cost_lines = 0;  // order principal lines whose SKU has no unit cost

  Result<void> add(const AnalysisFigures& other);
  Money income() const { return Money{sums.income()}; }
  // The costs as a positive figure, refunds included.
  Money expense() const { return Money{sums.costs()}; }
  // The settlement net: income less expense (transfers are the payout, neither).
  Money profit() const { return Money{sums.net()}; }
  Money after_product_cost() const { return profit() - product_cost; }
};

struct AnalysisRow {
  std::string key;           // the order, settlement or seller SKU; "" for what has none of them
  std::string display_name;  // "" when the key says it all
  AnalysisFigures figures;
};

// The order a page lists its rows in: what belongs to no order, settlement or SKU first (store fees
// a row-by-row reading would otherwise never see), then by income, largest first, then by key.
void sort_rows(std::vector<AnalysisRow>& rows);

}  // namespace tovrel::profit

#pragma once
// The brand analysis's rules over plain figures: a brand's SKUs, orders and profit, and the order
// the brands are listed in. No database, no HTTP.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/result.h"
#include "money.h"
#include "settlement/figures.h"

namespace tovrel::profit {

// What the settlement day sums of one brand's SKUs add up to, in one currency.
struct BrandFigures {
  std::set<std::string> skus;
  std::int64_t orders = 0;
  settlement::SettlementFigures figures;

  Result<void> add(const std::string& sku, std::int64_t more_orders, const settlement::SettlementFigures& more);
  // Money of no SKU (a store's own lines where the store sold nothing).
  Result<void> add_shared(const settlement::SettlementFigures& more) { return figures.add(more); }
};

struct BrandRow {
  std::string brand;  // "" for SKUs whose listing and product name no brand
  std::int64_t sku_count = 0, order_count = 0;
  Money income, expense, profit;
};

// One row per brand, most income first, then by name.
std::vector<BrandRow> brand_rows(const std::map<std::string, BrandFigures>& brands);

}  // namespace tovrel::profit

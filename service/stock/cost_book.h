#pragma once
// The one place a local SKU's unit cost on a day comes from: its batches, opening stock, shipments'
// first-leg freight, counted adjustments, the settlements' sales and the inventory ledger's customer
// returns and adjustments, priced under the
// company's costing method, plus the opening and manual cost adjustments in force by that day.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/result.h"
#include "db/db.h"
#include "stock/costing.h"

namespace tovrel::stock {

struct CostBook {
  CostingMethod method = CostingMethod::moving_average;
  std::unordered_map<std::string, std::vector<CostStep>> steps;        // by local SKU, CNY cents
  std::unordered_map<std::string, std::vector<Shortfall>> shortfalls;  // units sold with none in stock

  // CNY cents per unit on `day`; none when the SKU has no stock records or cost adjustments in force
  // by then, and the caller falls back to the product's own unit cost.
  std::optional<std::int64_t> unit_cost(const std::string& sku, std::string_view day) const;
};

Result<CostBook> load_cost_book(db::Sql& sql, std::int64_t org_id);

// The settlements' units sold by local SKU, store, marketplace and day, through the listings that
// name each seller SKU's local one; `only_sku` narrows it to one local SKU. Dated days only.
using SaleVisitor = std::function<void(const std::string& sku, std::int64_t shop_id, const std::string& marketplace, const std::string& day,
                                       std::int64_t units)>;
Result<void> each_sale(db::Sql& sql, std::int64_t org_id, const std::optional<std::string>& only_sku, const SaleVisitor& visit);

// The movements of Amazon's inventory ledger report at each FBA location, by local SKU through the
// listings that name each seller SKU's local one; `only_sku` narrows it to one local SKU.
enum class LedgerKind { receipt, customer_return, adjustment };
using LedgerVisitor = std::function<void(const std::string& sku, std::int64_t shop_id, const std::string& marketplace, const std::string& day,
                                         LedgerKind kind, std::int64_t quantity)>;
Result<void> each_ledger_move(db::Sql& sql, std::int64_t org_id, const std::optional<std::string>& only_sku, const LedgerVisitor& visit);

// Names what the book is built from: the costing's own inputs (method, batches, corrections) and,
// through the settlements' serial, the sales. A figure kept with another value is stale.
Result<std::string> cost_book_version(db::Sql& sql, std::int64_t org_id);

Result<CostingMethod> costing_method(db::Sql& sql, std::int64_t org_id);

// Raises the version inside the caller's transaction. The row it writes is also what serialises
// concurrent stock writes of one company on PostgreSQL, so a stock check and its insert see the
// same stock.
Result<void> touch_cost_book(db::Sql& tx, std::int64_t org_id);

}  // namespace tovrel::stock

#pragma once
// All the stock area's SQL: batches, movements, shipments and cost adjustments of one company, the
// stock of each location on a day, and the diagnosis of missing costs.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "db/db.h"
#include "db/list_query.h"
#include "stock/cost_book.h"

namespace tovrel::stock {

// An own or overseas warehouse ("W" + code) or a store's FBA stock on a marketplace ("F" + shop + marketplace).
struct Location {
  std::string warehouse_code;
  std::int64_t shop_id = 0;
  std::string marketplace_code;
  bool fba() const { return warehouse_code.empty(); }
  auto operator<=>(const Location&) const = default;
};

struct Level {
  std::int64_t quantity = 0;
  std::int64_t inbound = 0;     // bought and not yet in (own), or shipped and not yet received (FBA)
  std::int64_t in_transit = 0;  // own: shipped out and not yet received at FBA
  std::int64_t other_cents = 0, other_units = 0;      // other cost per unit, over the batches received
  std::int64_t freight_cents = 0, freight_units = 0;  // FBA: first-leg freight of the shipments received
};

using Levels = std::map<std::pair<Location, std::string>, Level>;  // by location and local SKU

// What is still to be paid for purchases, CNY cents by own warehouse code and SKU: unpaid batches,
// and the 1688 purchase orders' amounts less their payments.
Result<std::map<std::pair<std::string, std::string>, std::int64_t>> procurement_payable(db::Sql& sql, std::int64_t org_id);

struct Batch {
  std::string batch_no, sku, name, warehouse_code, expiry_day, inbound_day;
  std::int64_t quantity = 0;
  std::optional<std::int64_t> unit_cents;  // purchase + other cost + the freight its shipments carried, per unit
};
struct BatchSummary {
  std::int64_t batches = 0, quantity = 0, value_cents = 0;
};
Result<BatchSummary> batch_summary(db::Sql& sql, std::int64_t org_id, const std::string& search);
Result<std::vector<Batch>> batch_page(db::Sql& sql, std::int64_t org_id, const std::string& search, const db::Paging& paging);

struct CostAdjustment {
  std::int64_t id = 0;
  std::string sku, type, currency, reason, effective_day;
  std::int64_t amount_cents = 0, updated_at = 0;
};
Result<std::int64_t> count_adjustments(db::Sql& sql, std::int64_t org_id, const std::string& search, const std::string& type);
Result<std::vector<CostAdjustment>> adjustment_page(db::Sql& sql, std::int64_t org_id, const std::string& search, const std::string& type,
                                                    const db::Paging& paging);
// Inserts (id 0) or updates the company's adjustment and marks the costs stale, in one transaction.
Result<std::int64_t> save_adjustment(db::Db& db, std::int64_t org_id, const CostAdjustment& adjustment, std::int64_t now_ms);

struct NewMovement {
  std::string sku, kind;  // "opening" or "adjustment"
  Location location;
  std::string day, remark;
  std::int64_t quantity = 0;
  std::optional<std::int64_t> unit_cents;
};
// Refuses (code "conflict", naming the SKU, location, day and stock there) a movement after which
// the location's stock would be below zero on that day or any later one.
Result<std::int64_t> add_movement(db::Db& db, std::int64_t org_id, const NewMovement& movement, std::int64_t now_ms);
// The same inside the caller's transaction (an import's commit).
Result<std::int64_t> insert_movement(db::Sql& tx, std::int64_t org_id, const NewMovement& movement, std::int64_t now_ms);
// Refuses (code "conflict") when the SKU's stock at the location is below zero on from_day or after.
Result<void> check_never_negative(db::Sql& tx, std::int64_t org_id, const std::string& sku, const Location& at, const std::string& from_day);

Result<void> set_costing_method(db::Db& db, std::int64_t org_id, CostingMethod method);

struct CostIssue {
  std::string type, sku, name, message;
  std::optional<std::int64_t> cost_cents, quantity;
};
struct Diagnosis {
  std::vector<CostIssue> issues;  // the first `limit`
  std::int64_t missing = 0, negative = 0, batches = 0, sold = 0;
};
Result<Diagnosis> diagnose(db::Sql& sql, std::int64_t org_id, const std::string& today, std::size_t limit);

// The products' names, and their own unit costs in CNY (none when absent or kept in another currency).
struct ProductInfo {
  std::string name;
  std::optional<std::int64_t> cny_cost_cents;
};
Result<std::map<std::string, ProductInfo>> product_infos(db::Sql& sql, std::int64_t org_id);

}  // namespace tovrel::stock

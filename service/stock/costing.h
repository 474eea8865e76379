#pragma once
// A SKU's unit cost over time, worked out from its stock movements under the company's costing
// method. Plain data in, plain data out: the cost book loads the movements, this prices them, and
// every cost of goods in the service reads the resulting steps.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrel::stock {

enum class CostingMethod { moving_average, fifo };
std::string_view method_name(CostingMethod method);
std::optional<CostingMethod> parse_method(std::string_view name);

enum class MoveKind { opening, receipt, refund, freight, adjustment, sale };

// One movement of the SKU, company-wide (a transfer between locations moves no quantity here; its
// first-leg freight is a `freight` move). Days are "YYYY-MM-DD".
struct Move {
  std::string day;
  MoveKind kind = MoveKind::sale;
  std::int64_t quantity = 0;     // positive; `adjustment` is signed; `freight`: the units it travelled with
  std::int64_t cost_cents = 0;   // per unit for opening and receipt (purchase + other cost); total for freight
};

// The unit cost from `day` on (CNY cents), until the next step.
struct CostStep {
  std::string day;
  std::int64_t unit_cents = 0;
};

// Units that left with none in stock: costed at the last known unit cost, never taken below zero.
struct Shortfall {
  std::string day;
  std::int64_t quantity = 0;
};

struct SkuCosting {
  std::vector<CostStep> steps;
  std::vector<Shortfall> shortfalls;
  std::int64_t quantity = 0;      // in stock after the last move
  std::int64_t value_cents = 0;   // their value under the method
};

// Same-day moves are taken in MoveKind order (stock in before stock out), so goods received and
// sold on one day are sold at the cost they came in with; several sales of one day are one sale. Moving average: each inflow re-averages
// value over quantity; outflows leave at the average. FIFO: outflows take the oldest layers first,
// a day's unit cost is what that day's sales cost per unit (or, without sales, the next unit out).
SkuCosting cost_moves(CostingMethod method, std::vector<Move> moves);

// Signed per-unit amounts (CNY cents) added to every step from their day on.
struct Adjustment {
  std::string day;
  std::int64_t cents = 0;
};
std::vector<CostStep> with_adjustments(std::span<const CostStep> steps, std::span<const Adjustment> adjustments);

// The step in force on `day`; none before the first.
std::optional<std::int64_t> unit_cost_on(std::span<const CostStep> steps, std::string_view day);

}  // namespace tovrel::stock

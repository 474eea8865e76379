// Costing on a hand-worked SKU: two purchases at different prices with a sale between them, the
// first-leg freight of a shipment, a refund, three more sales (the last beyond the stock) and an
// opening adjustment. Every figure below was worked out by hand.
#include <gtest/gtest.h>

#include "stock/costing.h"

namespace tovrel::stock {
namespace {

std::vector<Move> fixture() {
  return {
      {"2026-01-20", MoveKind::sale, 5, 0},         {"2026-01-01", MoveKind::receipt, 10, 1000},
      {"2026-01-05", MoveKind::sale, 4, 0},         {"2026-01-10", MoveKind::receipt, 10, 1300},
      {"2026-01-12", MoveKind::freight, 16, 800},   {"2026-01-15", MoveKind::refund, 1, 0},
      {"2026-01-25", MoveKind::sale, 5, 0},         {"2026-01-28", MoveKind::sale, 10, 0},
  };
}

std::vector<std::pair<std::string, std::int64_t>> flat(const std::vector<CostStep>& steps) {
  std::vector<std::pair<std::string, std::int64_t>> out;
  for (const auto& s : steps) out.emplace_back(s.day, s.unit_cents);
  return out;
}

using Steps = std::vector<std::pair<std::string, std::int64_t>>;

TEST(Costing, EachMethodPricesTheFixtureAsWorkedByHand) {
  struct Case {
    CostingMethod method;
    Steps steps, adjusted;
  };
  for (const auto& c : std::vector<Case>{
           // 10 000 / 10; 19 000 / 16 after the second purchase; + 800 freight over 16; the last sale
           // empties the 7 left (8 662) so the day's cost is the average they left at.
           {CostingMethod::moving_average,
            {{"2026-01-01", 1000}, {"2026-01-10", 1188}, {"2026-01-12", 1238}, {"2026-01-28", 1237}},
            {{"2026-01-01", 1000}, {"2026-01-10", 1188}, {"2026-01-12", 1238}, {"2026-01-18", 1438}, {"2026-01-28", 1437}}},
           // Freight 300 to the 6 old units, 500 to the 10 new; the refund goes out first at 10.50;
           // 2 × 10.50 + 3 × 13.50 on the 25th; the 28th sells the 7 left and 3 it never had.
           {CostingMethod::fifo,
            {{"2026-01-01", 1000}, {"2026-01-12", 1050}, {"2026-01-25", 1230}, {"2026-01-28", 1350}},
            {{"2026-01-01", 1000}, {"2026-01-12", 1050}, {"2026-01-18", 1250}, {"2026-01-25", 1430}, {"2026-01-28", 1550}}},
       }) {
    SCOPED_TRACE(std::string(method_name(c.method)));
    SkuCosting costing = cost_moves(c.method, fixture());
    EXPECT_EQ(flat(costing.steps), c.steps);
    EXPECT_EQ(costing.quantity, 0);
    EXPECT_EQ(costing.value_cents, 0);
    ASSERT_EQ(costing.shortfalls.size(), 1u);
    EXPECT_EQ(costing.shortfalls[0].day, "2026-01-28");
    EXPECT_EQ(costing.shortfalls[0].quantity, 3);
    const std::vector<Adjustment> opening{{"2026-01-18", 200}};
    EXPECT_EQ(flat(with_adjustments(costing.steps, opening)), c.adjusted);
  }
}

TEST(Costing, TheCostOnADayIsTheStepInForce) {
  const std::vector<CostStep> steps{{"2026-01-01", 1000}, {"2026-01-10", 1188}};
  for (auto [day, want] : std::vector<std::pair<std::string, std::optional<std::int64_t>>>{
           {"2025-12-31", std::nullopt}, {"2026-01-01", 1000}, {"2026-01-09", 1000}, {"2026-01-10", 1188}, {"2027-06-01", 1188}})
    EXPECT_EQ(unit_cost_on(steps, day), want) << day;
}

TEST(Costing, GoodsReceivedAndSoldOnOneDayLeaveAtTheirOwnCost) {
  // Listed sale first: the day's receipt still comes in before it goes out, so no shortfall.
  SkuCosting costing = cost_moves(CostingMethod::fifo, {{"2026-02-01", MoveKind::sale, 3, 0}, {"2026-02-01", MoveKind::receipt, 3, 750}});
  EXPECT_TRUE(costing.shortfalls.empty());
  EXPECT_EQ(flat(costing.steps), (Steps{{"2026-02-01", 750}}));
}

TEST(Costing, FreightBeforeAnyStockJoinsTheFirstUnitsThatArrive) {
  for (auto method : {CostingMethod::moving_average, CostingMethod::fifo}) {
    SkuCosting costing = cost_moves(method, {{"2026-03-01", MoveKind::freight, 4, 200}, {"2026-03-02", MoveKind::receipt, 4, 500}});
    EXPECT_EQ(flat(costing.steps), (Steps{{"2026-03-02", 550}})) << method_name(method);
    EXPECT_EQ(costing.value_cents, 2200);
  }
}

TEST(Costing, SalesOfOneDayInSeveralStoresAreOneSale) {
  // 3 units worth 30.02; 2 leave on the 2nd, told as one sale or as two stores' sales of 1. Taken
  // apart, the moving average would round twice (10.01 + 10.01) and keep 10.00 instead of 10.01.
  // A day whose sales net to none (a store's sale undone) sells nothing.
  const std::vector<Move> stock{{"2026-04-01", MoveKind::receipt, 1, 1000}, {"2026-04-01", MoveKind::receipt, 2, 1001}};
  auto with = [&](std::vector<Move> sales) {
    std::vector<Move> all = stock;
    all.insert(all.end(), sales.begin(), sales.end());
    return all;
  };
  for (auto method : {CostingMethod::moving_average, CostingMethod::fifo}) {
    SCOPED_TRACE(std::string(method_name(method)));
    const SkuCosting whole = cost_moves(method, with({{"2026-04-02", MoveKind::sale, 2, 0}}));
    const SkuCosting split = cost_moves(method, with({{"2026-04-02", MoveKind::sale, 1, 0}, {"2026-04-02", MoveKind::sale, 1, 0}}));
    EXPECT_EQ(flat(split.steps), flat(whole.steps));
    EXPECT_EQ(split.quantity, 1);
    EXPECT_EQ(split.value_cents, 1001);
    EXPECT_EQ(whole.value_cents, 1001);
    const SkuCosting none = cost_moves(method, with({{"2026-04-02", MoveKind::sale, 2, 0}, {"2026-04-02", MoveKind::sale, -2, 0}}));
    EXPECT_EQ(none.quantity, 3);
    EXPECT_EQ(none.value_cents, 3002);
  }
}

}  // namespace
}  // namespace tovrel::stock

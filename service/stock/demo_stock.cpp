/*
 * Seeds a demo organization's stock history from its settlement sales. It reads product costs and
 * per-location daily sales, cuts the sales span into 90-day windows, and writes an opening stock
 * per location for the first window plus, for each later window, one warehouse purchase batch per
 * SKU and one shipment per location carrying that window's need. It then writes an inventory
 * snapshot per listing from what the shipments leave after the sales, adds the newest purchases,
 * an in-transit shipment, two products without cost and two cost adjustments, and touches the cost
 * book. The `cost`, `need` and `on_hand` maps carry data between these steps, so they must run in
 * this order.
 */
#include "stock/demo_stock.h"

#include <map>
#include <set>

#include "date.h"
#include "stock/cost_book.h"

namespace tovrel::stock {

namespace {

// One row of the sales query: a day and its summed units for one SKU at one location.
struct Sale {
  std::string day;
  std::int64_t units = 0;
};
using Loc = std::pair<std::int64_t, std::string>;  // store and marketplace

// Window k covers the days from start + 90k to start + 90k + 89; a sale 95 days after the first
// sale falls in window 1.
constexpr int kWindowDays = 90;

}  // namespace

// Every quarter a purchase arrives at the Shenzhen warehouse a little before it is needed and goes
// out to each FBA marketplace in one shipment, sized to the quarter's sales, at the product's own
// cost: the history's cost of goods stays what it was. The newest purchase costs more, one more is
// on its way, one shipment (with its first-leg freight) is in transit, and the adjustments take
// effect today, so they move tomorrow's costs and not the past's.
Result<void> seed_demo_stock(db::Sql& sql, const demo::DemoOrgs& orgs, std::int64_t now_ms) {
  const std::int64_t org = orgs.demo_org_id;
  // Only products with a cost are loaded; every later insert loop skips SKUs missing from this
  // map.
  std::map<std::string, std::int64_t> cost;
  auto products = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        cost[r.text(0)] = r.integer(1);
        return {};
      },
      "SELECT sku, unit_cost_cents FROM products WHERE org_id = ? AND unit_cost_cents IS NOT NULL", org);
  if (!products) return products.error();
  std::map<Loc, std::map<std::string, std::vector<Sale>>> sales;
  // These sentinels sort after and before any real "YYYY-MM-DD" day, so the first row replaces
  // both.
  std::string first = "9999-12-31", last = "0000-00-00";
  auto sold = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        // Rows arrive ordered by day, so each SKU's list at a location is in day order.
        sales[{r.integer(1), r.text(2)}][r.text(0)].push_back({r.text(3), r.integer(4)});
        first = std::min(first, r.text(3)), last = std::max(last, r.text(3));
        return {};
      },
      "SELECT l.local_sku, d.shop_id, d.marketplace_code, d.day, SUM(d.units) FROM settlement_day_sums d JOIN listings l"
      " ON l.org_id = d.org_id AND l.shop_id = d.shop_id AND l.marketplace_code = d.marketplace_code AND l.platform_sku = d.msku"
      " WHERE d.org_id = ? AND d.day <> '0000-00-00' AND d.units > 0 GROUP BY l.local_sku, d.shop_id, d.marketplace_code, d.day"
      " ORDER BY d.day",
      org);
  if (!sold) return sold.error();
  // With no sales there is nothing to size stock by, and nothing is written, not even the cost
  // book touch.
  if (sales.empty()) return {};
  const Date start = *Date::parse(first);
  const Date today = utc_date_of(now_ms);
  // Whole days since the first sale day, integer-divided by 90.
  auto window_of = [&](const std::string& day) { return static_cast<int>((days_since_epoch(*Date::parse(day)) - days_since_epoch(start)) / kWindowDays); };
  const int windows = window_of(last) + 1;

  // need[loc][sku][window]: units the location sells in the window, plus a few spare.
  std::map<Loc, std::map<std::string, std::vector<std::int64_t>>> need;
  for (const auto& [loc, skus] : sales)
    for (const auto& [sku, list] : skus) {
      auto& w = need[loc][sku];
      // Every window starts at 3 spare units, so a window with no sales still gets 3, and one with
      // 10 units sold gets 13.
      w.assign(static_cast<std::size_t>(windows), 3);
      for (const auto& s : list) w[static_cast<std::size_t>(window_of(s.day))] += s.units;
    }

  // Wraps `execute` and drops its result value so each insert can be returned as a Result<void>.
  auto exec = [&](auto&&... args) -> Result<void> {
    auto done = sql.execute(std::forward<decltype(args)>(args)...);
    if (!done) return done.error();
    return {};
  };
  std::map<Loc, std::map<std::string, std::int64_t>> on_hand;
  for (const auto& [loc, skus] : need)
    for (const auto& [sku, w] : skus) {
      if (!cost.contains(sku)) continue;
      // Window 0 is met by opening stock dated the day before the first sale, at the product's own
      // cost.
      if (auto ok = exec("INSERT INTO stock_movements (org_id, sku, kind, shop_id, marketplace_code, day, quantity, unit_cost_cents, remark,"
                         " created_at) VALUES (?, ?, 'opening', ?, ?, ?, ?, ?, ?, ?)",
                         org, sku, loc.first, loc.second, add_days(start, -1).to_string(), w[0], cost[sku], "期初库存", now_ms);
          !ok)
        return ok;
      // Units sent to each location; the snapshot below subtracts the sales from this.
      on_hand[loc][sku] = w[0];
    }

  int shipment_no = 0;
  // Starts at 1 because window 0 is covered by the opening stock.
  for (int k = 1; k < windows; ++k) {
    const Date begins = add_days(start, static_cast<std::int64_t>(k) * kWindowDays);
    // The window's first day as eight digits without dashes, shared by the batch, order and
    // shipment numbers of that window.
    const std::string tag = begins.to_string().substr(0, 4) + begins.to_string().substr(5, 2) + begins.to_string().substr(8, 2);
    // One purchase serves every location, so its quantity is the window's need summed over all
    // locations, plus 5; it comes in 25 days before the window, its shipments leave 20 days before
    // and arrive 8 days before.
    std::map<std::string, std::int64_t> bought;
    for (const auto& [loc, skus] : need)
      for (const auto& [sku, w] : skus)
        if (cost.contains(sku)) bought[sku] += w[static_cast<std::size_t>(k)];
    for (const auto& [sku, quantity] : bought)
      if (auto ok = exec("INSERT INTO stock_batches (org_id, batch_no, sku, warehouse_code, quantity, unit_cost_cents, other_cost_cents,"
                         " expiry_day, inbound_day, purchase_order_no, paid, created_at) VALUES (?, ?, ?, 'SZ-01', ?, ?, 0, '', ?, ?, 1, ?)",
                         org, "PB" + tag + "-" + sku, sku, quantity + 5, cost[sku], add_days(begins, -25).to_string(), "PO" + tag, now_ms);
          !ok)
        return ok;
    for (const auto& [loc, skus] : need) {
      // Shipment numbers run on across all windows; the returned id links the lines below to this
      // shipment.
      auto made = sql.query_one(
          "INSERT INTO stock_shipments (org_id, shipment_no, from_warehouse_code, shop_id, marketplace_code, shipped_day, received_day,"
          " freight_cents, created_at) VALUES (?, ?, 'SZ-01', ?, ?, ?, ?, 0, ?) RETURNING id",
          org, "FBA" + tag + "-" + std::to_string(++shipment_no), loc.first, loc.second, add_days(begins, -20).to_string(),
          add_days(begins, -8).to_string(), now_ms);
      if (!made) return made.error();
      for (const auto& [sku, w] : skus) {
        if (!cost.contains(sku)) continue;
        if (auto ok = exec("INSERT INTO stock_shipment_lines (org_id, shipment_id, sku, quantity) VALUES (?, ?, ?, ?)", org,
                           (*made)->integer(0), sku, w[static_cast<std::size_t>(k)]);
            !ok)
          return ok;
        on_hand[loc][sku] += w[static_cast<std::size_t>(k)];
      }
    }
  }

  // Amazon's inventory report of the last sales day: what the shipments left after the sales, a
  // few units of it reserved.
  for (const auto& [loc, skus] : sales)
    for (const auto& [sku, list] : skus) {
      if (!cost.contains(sku)) continue;
      // Each window's need is its sales plus 3, so what is left is always 3 per window: two
      // windows leave 6, written as 1 reserved and 5 fulfillable.
      std::int64_t left = on_hand[loc][sku];
      for (const auto& s : list) left -= s.units;
      auto msku = sql.query_one("SELECT platform_sku FROM listings WHERE org_id = ? AND shop_id = ? AND marketplace_code = ? AND local_sku = ?",
                                org, loc.first, loc.second, sku);
      if (!msku) return msku.error();
      // A location and SKU with no listing row gets no snapshot.
      if (!*msku) continue;
      const std::int64_t reserved = left > 2 ? 1 : 0;
      if (auto ok = exec("INSERT INTO fba_inventory_snapshots (org_id, shop_id, marketplace_code, snapshot_day, msku, fulfillable, reserved,"
                         " inbound) VALUES (?, ?, ?, ?, ?, ?, ?, 0)",
                         org, loc.first, loc.second, last, (*msku)->text(0), left - reserved, reserved);
          !ok)
        return ok;
    }

  // The newest purchases: one arrived two days ago at a higher price and is not paid yet, one is
  // still to come; a shipment left today with its freight.
  const std::string tag = today.to_string().substr(0, 4) + today.to_string().substr(5, 2);
  // Each entry is SKU, quantity, percent of the product cost, inbound day relative to today, and
  // paid flag; the unit cost truncates, so a cost of 2500 at 108 percent becomes 2700. The batch
  // number uses the year and month of today.
  for (auto [sku, quantity, percent, days, paid] : std::vector<std::tuple<std::string, std::int64_t, std::int64_t, int, int>>{
           {"TH-LAMP-01", 60, 108, -2, 0}, {"TH-MUG-12", 120, 104, -2, 0}, {"TO-TENT-02", 30, 100, 7, 0}}) {
    if (!cost.contains(sku)) continue;
    if (auto ok = exec("INSERT INTO stock_batches (org_id, batch_no, sku, warehouse_code, quantity, unit_cost_cents, other_cost_cents,"
                       " expiry_day, inbound_day, purchase_order_no, paid, created_at) VALUES (?, ?, ?, 'SZ-01', ?, ?, 150, ?, ?, ?, ?, ?)",
                       org, "PB" + tag + "-" + sku, sku, quantity, cost[sku] * percent / 100, add_days(today, 730).to_string(),
                       add_days(today, days).to_string(), "PO" + tag, paid, now_ms);
        !ok)
      return ok;
  }
  // `need` has the same locations as `sales`, which is not empty here, so this is the first
  // location in map order.
  const Loc first_loc = need.begin()->first;
  // A NULL received day leaves the shipment in transit, carrying 120000 cents of freight.
  auto transit = sql.query_one(
      "INSERT INTO stock_shipments (org_id, shipment_no, from_warehouse_code, shop_id, marketplace_code, shipped_day, received_day,"
      " freight_cents, created_at) VALUES (?, ?, 'SZ-01', ?, ?, ?, NULL, 120000, ?) RETURNING id",
      org, "FBA" + tag + "-TRANSIT", first_loc.first, first_loc.second, today.to_string(), now_ms);
  if (!transit) return transit.error();
  if (auto ok = exec("INSERT INTO stock_shipment_lines (org_id, shipment_id, sku, quantity) VALUES (?, ?, 'TH-LAMP-01', 40)", org,
                     (*transit)->integer(0));
      !ok)
    return ok;

  // Two new products bought before their cost was known: the diagnosis has something to show.
  for (auto [sku, name] : std::vector<std::pair<std::string, std::string>>{{"TH-VASE-09", "手工陶瓷花瓶"}, {"TO-CHAIR-04", "折叠露营椅"}}) {
    // These products get no unit cost, and their batches at another warehouse have a NULL unit
    // cost, inbound ten days ago.
    if (auto ok = exec("INSERT INTO products (org_id, sku, product_name, category, brand, created_at) VALUES (?, ?, ?, '', '', ?)", org, sku,
                       name, now_ms);
        !ok)
      return ok;
    if (auto ok = exec("INSERT INTO stock_batches (org_id, batch_no, sku, warehouse_code, quantity, unit_cost_cents, other_cost_cents,"
                       " expiry_day, inbound_day, purchase_order_no, paid, created_at) VALUES (?, ?, ?, 'YW-01', 50, NULL, 0, '', ?, '', 1, ?)",
                       org, "PB" + tag + "-" + sku, sku, add_days(today, -10).to_string(), now_ms);
        !ok)
      return ok;
  }
  // Both adjustments take effect today, one of type opening adding 250 cents and one manual
  // subtracting 300.
  for (auto [sku, type, cents, reason] : std::vector<std::tuple<std::string, std::string, std::int64_t, std::string>>{
           {"TH-LAMP-01", "opening", 250, "期初盘点补记包装成本"}, {"TK-KNIFE-05", "manual", -300, "供应商返点"}})
    if (auto ok = exec("INSERT INTO cost_adjustments (org_id, sku, adjustment_type, amount_cents, currency_code, reason, effective_day,"
                       " updated_at) VALUES (?, ?, ?, ?, 'CNY', ?, ?, ?)",
                       org, sku, type, cents, reason, today.to_string(), now_ms);
        !ok)
      return ok;
  // Ends with the same cost book touch that the purchase receipts make after changing batches.
  return touch_cost_book(sql, org);
}

}  // namespace tovrel::stock

/*
 * Reads and writes a company's stock records: movements, batches, shipments, Amazon's ledger and
 * daily sales. From them it builds the StockBook's running sums and serves the cost pages' lists,
 * checks and diagnosis. Each quantity change comes through each_delta, which both build_stock_book
 * and check_never_negative rely on, so both see the same changes. build_stock_book then adds the
 * batch, shipment and freight details that only the book keeps. Every write first calls
 * touch_cost_book inside its transaction and then makes its change.
 */
#include "stock/stock_repository.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <set>

#include "date.h"
#include "errors.h"
#include "i18n.h"
#include "money.h"
#include "stock/stock_book.h"

namespace tovrel::stock {

namespace {

// An own-warehouse location has shop 0 and no marketplace; an FBA location has no warehouse code.
Location own(std::string code) { return Location{std::move(code), 0, ""}; }
Location fba(std::int64_t shop, std::string marketplace) { return Location{"", shop, std::move(marketplace)}; }

// Renders a location for error messages, such as "FBA 7/DE" for store 7 on marketplace DE, or the
// warehouse code for an own warehouse.
std::string describe(const Location& l) {
  return l.fba() ? "FBA " + std::to_string(l.shop_id) + "/" + l.marketplace_code : l.warehouse_code;
}

// Every change of a SKU's quantity at a location, with its day: the one reading behind both the
// stock on a day and the check that no movement takes a location below zero. `sku` narrows it.
using DeltaVisitor = std::function<void(const Location&, const std::string& sku, const std::string& day, std::int64_t delta)>;

// Sources are read in a fixed order: movements, batches, shipments, then the ledger and sales.
// Shipments must come before the ledger, because the ledger's receipts are skipped for every
// location and SKU that shipped_to has already recorded.
Result<void> each_delta(db::Sql& sql, std::int64_t org_id, const std::optional<std::string>& sku, const DeltaVisitor& visit) {
  // Without a SKU, a filter that binds the same placeholder is still added. The statement
  // therefore takes one parameter list either way.
  const std::string only = sku ? " AND sku = ?" : " AND CAST(? AS TEXT) = ''";
  const std::string sku_value = sku.value_or("");
  auto moved = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        // A movement with no warehouse code belongs to an FBA location; a NULL shop id reads as 0.
        visit(r.text(1).empty() ? fba(r.integer(2), r.text(3)) : own(r.text(1)), r.text(0), r.text(4), r.integer(5));
        return {};
      },
      "SELECT sku, warehouse_code, COALESCE(shop_id, 0), marketplace_code, day, quantity FROM stock_movements WHERE org_id = ?" + only,
      org_id, sku_value);
  if (!moved) return moved;
  auto received = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        visit(own(r.text(1)), r.text(0), r.text(2), r.integer(3));
        return {};
      },
      "SELECT sku, warehouse_code, inbound_day, quantity FROM stock_batches WHERE org_id = ?" + only, org_id, sku_value);
  if (!received) return received;
  std::set<std::pair<Location, std::string>> shipped_to;
  auto shipped = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        visit(own(r.text(1)), r.text(0), r.text(4), -r.integer(5));
        // A shipment leaves its warehouse on its shipped day. It reaches the FBA location only
        // once it has a received day; until then its units are counted at neither place.
        if (!r.is_null(6)) visit(fba(r.integer(2), r.text(3)), r.text(0), r.text(6), r.integer(5));
        // Recorded even when the shipment has not arrived, so the ledger's receipts for that SKU
        // and location are skipped from the first shipment on.
        shipped_to.emplace(fba(r.integer(2), r.text(3)), r.text(0));
        return {};
      },
      "SELECT l.sku, s.from_warehouse_code, s.shop_id, s.marketplace_code, s.shipped_day, l.quantity, s.received_day"
      " FROM stock_shipment_lines l JOIN stock_shipments s ON s.id = l.shipment_id WHERE l.org_id = ?" +
          (sku ? std::string(" AND l.sku = ?") : std::string(" AND CAST(? AS TEXT) = ''")),
      org_id, sku_value);
  if (!shipped) return shipped;
  // The ledger's customer returns and adjustments are the FBA location's own; its receipts are the
  // arrival of shipments, counted from the shipments wherever the company records them (else the
  // units would arrive twice), and from the ledger where it records none to that place.
  auto ledger = each_ledger_move(sql, org_id, sku, [&](const std::string& local, std::int64_t shop, const std::string& marketplace,
                                                       const std::string& day, LedgerKind kind, std::int64_t quantity) {
    Location at = fba(shop, marketplace);
    if (kind == LedgerKind::receipt && shipped_to.contains({at, local})) return;
    visit(at, local, day, quantity);
  });
  if (!ledger) return ledger;
  auto sold = each_sale(sql, org_id, sku, [&](const std::string& local, std::int64_t shop, const std::string& marketplace, const std::string& day,
                                              std::int64_t units) { visit(fba(shop, marketplace), local, day, -units); });
  if (!sold) return sold;
  return {};
}

// A day that cannot be parsed becomes the smallest int32. It then sorts before every real day and
// counts from the start, like kAlways.
std::int32_t day_number(const std::string& day) {
  auto parsed = Date::parse(day);
  return parsed ? static_cast<std::int32_t>(days_since_epoch(*parsed)) : std::numeric_limits<std::int32_t>::min();
}

// Sorts a track's changes by day, merges each day's and turns them into running sums.
void settle(StockBook::Track& t, std::vector<std::pair<std::int32_t, std::int64_t>>& quantities,
            std::vector<std::pair<std::int32_t, StockBook::Change>>& details) {
  // Plain sort suits quantities because a day's deltas add up to the same sum in any order. For
  // example, +10 and -3 on day 5, then -2 on day 7, give days [5, 7] with levels [7, 5].
  std::sort(quantities.begin(), quantities.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::int64_t running = 0;
  for (const auto& [day, delta] : quantities) {
    running += delta;
    if (!t.quantity_days.empty() && t.quantity_days.back() == day) t.quantities.back() = running;
    else t.quantity_days.push_back(day), t.quantities.push_back(running);
  }
  // A stable sort keeps each day's details in the order they were read. The `quantity` field of
  // Change is never summed here.
  std::stable_sort(details.begin(), details.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  StockBook::Change sum;
  for (const auto& [day, c] : details) {
    sum.inbound += c.inbound, sum.in_transit += c.in_transit, sum.other_cents += c.other_cents, sum.other_units += c.other_units;
    sum.freight_cents += c.freight_cents, sum.freight_units += c.freight_units;
    if (!t.detail_days.empty() && t.detail_days.back() == day) t.details.back() = sum;
    else t.detail_days.push_back(day), t.details.push_back(sum);
  }
}

}  // namespace

// Collects every change per location and SKU, holding back FBA decreases until it knows whether
// that location ever kept the SKU. It then adds the batch and shipment details and settles each
// location into running sums. Levels::on then needs only a search by day.
Result<StockBook> build_stock_book(db::Sql& sql, std::int64_t org_id) {
  // Before every day: what counts from the start (a batch inbound until it arrives).
  constexpr std::int32_t kAlways = std::numeric_limits<std::int32_t>::min();
  struct Pending {
    std::vector<std::pair<std::int32_t, std::int64_t>> quantities;
    std::vector<std::pair<std::int32_t, StockBook::Change>> details;
    bool kept = false;
  };
  std::map<std::pair<Location, std::string>, Pending> pending;
  // Sales count only where the SKU is kept in stock: an FBA location that never received it has none to sell.
  std::vector<std::tuple<Pending*, std::int32_t, std::int64_t>> sales;
  auto read = each_delta(sql, org_id, std::nullopt, [&](const Location& l, const std::string& sku, const std::string& d, std::int64_t delta) {
    // A location counts as keeping a SKU once it gets any non-negative change, or any change at
    // all at an own warehouse. Negative FBA changes, sales among them, wait in `sales` until all
    // changes are read.
    Pending& p = pending[{l, sku}];
    if (delta >= 0 || !l.fba()) p.kept = true;
    if (delta < 0 && l.fba()) sales.emplace_back(&p, day_number(d), delta);
    else p.quantities.emplace_back(day_number(d), delta);
  });
  if (!read) return read.error();
  // Adding the held-back changes after the whole reading keeps the result independent of the order
  // the sources come in. Pointers into the std::map stay valid while new keys are inserted.
  for (const auto& [p, day, delta] : sales)
    if (p->kept) p->quantities.emplace_back(day, delta);

  auto batches = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        Pending& p = pending[{own(r.text(1)), r.text(0)}];
        p.kept = true;
        const std::int64_t units = r.integer(3);
        // A batch counts as inbound from the start until its inbound day, when it stops and brings
        // its other cost. For example, 10 units at 50 cents show inbound 10 before that day; from
        // it on they show inbound 0, other cost 500 cents and 10 units.
        p.details.push_back({kAlways, {.inbound = units}});
        p.details.push_back({day_number(r.text(2)), {.inbound = -units, .other_cents = units * r.integer(4), .other_units = units}});
        return {};
      },
      "SELECT sku, warehouse_code, inbound_day, quantity, other_cost_cents FROM stock_batches WHERE org_id = ?", org_id);
  if (!batches) return batches.error();
  // Freight-split state runs across one shipment's lines and resets when the shipment id changes.
  // This depends on the query ordering lines by shipment.
  std::int64_t shipment = -1, total_units = 0, covered = 0, given = 0, freight = 0;
  auto lines = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        if (r.integer(0) != shipment) shipment = r.integer(0), freight = r.integer(7), total_units = r.integer(8), covered = 0, given = 0;
        covered += r.integer(5);
        // Each line's freight share is the rounded cumulative share minus what was already given,
        // so the shares always add up to the shipment's freight. For example, 100 cents over three
        // lines of 1 unit give 33, 67 and 100 cumulatively, so the shares are 33, 34 and 33.
        // __int128 keeps freight times units from overflowing.
        const std::int64_t upto = total_units > 0 ? static_cast<std::int64_t>((static_cast<__int128>(freight) * covered + total_units / 2) / total_units) : 0;
        const std::int64_t share = upto - given, units = r.integer(5);
        given = upto;
        const std::int32_t shipped = day_number(r.text(4));
        Pending& at_fba = pending[{fba(r.integer(2), r.text(3)), r.text(1)}];
        Pending& from = pending[{own(r.text(9)), r.text(1)}];
        from.kept = true;
        // On the shipped day the units become inbound at the FBA location and in transit at the
        // warehouse they left.
        at_fba.details.push_back({shipped, {.inbound = units}});
        from.details.push_back({shipped, {.in_transit = units}});
        // A shipment not yet received stays inbound and in transit, and its freight is never
        // added.
        if (r.is_null(6)) return {};
        // Arrived on its received day, never before it left.
        const std::int32_t arrived = std::max(shipped, day_number(r.text(6)));
        at_fba.details.push_back({arrived, {.inbound = -units, .freight_cents = share, .freight_units = units}});
        from.details.push_back({arrived, {.in_transit = -units}});
        return {};
      },
      "SELECT s.id, l.sku, s.shop_id, s.marketplace_code, s.shipped_day, l.quantity, s.received_day, s.freight_cents,"
      " (SELECT SUM(x.quantity) FROM stock_shipment_lines x WHERE x.shipment_id = s.id), s.from_warehouse_code"
      " FROM stock_shipments s JOIN stock_shipment_lines l ON l.shipment_id = s.id WHERE s.org_id = ? ORDER BY s.id, l.id",
      org_id);
  if (!lines) return lines.error();

  StockBook book;
  for (auto& [key, p] : pending) {
    // An FBA location a shipment is still on its way to shows as inbound; one with sales alone has no stock.
    if (!p.kept && p.details.empty()) continue;
    settle(book.tracks[key], p.quantities, p.details);
  }
  return book;
}

// Sums, by warehouse code and SKU, the cents still owed for stock bought. It adds unpaid batches
// that carry a unit cost and no matching purchase order, and unpaid purchase orders less the
// payments made on them.
Result<std::map<std::pair<std::string, std::string>, std::int64_t>> procurement_payable(db::Sql& sql, std::int64_t org_id) {
  std::map<std::pair<std::string, std::string>, std::int64_t> out;
  // A batch bought through a purchase order on record is paid when its order is; the order counts instead.
  auto batches = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        out[{r.text(1), r.text(0)}] += r.integer(2) * r.integer(3);
        return {};
      },
      "SELECT b.sku, b.warehouse_code, b.quantity, b.unit_cost_cents FROM stock_batches b WHERE b.org_id = ? AND b.paid = 0"
      " AND b.unit_cost_cents IS NOT NULL AND NOT EXISTS (SELECT 1 FROM recon_purchase_orders p WHERE p.org_id = b.org_id"
      " AND p.purchase_no = b.purchase_order_no AND b.purchase_order_no <> '')",
      org_id);
  if (!batches) return batches.error();
  // A 1688 purchase order owes its amount less what was paid on it, at the warehouse it names (by
  // name or code) and its SKU.
  auto orders = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        // Only a positive balance adds to the sum, so an order paid in full or overpaid adds
        // nothing. Its warehouse is the smallest code among warehouses whose name or code matches,
        // else the order's own warehouse text.
        if (r.integer(2) > 0) out[{r.text(1), r.text(0)}] += r.integer(2);
        return {};
      },
      "SELECT o.sku, COALESCE((SELECT MIN(w.warehouse_code) FROM warehouses w WHERE w.org_id = o.org_id AND (w.warehouse_name = o.warehouse_name"
      " OR w.warehouse_code = o.warehouse_name)), o.warehouse_name), o.order_cents - COALESCE((SELECT SUM(p.amount_cents) FROM"
      " recon_purchase_payments p WHERE p.org_id = o.org_id AND p.purchase_order_id = o.id), 0) FROM recon_purchase_orders o"
      " WHERE o.org_id = ? AND o.paid = 0 AND o.sku <> ''",
      org_id);
  if (!orders) return orders.error();
  return out;
}

// A product's cost counts as CNY only when its currency is CNY or blank; a cost in any other
// currency is left empty here. emplace keeps the first row for a duplicate SKU.
Result<std::map<std::string, ProductInfo>> product_infos(db::Sql& sql, std::int64_t org_id) {
  std::map<std::string, ProductInfo> out;
  auto read = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        ProductInfo info{r.text(1), std::nullopt};
        const std::string currency = r.text(3);
        if (!r.is_null(2) && (currency.empty() || currency == "CNY")) info.cny_cost_cents = r.integer(2);
        out.emplace(r.text(0), std::move(info));
        return {};
      },
      "SELECT sku, product_name, unit_cost_cents, COALESCE(currency_code, '') FROM products WHERE org_id = ?", org_id);
  if (!read) return read.error();
  return out;
}

namespace {

db::ListQuery batch_query(std::int64_t org_id, const std::string& search) {
  db::ListQuery q("b.org_id", org_id);
  if (!search.empty()) q.where_any_contains({"b.batch_no", "b.sku"}, search);
  return q;
}

}  // namespace

// The value counts each batch's quantity times its purchase cost plus its other cost, with a
// missing purchase cost taken as 0. COALESCE gives zeros when no batch matches.
Result<BatchSummary> batch_summary(db::Sql& sql, std::int64_t org_id, const std::string& search) {
  auto q = batch_query(org_id, search);
  auto row = sql.query_values("SELECT COUNT(*), COALESCE(SUM(b.quantity), 0), COALESCE(SUM(b.quantity * (COALESCE(b.unit_cost_cents, 0)"
                              " + b.other_cost_cents)), 0) FROM stock_batches b " + q.sql(),
                              q.params());
  if (!row) return row.error();
  const db::Row& r = row->front();
  return BatchSummary{r.integer(0), r.integer(1), r.integer(2)};
}

Result<std::vector<Batch>> batch_page(db::Sql& sql, std::int64_t org_id, const std::string& search, const db::Paging& paging) {
  auto q = batch_query(org_id, search);
  auto rows = q.page(sql,
                     "SELECT b.batch_no, b.sku, COALESCE(p.product_name, ''), b.warehouse_code, b.expiry_day, b.inbound_day, b.quantity,"
                     " b.unit_cost_cents, b.other_cost_cents FROM stock_batches b"
                     " LEFT JOIN products p ON p.org_id = b.org_id AND p.sku = b.sku",
                     "b.inbound_day DESC, b.id DESC", paging);
  if (!rows) return rows.error();
  std::vector<Batch> out;
  for (const auto& r : *rows) {
    Batch b{r.text(0), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5), r.integer(6), std::nullopt};
    // A batch without a purchase cost shows no unit cost at all, even when it carries an other
    // cost.
    if (!r.is_null(7)) b.unit_cents = r.integer(7) + r.integer(8);
    out.push_back(std::move(b));
  }
  return out;
}

namespace {

db::ListQuery adjustment_query(std::int64_t org_id, const std::string& search, const std::string& type) {
  db::ListQuery q("a.org_id", org_id);
  if (!search.empty()) q.where_any_contains({"a.sku", "a.reason"}, search);
  if (!type.empty()) q.where("a.adjustment_type = ?", {type});
  return q;
}

}  // namespace

Result<std::int64_t> count_adjustments(db::Sql& sql, std::int64_t org_id, const std::string& search, const std::string& type) {
  return adjustment_query(org_id, search, type).count(sql, "FROM cost_adjustments a");
}

Result<std::vector<CostAdjustment>> adjustment_page(db::Sql& sql, std::int64_t org_id, const std::string& search, const std::string& type,
                                                    const db::Paging& paging) {
  auto rows = adjustment_query(org_id, search, type)
                  .page(sql,
                        "SELECT a.id, a.sku, a.adjustment_type, a.currency_code, a.reason, a.effective_day, a.amount_cents, a.updated_at"
                        " FROM cost_adjustments a",
                        "a.effective_day DESC, a.id DESC", paging);
  if (!rows) return rows.error();
  std::vector<CostAdjustment> out;
  for (const auto& r : *rows)
    out.push_back({r.integer(0), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5), r.integer(6), r.integer(7)});
  return out;
}

// The insert and the update run in one transaction after touch_cost_book. An update that touches
// no row of this company is refused as not found.
Result<std::int64_t> save_adjustment(db::Db& db, std::int64_t org_id, const CostAdjustment& a, std::int64_t now_ms) {
  std::int64_t id = a.id;
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    if (auto ok = touch_cost_book(tx, org_id); !ok) return ok;
    if (id == 0) {
      auto made = tx.query_one(
          "INSERT INTO cost_adjustments (org_id, sku, adjustment_type, amount_cents, currency_code, reason, effective_day, updated_at)"
          " VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
          org_id, a.sku, a.type, a.amount_cents, a.currency, a.reason, a.effective_day, now_ms);
      if (!made) return made.error();
      id = (*made)->integer(0);
      return {};
    }
    auto changed = tx.execute(
        "UPDATE cost_adjustments SET sku = ?, adjustment_type = ?, amount_cents = ?, currency_code = ?, reason = ?, effective_day = ?,"
        " updated_at = ? WHERE org_id = ? AND id = ?",
        a.sku, a.type, a.amount_cents, a.currency, a.reason, a.effective_day, now_ms, org_id, id);
    if (!changed) return changed.error();
    if (*changed == 0) return not_found(tr("成本调整不存在", "The cost adjustment does not exist"));
    return {};
  });
  if (!done) return done.error();
  return id;
}

// Replays every change of the SKU at one location day by day and refuses the first day, from
// `from_day` on, where the level goes below zero. Earlier days are summed but not checked, and
// YYYY-MM-DD text sorts in calendar order. For example, +5, then -3, then a new -4 on three days
// give levels 5, 2 and -2, so the third day is refused.
Result<void> check_never_negative(db::Sql& tx, std::int64_t org_id, const std::string& sku, const Location& at, const std::string& from_day) {
  std::map<std::string, std::int64_t> by_day;
  auto read = each_delta(tx, org_id, sku, [&](const Location& l, const std::string&, const std::string& day, std::int64_t delta) {
    if (l == at) by_day[day] += delta;
  });
  if (!read) return read;
  std::int64_t level = 0;
  for (const auto& [day, delta] : by_day) {
    level += delta;
    if (day >= from_day && level < 0)
      return conflict(tr("库存不足：", "Not enough stock: ") + sku + tr(" 在 ", " at ") + describe(at) + tr(" 于 ", " on ") + day +
                      tr(" 的库存将为 ", " would be ") + std::to_string(level) + tr("，库存不能为负", "; stock cannot go below zero"));
  }
  return {};
}

Result<std::int64_t> insert_movement(db::Sql& tx, std::int64_t org_id, const NewMovement& m, std::int64_t now_ms) {
  // Taken first: a second writer of this company waits here, then sees this movement in its check.
  if (auto ok = touch_cost_book(tx, org_id); !ok) return ok.error();
  // The check below runs after the insert and reads through the same `tx`, so it sees the new
  // movement.
  auto made = tx.query_one(
      "INSERT INTO stock_movements (org_id, sku, kind, warehouse_code, shop_id, marketplace_code, day, quantity, unit_cost_cents, remark,"
      " created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
      org_id, m.sku, m.kind, m.location.warehouse_code, m.location.fba() ? std::optional<std::int64_t>(m.location.shop_id) : std::nullopt,
      m.location.marketplace_code, m.day, m.quantity, m.unit_cents, m.remark, now_ms);
  if (!made) return made.error();
  // Only a decrease can take stock below zero, so increases skip the replay.
  if (m.quantity < 0)
    if (auto ok = check_never_negative(tx, org_id, m.sku, m.location, m.day); !ok) return ok.error();
  return (*made)->integer(0);
}

Result<std::int64_t> add_movement(db::Db& db, std::int64_t org_id, const NewMovement& m, std::int64_t now_ms) {
  std::int64_t id = 0;
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    auto made = insert_movement(tx, org_id, m, now_ms);
    if (!made) return made.error();
    id = *made;
    return {};
  });
  if (!done) return done.error();
  return id;
}

// Every change raises the costing row's version, starting at 1, so a cost book built before the
// change is seen as out of date.
Result<void> set_costing_method(db::Db& db, std::int64_t org_id, CostingMethod method) {
  return db.transaction([&](db::Sql& tx) -> Result<void> {
    auto done = tx.execute(
        "INSERT INTO stock_costing (org_id, method, version) VALUES (?, ?, 1)"
        " ON CONFLICT (org_id) DO UPDATE SET method = excluded.method, version = stock_costing.version + 1",
        org_id, std::string(method_name(method)));
    if (!done) return done.error();
    return {};
  });
}

// Lists four kinds of cost issue: SKUs whose cost today is missing, zero or negative; batches
// without a purchase cost; and SKUs sold with no cost. The issues are added in that order until
// `limit` is reached. Each count covers every issue found.
Result<Diagnosis> diagnose(db::Sql& sql, std::int64_t org_id, const std::string& today, std::size_t limit) {
  Diagnosis out;
  auto kept = kept_cost_book(sql, org_id);
  if (!kept) return kept.error();
  const CostBook* book = kept->get();
  auto products = product_infos(sql, org_id);
  if (!products) return products.error();
  // The costs in force today: the book's, else the product's own (any currency counts as a cost).
  std::map<std::string, std::optional<std::int64_t>> costs;
  // Records a product cost in any currency, unlike product_infos, which keeps only CNY costs.
  std::set<std::string> has_own_cost;
  auto own_costs = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        if (!r.is_null(1)) has_own_cost.insert(r.text(0));
        return {};
      },
      "SELECT sku, unit_cost_cents FROM products WHERE org_id = ?", org_id);
  if (!own_costs) return own_costs.error();
  // Covers every product and every SKU that has cost steps; operator[] adds a SKU known only to
  // the book with no cost of its own.
  for (const auto& [sku, info] : *products) costs[sku] = info.cny_cost_cents;
  for (const auto& [sku, steps] : book->steps) costs[sku];
  auto add = [&](CostIssue issue) {
    if (out.issues.size() < limit) out.issues.push_back(std::move(issue));
  };
  auto name_of = [&](const std::string& sku) {
    auto it = products->find(sku);
    return it == products->end() ? std::string() : it->second.name;
  };
  for (auto& [sku, cost] : costs) {
    std::optional<std::int64_t> in_force = book->unit_cost(sku, today);
    if (!in_force) in_force = cost;
    if (!in_force && has_own_cost.contains(sku)) continue;  // a cost in another currency is still a cost
    // A cost of 0 counts as missing.
    if (!in_force || *in_force == 0) {
      ++out.missing;
      add({"missing_cost", sku, name_of(sku), tr("没有可用的成本价", "No usable unit cost"), in_force, std::nullopt});
    } else if (*in_force < 0) {
      ++out.negative;
      add({"negative_cost", sku, name_of(sku), tr("成本价为负", "The unit cost is negative"), in_force, std::nullopt});
    }
  }
  auto batches = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        ++out.batches;
        add({"batch_without_cost", r.text(1), name_of(r.text(1)), tr("批次 ", "Batch ") + r.text(0) + tr(" 没有采购成本", " has no purchase cost"),
             r.optional_integer(3), r.integer(2)});
        return {};
      },
      "SELECT batch_no, sku, quantity, unit_cost_cents FROM stock_batches WHERE org_id = ?"
      " AND (unit_cost_cents IS NULL OR unit_cost_cents = 0) ORDER BY inbound_day, id",
      org_id);
  if (!batches) return batches.error();
  // Sold SKUs that had no cost at all on any day they sold: their profit carries no cost of goods.
  std::map<std::string, std::pair<std::string, std::int64_t>> sales;  // first day sold, units
  auto read_sales = each_sale(sql, org_id, std::nullopt, [&](const std::string& sku, std::int64_t, const std::string&, const std::string& day,
                                                             std::int64_t units) {
    // Returns and other non-positive sales are ignored. The first day sold is the earliest,
    // compared as YYYY-MM-DD text.
    if (units <= 0) return;
    auto [it, fresh] = sales.try_emplace(sku, day, 0);
    if (day < it->second.first) it->second.first = day;
    it->second.second += units;
  });
  if (!read_sales) return read_sales.error();
  for (const auto& [sku, sold] : sales) {
    const auto& [first_day, units] = sold;
    // A SKU is skipped when its product has a cost in any currency, or when the book has a cost
    // for the first day it sold; other days are not checked.
    if (has_own_cost.contains(sku)) continue;
    auto steps = book->steps.find(sku);
    if (steps != book->steps.end() && unit_cost_on(steps->second, first_day)) continue;
    ++out.sold;
    add({"sold_without_cost", sku, name_of(sku),
         tr("已售出 ", "Sold ") + std::to_string(units) + tr(" 件但没有成本，利润未计销售成本", " units with no cost; profit counts no cost of goods"),
         std::nullopt, units});
  }
  return out;
}

}  // namespace tovrel::stock

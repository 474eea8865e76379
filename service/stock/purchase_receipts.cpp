#include "stock/purchase_receipts.h"

#include "date.h"
#include "stock/cost_book.h"

namespace tovrel::stock {

namespace {

// Halves away from zero, as every rounding of money in the service; amounts here are not negative.
std::int64_t per_unit(std::int64_t cents, std::int64_t units) { return (cents * 2 + units) / (units * 2); }

}  // namespace

Result<void> receive_purchase_order(db::Sql& tx, std::int64_t org_id, std::int64_t purchase_order_id,
                                    const std::optional<std::string>& received_day, std::int64_t now_ms) {
  auto order = tx.query_one(
      "SELECT o.purchase_no, o.sku, COALESCE((SELECT MIN(w.warehouse_code) FROM warehouses w WHERE w.org_id = o.org_id"
      " AND (w.warehouse_name = o.warehouse_name OR w.warehouse_code = o.warehouse_name)), ''),"
      " o.quantity, COALESCE(o.received, 0), o.order_cents, o.paid FROM recon_purchase_orders o WHERE o.org_id = ? AND o.id = ?",
      org_id, purchase_order_id);
  if (!order) return order.error();
  if (!*order) return {};
  const db::Row& o = **order;
  const std::string purchase_no = o.text(0), sku = o.text(1), warehouse = o.text(2);
  const std::int64_t ordered = o.integer(3), received = o.integer(4), order_cents = o.integer(5);
  // Stock is kept at a warehouse of the company (named by its name or code); an order naming none
  // of them brings in no batch rather than a warehouse nobody can pick.
  if (received <= 0 || sku.empty() || warehouse.empty()) {
    auto gone = tx.execute("DELETE FROM stock_batches WHERE org_id = ? AND purchase_order_id = ?", org_id, purchase_order_id);
    if (!gone) return gone.error();
    if (*gone > 0) return touch_cost_book(tx, org_id);
    return {};
  }
  // Taken before the look below: every stock write of the company waits here, so the look for a
  // batch entered by hand and the insert after it see the same batches (PostgreSQL, several clients).
  if (auto ok = touch_cost_book(tx, org_id); !ok) return ok;
  auto by_hand = tx.query_one(
      "SELECT 1 FROM stock_batches WHERE org_id = ? AND (purchase_order_id IS NULL OR purchase_order_id <> ?)"
      " AND (batch_no = ? OR purchase_order_no = ?)",
      org_id, purchase_order_id, purchase_no, purchase_no);
  if (!by_hand) return by_hand.error();
  if (*by_hand) return {};
  const std::optional<std::int64_t> unit = ordered > 0 && order_cents >= 0 ? std::optional(per_unit(order_cents, ordered)) : std::nullopt;
  const std::string day = received_day.value_or(local_date_of(now_ms).to_string());
  // The unique key on the order, not the look above, is what keeps two saves of one order from
  // making two batches; the second refreshes the first's quantity and cost. Its inbound day stays
  // unless the order names one.
  auto kept = tx.execute(
      "INSERT INTO stock_batches (org_id, batch_no, sku, warehouse_code, quantity, unit_cost_cents, other_cost_cents, expiry_day,"
      " inbound_day, purchase_order_no, paid, created_at, purchase_order_id) VALUES (?, ?, ?, ?, ?, ?, 0, '', ?, ?, ?, ?, ?)"
      " ON CONFLICT (org_id, purchase_order_id) DO UPDATE SET batch_no = excluded.batch_no, sku = excluded.sku,"
      " warehouse_code = excluded.warehouse_code, quantity = excluded.quantity, unit_cost_cents = excluded.unit_cost_cents,"
      " purchase_order_no = excluded.purchase_order_no, paid = excluded.paid,"
      " inbound_day = CASE WHEN ? = 1 THEN excluded.inbound_day ELSE stock_batches.inbound_day END",
      org_id, purchase_no, sku, warehouse, received, unit, day, purchase_no, o.integer(6), now_ms, purchase_order_id,
      std::int64_t{received_day.has_value() ? 1 : 0});
  if (!kept) return kept.error();
  return {};
}

}  // namespace tovrel::stock

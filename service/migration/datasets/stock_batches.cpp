// Purchase receipts as stock batches: what arrived at which warehouse, when, and what each unit cost.
#include "migration/datasets/datasets.h"
#include "migration/datasets/dataset_support.h"
#include "stock/cost_book.h"

namespace tovrel::migration {

namespace {

// Checks run in order: the warehouse exists, the quantity is positive, and the batch number is
// unused in the organisation. Invalid data gives a refusal, while an existing batch gives a clash.
Result<Verdict> check(db::Sql& sql, const Scope& s, const nlohmann::json& d) {
  auto warehouse = sql.query_one("SELECT 1 FROM warehouses WHERE org_id = ? AND warehouse_code = ?", s.org_id, text_of(d, "warehouseCode"));
  if (!warehouse) return warehouse.error();
  if (!*warehouse) return refuse(tr("仓库不存在：", "No such warehouse: ") + text_of(d, "warehouseCode"));
  // std::stoll throws on text without a leading number. Zero and negative quantities are refused.
  if (std::stoll(text_of(d, "quantity")) <= 0) return refuse(tr("数量须大于 0", "The quantity must be above 0"));
  auto found = sql.query_one("SELECT 1 FROM stock_batches WHERE org_id = ? AND batch_no = ?", s.org_id, text_of(d, "batchNo"));
  if (!found) return found.error();
  if (*found) return clash(tr("已有相同批次号的批次（不是从此来源导入的）", "A batch with this number exists and did not come from this source"));
  return accept();
}

Result<std::vector<std::int64_t>> insert(db::Sql& sql, const Scope& s, const std::vector<nlohmann::json>& rows, std::int64_t now) {
  // Runs once per insert call, before any row is written. If it fails, no batch is inserted.
  if (auto ok = stock::touch_cost_book(sql, s.org_id); !ok) return ok.error();
  return insert_each(rows, [&](const nlohmann::json& d) -> Result<std::int64_t> {
    // A missing unit cost binds as cents_of gives it, while a missing other cost is stored as 0.
    // The paid column is 1 only when unpaid is blank; any text in unpaid, even "0" or "否", stores
    // 0.
    auto made = sql.query_one(
        "INSERT INTO stock_batches (org_id, batch_no, sku, warehouse_code, quantity, unit_cost_cents, other_cost_cents, expiry_day,"
        " inbound_day, purchase_order_no, paid, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
        s.org_id, text_of(d, "batchNo"), text_of(d, "sku"), text_of(d, "warehouseCode"), std::stoll(text_of(d, "quantity")),
        cents_of(d, "unitCost"), cents_of(d, "otherCost").value_or(0), text_of(d, "expiryDate"), text_of(d, "inboundDate"),
        text_of(d, "purchaseOrderNo"), text_of(d, "unpaid").empty() ? 1 : 0, now);
    if (!made) return made.error();
    return (*made)->integer(0);
  });
}

// Visits batches ordered by inbound day, then id, with "B" plus the id as source id. The paid flag
// is turned back into the unpaid cell, so paid 0 gives "1" and paid 1 gives an empty cell, which
// re-imports to the same value.
Result<void> each_current(db::Sql& sql, std::int64_t org_id, const CellVisitor& visit) {
  return sql.each_row(
      [&](const db::Row& r) {
        return visit({"B" + std::to_string(r.integer(0)), r.text(1), r.text(2), r.text(3), std::to_string(r.integer(4)),
                      r.is_null(5) ? std::string() : Money{r.integer(5)}.to_string(), Money{r.integer(6)}.to_string(), r.text(7), r.text(8),
                      r.text(9), r.integer(10) ? std::string() : std::string("1")});
      },
      "SELECT id, batch_no, sku, warehouse_code, quantity, unit_cost_cents, other_cost_cents, expiry_day, inbound_day, purchase_order_no,"
      " paid FROM stock_batches WHERE org_id = ? ORDER BY inbound_day, id",
      org_id);
}

}  // namespace

// The batch number is the natural key. The source id field has a single Chinese header alias, and
// no check_rows is set.
Dataset stock_batches_dataset() {
  DatasetDef def{"stock_batches", "采购批次", "Purchase batches", "采购入库批次：批次号、SKU、仓库、数量、单位成本、其它成本、有效期、入库日期",
                 "Purchase receipts: batch no., SKU, warehouse, quantity, unit cost, other cost, expiry, inbound date",
                 {source_id_field({"批次ID"}),
                  field("batchNo", "批次号", "Batch no.", true, FieldKind::text, {"批次", "batch", "batch no"}),
                  field("sku", "SKU", "SKU", true, FieldKind::text, {"本地 SKU", "local sku"}),
                  field("warehouseCode", "仓库编码", "Warehouse code", true, FieldKind::text, {"仓库", "warehouse"}),
                  field("quantity", "数量", "Quantity", true, FieldKind::integer, {"入库数量", "qty"}),
                  field("unitCost", "单位成本", "Unit cost", false, FieldKind::money, {"采购单价", "unit price", "cost"}),
                  field("otherCost", "其它成本", "Other cost", false, FieldKind::money, {"其它费用", "other fee"}),
                  field("expiryDate", "有效期", "Expiry", false, FieldKind::day, {"expiry date"}),
                  field("inboundDate", "入库日期", "Inbound date", true, FieldKind::day, {"入库时间", "inbound time", "received"}),
                  field("purchaseOrderNo", "采购单号", "Purchase order no.", false, FieldKind::text, {"采购单", "po"}),
                  field("unpaid", "未付款", "Unpaid", false, FieldKind::text, {"待付款"})}};
  def.natural_key = [](const nlohmann::json& d) { return text_of(d, "batchNo"); };
  return {std::move(def), {.check = check, .insert = insert, .each_current = each_current}};
}

}  // namespace tovrel::migration

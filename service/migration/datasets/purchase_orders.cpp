// Purchase orders of the former system that name the 1688 order they were bought through, with
// their payments: one payment per row, rows with one purchase number forming one order. A row
// without an amount paid carries the order alone. The 1688 reconciliation matches bills against them,
// and the units an order received come into stock as its batch.
#include <set>

#include "migration/datasets/datasets.h"
#include "migration/datasets/dataset_support.h"
#include "recon/recon_repository.h"

namespace tovrel::migration {

namespace {

// 已付款/未付款 as the former system writes it, or 1/0, yes/no.
std::optional<bool> paid_flag(const std::string& text) {
  // Matching is exact, which is why both capitalisations of the English words are listed. "PAID"
  // or text with surrounding spaces matches neither set.
  static const std::set<std::string> yes = {"已付款", "已付", "1", "是", "paid", "yes", "Paid", "Yes"};
  static const std::set<std::string> no = {"未付款", "未付", "0", "否", "unpaid", "no", "Unpaid", "No"};
  if (yes.contains(text)) return true;
  if (no.contains(text)) return false;
  // Anything else, including empty text, gives no value, and check_rows reports that as an error.
  return std::nullopt;
}

// Only rows that carry a payStatus key are checked. The check uses paid_flag, so any text
// paid_flag does not recognise gets the error.
void check_rows(std::vector<PreviewRow>& rows) {
  for (auto& row : rows)
    if (row.data.contains("payStatus") && !paid_flag(text_of(row.data, "payStatus")))
      row.errors.push_back(tr("付款状态须是 已付款 或 未付款", "The pay status must be 已付款 (paid) or 未付款 (unpaid)"));
}

// Every row is accepted without a lookup. Unlike the other datasets, no existing-record clash is
// looked for here.
Result<Verdict> check(db::Sql&, const Scope&, const nlohmann::json&) { return accept(); }

// Each row is handed whole to save_purchase_order, and the id it returns is what the row reports.
// The optional payment is then attached to that id in the same step.
Result<std::vector<std::int64_t>> insert(db::Sql& sql, const Scope& s, const std::vector<nlohmann::json>& rows, std::int64_t now) {
  return insert_each(rows, [&](const nlohmann::json& d) -> Result<std::int64_t> {
    recon::NewPurchaseOrder o;
    o.purchase_no = text_of(d, "purchaseNo");
    o.alibaba_order_id = text_of(d, "alibabaOrderId");
    o.warehouse = text_of(d, "warehouse");
    o.product_name = text_of(d, "productName");
    o.sku = text_of(d, "sku");
    o.image = text_of(d, "image");
    o.supplier = text_of(d, "supplier");
    o.payment_method = text_of(d, "paymentMethod");
    // std::stoll throws on text that does not start with a number and reads only the leading
    // digits. For example, "12 pcs" gives 12.
    if (auto q = optional_text_of(d, "quantity")) o.quantity = std::stoll(*q);
    if (auto r = optional_text_of(d, "received")) o.received = std::stoll(*r);
    o.received_day = optional_text_of(d, "receivedDate");
    // Relies on orderAmount, a required field, being present, since the value is dereferenced
    // directly.
    o.order_cents = *cents_of(d, "orderAmount");
    // A pay status paid_flag does not recognise, or a missing one, is stored as unpaid.
    o.paid = paid_flag(text_of(d, "payStatus")).value_or(false);
    auto id = recon::save_purchase_order(sql, s.org_id, o, now);
    if (!id) return id.error();
    // A payment is added only when the row has a pay amount. A row without one carries the order
    // alone. Negative amounts pass through as refunds.
    if (auto amount = cents_of(d, "payAmount")) {
      recon::NewPayment p{text_of(d, "feeType"), optional_text_of(d, "payDate"), *amount, text_of(d, "operator"), text_of(d, "remark")};
      if (auto made = recon::add_payment(sql, s.org_id, *id, p); !made) return made.error();
    }
    // The order id is returned, not the payment id, so several rows of one order can report the
    // same id.
    return *id;
  });
}

// The LEFT JOIN gives one output row per payment, or one row with a NULL payment id for an order
// with no payments. The source id joins both ids. Order 7 with payments 3 and 9 gives "PO7-3" and
// "PO7-9"; order 7 with no payments gives "PO7".
Result<void> each_current(db::Sql& sql, std::int64_t org_id, const CellVisitor& visit) {
  return sql.each_row(
      [&](const db::Row& r) {
        // Column 13 is p.id, which is NULL only when the join found no payment.
        const bool has_payment = !r.is_null(13);
        // Cells follow the dataset's field order. Column 19, the stock batch's inbound day, goes
        // after the received quantity in the receivedDate position. The paid flag is written back
        // as 已付款 or 未付款, both of which paid_flag accepts.
        return visit({"PO" + std::to_string(r.integer(0)) + (has_payment ? "-" + std::to_string(r.integer(13)) : std::string()),
                      r.text(1), r.text(2), r.text(3), r.text(4), r.text(5), r.text(6), r.text(7), r.text(8),
                      std::to_string(r.integer(9)), r.is_null(10) ? "" : std::to_string(r.integer(10)), r.text(19),
                      Money{r.integer(11)}.to_string(), r.integer(12) ? "已付款" : "未付款", r.text(14), r.text(15),
                      has_payment ? Money{r.integer(16)}.to_string() : "", r.text(17), r.text(18)});
      },
      "SELECT o.id, o.purchase_no, o.alibaba_order_id, o.supplier_name, o.warehouse_name, o.product_name, o.sku, o.image,"
      " o.payment_method, o.quantity, o.received, o.order_cents, o.paid, p.id, COALESCE(p.fee_type, ''), COALESCE(p.paid_on, ''),"
      " p.amount_cents, COALESCE(p.operator_name, ''), COALESCE(p.remark, ''),"
      " COALESCE((SELECT b.inbound_day FROM stock_batches b WHERE b.org_id = o.org_id AND b.purchase_order_id = o.id), '')"
      " FROM recon_purchase_orders o LEFT JOIN recon_purchase_payments p ON p.purchase_order_id = o.id AND p.org_id = o.org_id"
      " WHERE o.org_id = ? ORDER BY o.purchase_no, p.id",
      org_id);
}

}  // namespace

// No natural key and no remove hook are registered for this dataset. Only check_rows, check,
// insert and each_current are set.
Dataset purchase_orders_dataset() {
  DatasetDef def{"purchase_orders", "采购单与付款", "Purchase orders and payments",
                 "带 1688 订单号的采购单及其付款，每行一笔付款（负数为退款），同一采购单号的行属于同一张采购单",
                 "Purchase orders carrying their 1688 order number, with one payment per row (negative for a refund); rows "
                 "with one purchase number form one order",
                 {source_id_field({"付款ID", "payment id"}),
                  field("purchaseNo", "采购单号", "Purchase order number", true, FieldKind::text, {"采购单", "purchase no"}),
                  field("alibabaOrderId", "1688 订单号", "1688 order number", true, FieldKind::text, {"1688订单号", "1688 order id"}),
                  field("supplier", "供应商", "Supplier", false, FieldKind::text, {"供应商名称", "supplier name"}),
                  field("warehouse", "仓库", "Warehouse", false, FieldKind::text, {"仓库名称", "warehouse name"}),
                  field("productName", "品名", "Product name", false, FieldKind::text, {"商品名称", "product name"}),
                  field("sku", "SKU", "SKU", false),
                  field("image", "图片", "Picture", false, FieldKind::text, {"图片地址", "image"}),
                  field("paymentMethod", "付款方式", "Payment method", false, FieldKind::text, {"支付方式", "payment method"}),
                  field("quantity", "采购数量", "Purchase quantity", true, FieldKind::integer, {"数量", "quantity"}),
                  field("received", "入库数量", "Warehoused quantity", false, FieldKind::integer, {"入库", "received"}),
                  field("receivedDate", "入库日期", "Warehoused on", false, FieldKind::day, {"入库时间", "received date"}),
                  field("orderAmount", "采购金额", "Purchase amount", true, FieldKind::money, {"采购总额", "order amount"}),
                  field("payStatus", "付款状态", "Pay status", true, FieldKind::text, {"状态", "pay status"}),
                  field("feeType", "费用类型", "Fee type", false, FieldKind::text, {"fee type"}),
                  field("payDate", "付款日期", "Pay date", false, FieldKind::day, {"付款日", "pay date"}),
                  field("payAmount", "付款金额", "Paid amount", false, FieldKind::money, {"付款", "pay amount"}),
                  field("operator", "操作人", "Operator", false, FieldKind::text, {"operator"}),
                  field("remark", "备注", "Remark", false, FieldKind::text, {"remark"})}};
  def.check_rows = check_rows;
  return {std::move(def), {.check = check, .insert = insert, .each_current = each_current}};
}

}  // namespace tovrel::migration

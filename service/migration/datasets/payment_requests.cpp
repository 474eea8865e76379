// Payment requests still open in the former system, one request with one line per row. They
// arrive pending review, so they pass through the same review and payment as a request raised here.
#include "funds/payments/payment_repository.h"
#include "funds/accounts/fund_setup.h"
#include "clock.h"
#include "migration/datasets/datasets.h"
#include "migration/datasets/dataset_support.h"

namespace tovrel::migration {

namespace {

// Only a parsed amount of zero or below is flagged. Unreadable amounts are left to other checks.
void check_rows(std::vector<PreviewRow>& rows) {
  for (auto& row : rows)
    if (auto amount = money_of(row.data, "amount"); amount && amount->cents <= 0)
      row.errors.push_back(tr("申请金额须大于 0", "The requested amount must be above 0"));
}

// Both ids are optional. Either stays empty when its column is absent from the row.
struct References {
  std::optional<std::int64_t> method_id, fee_item_id;
  std::string problem;
};

// A reference is looked up only when the row carries its key. The payment method is checked before
// the fee item, and the first failure ends the lookup.
Result<References> references_of(db::Sql& sql, std::int64_t org_id, const nlohmann::json& d) {
  References out;
  if (d.contains("paymentMethod")) {
    auto method = sql.query_one("SELECT id FROM fund_payment_methods WHERE org_id = ? AND method_name = ?", org_id,
                                text_of(d, "paymentMethod"));
    if (!method) return method.error();
    if (!*method) {
      out.problem = tr("付款方式不存在：" + text_of(d, "paymentMethod"), "No such payment method: " + text_of(d, "paymentMethod"));
      return out;
    }
    out.method_id = (*method)->integer(0);
  }
  if (d.contains("feeItem")) {
    // As with fund postings, a hidden fee item is treated as missing.
    auto item = sql.query_one("SELECT id FROM fund_fee_items WHERE org_id = ? AND item_name = ? AND hidden = 0", org_id,
                              text_of(d, "feeItem"));
    if (!item) return item.error();
    if (!*item) {
      out.problem = tr("收支项目不存在：" + text_of(d, "feeItem"), "No such income/expense item: " + text_of(d, "feeItem"));
      return out;
    }
    out.fee_item_id = (*item)->integer(0);
  }
  return out;
}

// A reference problem refuses the row. Otherwise an existing request with the same number reports
// a clash, since the request number is the natural key.
Result<Verdict> check(db::Sql& sql, const Scope& s, const nlohmann::json& d) {
  auto refs = references_of(sql, s.org_id, d);
  if (!refs) return refs.error();
  if (!refs->problem.empty()) return refuse(refs->problem);
  auto found = sql.query_one("SELECT id FROM payment_requests WHERE org_id = ? AND request_no = ?", s.org_id, text_of(d, "requestNo"));
  if (!found) return found.error();
  if (*found) return clash(tr("已有相同申请单号的付款申请（不是从此来源导入的）", "A payment request with this number exists and did not come from this source"));
  return accept();
}

Result<std::vector<std::int64_t>> insert(db::Sql& sql, const Scope& s, const std::vector<nlohmann::json>& rows,
                                         std::int64_t now) {
  funds::PaymentRepository payments(sql);
  return insert_each(rows, [&](const nlohmann::json& d) -> Result<std::int64_t> {
    // References are resolved again because names may have changed since the check. A failure now
    // yields data_changed.
    auto refs = references_of(sql, s.org_id, d);
    if (!refs) return refs.error();
    if (!refs->problem.empty()) return data_changed();
    // Each row becomes one request carrying exactly one line.
    funds::NewRequest r;
    r.number = text_of(d, "requestNo");
    r.purchase_no = text_of(d, "purchaseNo");
    r.supplier_name = text_of(d, "supplier");
    r.product_name = text_of(d, "productName");
    r.sku = text_of(d, "sku");
    r.remark = text_of(d, "remark");
    r.method_id = refs->method_id;
    r.expected_pay_date = optional_text_of(d, "expectedPayDate");
    // The line reuses r.sku, so it must come after r.sku is assigned above; moved earlier, the
    // line would get an empty SKU.
    r.lines.push_back({refs->fee_item_id, r.sku, *money_of(d, "amount")});
    r.created_by = s.user_id;
    // Without a requested-at time, the request is stamped with the import time.
    r.created_at = ms_of(d, "createdAt").value_or(now);
    return payments.add(s.org_id, r);
  });
}

// Cells follow the field order with an R-prefixed id. The amount comes from the request total, and
// the fee item cell is always empty.
Result<void> each_current(db::Sql& sql, std::int64_t org_id, const CellVisitor& visit) {
  return sql.each_row(
      [&](const db::Row& r) {
        return visit({"R" + std::to_string(r.integer(0)), r.text(1), r.text(2), Money{r.integer(3)}.to_string(), r.text(4),
                      r.text(5), "", r.text(6), r.text(7), r.text(8), format_utc_iso(r.integer(9)), r.text(10)});
      },
      "SELECT r.id, r.request_no, COALESCE(s.supplier_name, ''), r.total_cents, r.purchase_no, COALESCE(m.method_name, ''),"
      " r.sku, r.product_name, COALESCE(r.expected_pay_date, ''), r.created_at, r.remark FROM payment_requests r"
      " LEFT JOIN payment_suppliers s ON s.id = r.supplier_id AND s.org_id = r.org_id"
      " LEFT JOIN fund_payment_methods m ON m.id = r.payment_method_id AND m.org_id = r.org_id"
      " WHERE r.org_id = ? ORDER BY r.created_at, r.id",
      org_id);
}

// Only requests still waiting for review go: one reviewed is in someone's hands, one paid has moved
// money. The status is checked again by the delete itself, so a review that lands meanwhile wins.
Result<void> remove(db::Sql& sql, const Scope& s, const std::vector<std::int64_t>& ids) {
  // Works one chunk of ids at a time. If any request in the chunk is no longer pending, that chunk
  // is stopped and the blocking request numbers are listed.
  return each_id_chunk(ids, [&](const std::string& list, std::vector<db::Value> values) -> Result<void> {
    // The org id goes first to match the first placeholder, followed by the chunk's ids for the IN
    // list.
    std::vector<db::Value> params{db::to_value(s.org_id)};
    params.insert(params.end(), values.begin(), values.end());
    auto moved = sql.query_values(
        "SELECT request_no FROM payment_requests WHERE org_id = ? AND id IN " + list + " AND audit_status <> 0 ORDER BY request_no",
        params);
    if (!moved) return moved.error();
    if (!moved->empty())
      return conflict(tr("这些付款申请已审核、付款或关闭，不能撤销：" + few_names(*moved),
                         "These payment requests were reviewed, paid or closed, so the import cannot be undone: " +
                             few_names(*moved)));
    // Lines are deleted before their requests, and only for requests that are still pending at
    // that moment.
    auto lines = sql.execute_values(
        "DELETE FROM payment_request_lines WHERE org_id = ? AND request_id IN " + list +
            " AND request_id IN (SELECT id FROM payment_requests WHERE org_id = payment_request_lines.org_id AND audit_status = 0)",
        params);
    if (!lines) return lines.error();
    auto gone = sql.execute_values("DELETE FROM payment_requests WHERE org_id = ? AND id IN " + list + " AND audit_status = 0", params);
    if (!gone) return gone.error();
    // A count short of the chunk means a request went missing or was reviewed after the query
    // above. For example, with 3 ids and one reviewed in between, 2 are deleted and the result is
    // data_changed.
    if (static_cast<std::size_t>(*gone) != values.size()) return data_changed();
    return {};
  });
}

}  // namespace

Dataset payment_requests_dataset() {
  DatasetDef def{"payment_requests", "付款申请", "Payment requests",
                 "未完成的付款申请，每行一张申请单一条明细；导入后为待审核，供应商不存在时新建",
                 "Open payment requests, one request with one line per row; imported as pending review, new suppliers are added",
                 {source_id_field({"申请ID", "request id"}),
                  field("requestNo", "申请单号", "Request number", true, FieldKind::text, {"单号", "付款单号", "request no"}),
                  field("supplier", "供应商", "Supplier", true, FieldKind::text, {"供应商名称", "supplier name"}),
                  field("amount", "申请金额", "Amount", true, FieldKind::money, {"金额", "amount"}),
                  field("purchaseNo", "采购单号", "Purchase order number", false, FieldKind::text, {"采购单", "purchase no", "po"}),
                  field("paymentMethod", "付款方式", "Payment method", false, FieldKind::text, {"支付方式", "payment method"}),
                  field("feeItem", "收支项目", "Income/expense item", false, FieldKind::text, {"费用类型", "fee item"}),
                  field("sku", "SKU", "SKU", false),
                  field("productName", "品名", "Product name", false, FieldKind::text, {"商品名称", "product name"}),
                  field("expectedPayDate", "期望付款日", "Expected pay date", false, FieldKind::day, {"期望付款日期", "expected pay date"}),
                  field("createdAt", "申请时间", "Requested at", false, FieldKind::time, {"创建时间", "created at"}),
                  field("remark", "备注", "Remark", false, FieldKind::text, {"remark"})}};
  def.check_rows = check_rows;
  def.natural_key = [](const nlohmann::json& d) { return text_of(d, "requestNo"); };
  // Runs the once-only fund setup for the org before rows are handled.
  auto prepare = [](db::Db& db, std::int64_t org_id) { return funds::ensure_fund_setup_once(db, org_id, now_ms()); };
  // This is the only one of these datasets in the document that supplies remove, so imported
  // requests can be withdrawn while they are still pending.
  return {std::move(def), {.prepare = prepare, .check = check, .insert = insert, .each_current = each_current, .remove = remove}};
}

}  // namespace tovrel::migration

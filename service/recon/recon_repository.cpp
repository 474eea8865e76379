/*
 * Stores imported 1688 bills and their lines, reads them back for paged lists, and gathers our own
 * purchase-order and payment totals for the abnormal-order check. A bill is keyed by org, account
 * and post date: replace_bill deletes any earlier one and inserts the header and then its lines in
 * chunks, all inside the caller's transaction. The line lists all build their filter from
 * line_query, and the payment lists from payment_query with kPaymentFrom, so a count, its page and
 * its sum always match the same rows. Every query is scoped by org_id, and saving a purchase order
 * also records its stock receipt.
 */
#include "recon/recon_repository.h"

#include "db/sql_text.h"
#include "stock/purchase_receipts.h"

namespace tovrel::recon {

namespace {

// The column order here must match the indexes line_of reads, 0 to 12.
constexpr const char* kLineColumns =
    "l.id, l.order_id, l.name, l.pay_type, l.method, l.return_type, l.return_to, l.number, l.time_ms, l.amount_cents, "
    "l.confirm_cents, l.confirm_ms, l.return_cents";

// Time and all four amounts may be NULL, so they are read as optionals; the text columns are read
// as they are.
StoredLine line_of(const db::Row& r) {
  return {r.integer(0),          r.text(1),           r.text(2),           r.text(3),           r.text(4),
          r.text(5),             r.text(6),           r.text(7),           r.optional_integer(8), r.optional_integer(9),
          r.optional_integer(10), r.optional_integer(11), r.optional_integer(12)};
}

std::optional<std::int64_t> cents(const std::optional<Money>& m) {
  return m ? std::optional<std::int64_t>(m->cents) : std::nullopt;
}

// The purchase orders a payment list looks at, joined to their payments.
constexpr const char* kPaymentFrom =
    " FROM recon_purchase_orders o LEFT JOIN recon_purchase_payments p ON p.purchase_order_id = o.id AND p.org_id = o.org_id";

}  // namespace

// Upserts on (org_id, purchase_no): saving the same purchase number again overwrites its fields
// but keeps its id and created_at, and RETURNING gives the id in both cases. It then records the
// receipt on received_day and passes on that call's error.
Result<std::int64_t> save_purchase_order(db::Sql& sql, std::int64_t org_id, const NewPurchaseOrder& o, std::int64_t now_ms) {
  auto row = sql.query_one(
      "INSERT INTO recon_purchase_orders (org_id, purchase_no, alibaba_order_id, warehouse_name, product_name, sku, image,"
      " supplier_name, payment_method, quantity, received, order_cents, paid, created_at)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
      " ON CONFLICT (org_id, purchase_no) DO UPDATE SET alibaba_order_id = excluded.alibaba_order_id,"
      " warehouse_name = excluded.warehouse_name, product_name = excluded.product_name, sku = excluded.sku,"
      " image = excluded.image, supplier_name = excluded.supplier_name, payment_method = excluded.payment_method,"
      " quantity = excluded.quantity, received = excluded.received, order_cents = excluded.order_cents, paid = excluded.paid"
      " RETURNING id",
      org_id, o.purchase_no, o.alibaba_order_id, o.warehouse, o.product_name, o.sku, o.image, o.supplier, o.payment_method,
      o.quantity, o.received, o.order_cents, o.paid ? 1 : 0, now_ms);
  if (!row) return row.error();
  const std::int64_t id = (*row)->integer(0);
  if (auto received = stock::receive_purchase_order(sql, org_id, id, o.received_day, now_ms); !received) return received.error();
  return id;
}

// A plain insert, so the same payment saved twice counts twice. A negative amount is a refund;
// own_sides and the payment totals both rely on that sign.
Result<std::int64_t> add_payment(db::Sql& sql, std::int64_t org_id, std::int64_t purchase_order_id, const NewPayment& p) {
  auto row = sql.query_one(
      "INSERT INTO recon_purchase_payments (org_id, purchase_order_id, fee_type, paid_on, amount_cents, operator_name, remark)"
      " VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING id",
      org_id, purchase_order_id, p.fee_type, p.paid_on, p.amount_cents, p.operator_name, p.remark);
  if (!row) return row.error();
  return (*row)->integer(0);
}

// Any earlier bill with the same account and post date is deleted together with its lines, and the
// new import gets a new id. Because the delete and the inserts share the caller's transaction, a
// failed insert rolls back the delete too.
Result<std::int64_t> ReconRepository::replace_bill(std::int64_t org_id, std::int64_t user_id, const Bill& bill,
                                                   const std::string& file_name, std::int64_t now_ms) {
  const auto& h = bill.header;
  auto old = sql_.query_one("SELECT id FROM alibaba_bills WHERE org_id = ? AND account = ? AND post_date = ?", org_id, h.account,
                            h.post_date);
  if (!old) return old.error();
  if (*old) {
    if (auto gone = delete_bill(org_id, (*old)->integer(0)); !gone) return gone.error();
  }
  // An empty pay_date is stored as NULL; bills() turns it back into an empty string with COALESCE.
  auto made = sql_.query_one(
      "INSERT INTO alibaba_bills (org_id, post_date, account, amount_cents, quantity, pay_date, load_ms, file_name, imported_by,"
      " imported_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
      org_id, h.post_date, h.account, h.amount.cents, h.quantity,
      h.pay_date.empty() ? std::optional<std::string>() : std::optional<std::string>(h.pay_date), h.load_ms, file_name, user_id,
      now_ms);
  if (!made) return made.error();
  const std::int64_t bill_id = (*made)->integer(0);
  // kWidth must equal the 16 columns named in the insert and the 16 values pushed for each line.
  // Lines go 50 to a statement, 800 parameters at most: 120 lines become chunks of 50, 50 and 20.
  constexpr std::size_t kWidth = 16, kChunk = 50;
  for (std::size_t start = 0; start < bill.lines.size(); start += kChunk) {
    const std::size_t n = std::min(kChunk, bill.lines.size() - start);
    std::string sql =
        "INSERT INTO alibaba_bill_lines (org_id, bill_id, kind, line_no, order_id, name, time_ms, amount_cents, confirm_cents,"
        " confirm_ms, pay_type, method, return_type, return_cents, return_to, number) VALUES ";
    std::vector<db::Value> params;
    for (std::size_t k = 0; k < n; ++k) {
      // line_no is the line's place in the whole bill (start + k), so lists ordered by line_no
      // show lines as the file had them.
      const auto& l = bill.lines[start + k];
      sql += k ? ", (" : "(";
      for (std::size_t c = 0; c < kWidth; ++c) sql += c ? ", ?" : "?";
      sql += ")";
      for (db::Value v : {db::to_value(org_id), db::to_value(bill_id), db::to_value(std::string(kind_key(l.kind))),
                          db::to_value(static_cast<std::int64_t>(start + k)), db::to_value(l.order_id), db::to_value(l.name),
                          db::to_value(l.time_ms), db::to_value(cents(l.amount)), db::to_value(cents(l.confirm_amount)),
                          db::to_value(l.confirm_ms), db::to_value(l.pay_type), db::to_value(l.method), db::to_value(l.return_type),
                          db::to_value(cents(l.return_amount)), db::to_value(l.return_to), db::to_value(l.number)})
        params.push_back(std::move(v));
    }
    if (auto done = sql_.execute_values(sql, std::move(params)); !done) return done.error();
  }
  return bill_id;
}

// A NULL bound makes its CAST(? AS TEXT) IS NULL test true, which switches that side off; each
// bound is passed twice because its placeholder appears twice. Dates compare as text, which orders
// YYYY-MM-DD correctly. Newest bills come first, with id breaking ties.
Result<std::vector<BillRow>> ReconRepository::bills(std::int64_t org_id, const std::optional<std::string>& from,
                                                    const std::optional<std::string>& to) {
  auto rows = sql_.query(
      "SELECT id, post_date, account, COALESCE(pay_date, ''), amount_cents, quantity, load_ms FROM alibaba_bills"
      " WHERE org_id = ? AND (CAST(? AS TEXT) IS NULL OR post_date >= ?) AND (CAST(? AS TEXT) IS NULL OR post_date <= ?)"
      " ORDER BY post_date DESC, id DESC",
      org_id, from, from, to, to);
  if (!rows) return rows.error();
  std::vector<BillRow> out;
  for (const auto& r : *rows)
    out.push_back({r.integer(0), r.text(1), r.text(2), r.text(3), r.integer(4), r.integer(5), r.optional_integer(6)});
  return out;
}

Result<bool> ReconRepository::bill_exists(std::int64_t org_id, std::int64_t bill_id) {
  auto row = sql_.query_one("SELECT id FROM alibaba_bills WHERE org_id = ? AND id = ?", org_id, bill_id);
  if (!row) return row.error();
  return row->has_value();
}

// Lines are deleted first and then the header. The result is true only if a header of this org was
// deleted, so a missing id gives false and deletes nothing.
Result<bool> ReconRepository::delete_bill(std::int64_t org_id, std::int64_t bill_id) {
  if (auto lines = sql_.execute("DELETE FROM alibaba_bill_lines WHERE org_id = ? AND bill_id = ?", org_id, bill_id); !lines)
    return lines.error();
  auto gone = sql_.execute("DELETE FROM alibaba_bills WHERE org_id = ? AND id = ?", org_id, bill_id);
  if (!gone) return gone.error();
  return *gone > 0;
}

// Search matches inside order_id for order and returnorder lines and inside number for returnpay
// lines; pay lines ignore it.
db::ListQuery ReconRepository::line_query(std::int64_t org_id, std::int64_t bill_id, LineKind kind,
                                          const std::optional<std::string>& search) const {
  db::ListQuery q("l.org_id", org_id);
  q.where("l.bill_id = ?", {bill_id});
  q.where("l.kind = ?", {std::string(kind_key(kind))});
  if (kind == LineKind::order || kind == LineKind::returnorder) q.where_contains("l.order_id", search);
  else if (kind == LineKind::returnpay) q.where_contains("l.number", search);
  return q;
}

// Returns the full list unpaged, in the same order as page_lines, so the abnormal-only paging in
// the handler follows the order the plain list shows.
Result<std::vector<StoredLine>> ReconRepository::lines(std::int64_t org_id, std::int64_t bill_id, LineKind kind,
                                                       const std::optional<std::string>& search) {
  auto q = line_query(org_id, bill_id, kind, search);
  auto rows = sql_.query_values(std::string("SELECT ") + kLineColumns + " FROM alibaba_bill_lines l " + q.sql() + " ORDER BY l.line_no, l.id",
                                q.params());
  if (!rows) return rows.error();
  std::vector<StoredLine> out;
  for (const auto& r : *rows) out.push_back(line_of(r));
  return out;
}

Result<std::int64_t> ReconRepository::count_lines(std::int64_t org_id, std::int64_t bill_id, LineKind kind,
                                                  const std::optional<std::string>& search) {
  return line_query(org_id, bill_id, kind, search).count(sql_, "FROM alibaba_bill_lines l");
}

Result<std::vector<StoredLine>> ReconRepository::page_lines(std::int64_t org_id, std::int64_t bill_id, LineKind kind,
                                                            const std::optional<std::string>& search, const db::Paging& paging) {
  auto rows = line_query(org_id, bill_id, kind, search)
                  .page(sql_, std::string("SELECT ") + kLineColumns + " FROM alibaba_bill_lines l", "l.line_no, l.id", paging);
  if (!rows) return rows.error();
  std::vector<StoredLine> out;
  for (const auto& r : *rows) out.push_back(line_of(r));
  return out;
}

// One entry per bill order id that has purchase orders of ours: how many there are, how many are
// unpaid, positive payments as paid and negative ones as a positive refund. Payments are summed
// per purchase order in the subquery, so each purchase order joins at most one row and COUNT(*)
// counts purchase orders, not payments. For example, two purchase orders with payments 5000 and
// -1000 give {2, unpaid, 5000, 1000}. An order with none of our purchase orders is missing from
// the map.
Result<std::map<std::string, OwnSide>> ReconRepository::own_sides(std::int64_t org_id, std::int64_t bill_id) {
  auto rows = sql_.query(
      "SELECT o.alibaba_order_id, COUNT(*), SUM(CASE WHEN o.paid = 0 THEN 1 ELSE 0 END),"
      " CAST(SUM(COALESCE(t.paid_cents, 0)) AS BIGINT), CAST(SUM(COALESCE(t.refund_cents, 0)) AS BIGINT)"
      " FROM recon_purchase_orders o LEFT JOIN ("
      "   SELECT purchase_order_id, CAST(SUM(CASE WHEN amount_cents > 0 THEN amount_cents ELSE 0 END) AS BIGINT) AS paid_cents,"
      "   CAST(SUM(CASE WHEN amount_cents < 0 THEN -amount_cents ELSE 0 END) AS BIGINT) AS refund_cents"
      "   FROM recon_purchase_payments WHERE org_id = ? GROUP BY purchase_order_id) t ON t.purchase_order_id = o.id"
      " WHERE o.org_id = ? AND o.alibaba_order_id IN"
      "   (SELECT order_id FROM alibaba_bill_lines WHERE org_id = ? AND bill_id = ? AND kind = 'order')"
      " GROUP BY o.alibaba_order_id",
      org_id, org_id, org_id, bill_id);
  if (!rows) return rows.error();
  std::map<std::string, OwnSide> out;
  for (const auto& r : *rows) out[r.text(0)] = {r.integer(1), r.integer(2), r.integer(3), r.integer(4)};
  return out;
}

// An order id filter is an exact match and stands in for the bill restriction; without one, only
// purchase orders whose 1688 order is on the bill are listed. The SKU filter matches anywhere
// inside the sku.
db::ListQuery ReconRepository::payment_query(std::int64_t org_id, std::int64_t bill_id, const PaymentFilter& f) const {
  db::ListQuery q("o.org_id", org_id);
  if (f.order_id) q.where("o.alibaba_order_id = ?", {*f.order_id});
  else
    q.where("o.alibaba_order_id IN (SELECT order_id FROM alibaba_bill_lines WHERE org_id = ? AND bill_id = ? AND kind = 'order')",
            {org_id, bill_id});
  q.where_contains("o.sku", f.sku);
  return q;
}

Result<std::int64_t> ReconRepository::count_payments(std::int64_t org_id, std::int64_t bill_id, const PaymentFilter& f) {
  // Counts rows of the left join: one per payment, plus one for each purchase order that has no
  // payments, the same rows the page shows.
  return payment_query(org_id, bill_id, f).count(sql_, kPaymentFrom);
}

Result<std::int64_t> ReconRepository::payment_total(std::int64_t org_id, std::int64_t bill_id, const PaymentFilter& f) {
  auto q = payment_query(org_id, bill_id, f);
  // Orders without payments add NULL, which SUM skips, and COALESCE turns an empty sum into 0;
  // refunds are negative, so they lower the total.
  auto row = sql_.query_values(std::string("SELECT CAST(COALESCE(SUM(p.amount_cents), 0) AS BIGINT)") + kPaymentFrom + " " + q.sql(),
                               q.params());
  if (!row) return row.error();
  return row->empty() ? 0 : row->front().integer(0);
}

Result<std::vector<PaymentRow>> ReconRepository::page_payments(std::int64_t org_id, std::int64_t bill_id, const PaymentFilter& f,
                                                               const db::Paging& paging) {
  // Each row is one payment with its purchase order, or a purchase order alone with empty payment
  // fields. The total paid comes from a subquery over all of the order's payments, whatever the
  // filter. The sort ends with p.id, so the order of rows stays the same from page to page.
  auto rows = payment_query(org_id, bill_id, f)
                  .page(sql_,
                        std::string("SELECT o.purchase_no, o.warehouse_name, o.image, o.product_name, o.sku, o.supplier_name,"
                                    " o.payment_method, COALESCE(p.fee_type, ''), COALESCE(p.operator_name, ''), COALESCE(p.remark, ''),"
                                    " p.paid_on, o.paid, o.quantity, o.order_cents,"
                                    " (SELECT CAST(COALESCE(SUM(x.amount_cents), 0) AS BIGINT) FROM recon_purchase_payments x"
                                    "  WHERE x.org_id = o.org_id AND x.purchase_order_id = o.id),"
                                    " o.received, p.amount_cents") +
                            kPaymentFrom,
                        "o.alibaba_order_id, o.purchase_no, p.paid_on, p.id", paging);
  if (!rows) return rows.error();
  std::vector<PaymentRow> out;
  for (const auto& r : *rows) {
    PaymentRow p;
    // The indexes follow the select list above; changing one means changing the other.
    p.number = r.text(0), p.warehouse = r.text(1), p.image = r.text(2), p.product_name = r.text(3), p.sku = r.text(4);
    p.supplier = r.text(5), p.payment_method = r.text(6), p.fee_type = r.text(7), p.operator_name = r.text(8), p.remark = r.text(9);
    p.paid_on = r.optional_text(10);
    p.paid = r.integer(11) != 0;
    p.quantity = r.integer(12), p.order_cents = r.integer(13), p.paid_total_cents = r.integer(14);
    p.received = r.optional_integer(15), p.amount_cents = r.optional_integer(16);
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace tovrel::recon

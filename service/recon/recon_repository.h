#pragma once
// The SQL of 1688 reconciliation: purchase orders with their payments, the imported bills and
// their records, and the figures the matching reads. Every statement is scoped to one organisation.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "db/db.h"
#include "db/list_query.h"
#include "recon/bill_file.h"
#include "recon/recon_rules.h"

namespace tovrel::recon {

struct NewPurchaseOrder {
  std::string purchase_no, alibaba_order_id, warehouse, product_name, sku, image, supplier, payment_method;
  std::int64_t quantity = 0;
  std::optional<std::int64_t> received;
  std::optional<std::string> received_day;  // when the received units came in; none: the day they are saved
  std::int64_t order_cents = 0;
  bool paid = false;
};

struct NewPayment {
  std::string fee_type;
  std::optional<std::string> paid_on;
  std::int64_t amount_cents = 0;
  std::string operator_name, remark;
};

// Adds the purchase order, or refreshes the one with its number, keeps the stock batch its received
// units make, and returns its id.
Result<std::int64_t> save_purchase_order(db::Sql& sql, std::int64_t org_id, const NewPurchaseOrder& order, std::int64_t now_ms);
Result<std::int64_t> add_payment(db::Sql& sql, std::int64_t org_id, std::int64_t purchase_order_id, const NewPayment& payment);

struct BillRow {
  std::int64_t id = 0;
  std::string post_date, account, pay_date;
  std::int64_t amount_cents = 0, quantity = 0;
  std::optional<std::int64_t> load_ms;
};

struct StoredLine {
  std::int64_t id = 0;
  std::string order_id, name, pay_type, method, return_type, return_to, number;
  std::optional<std::int64_t> time_ms, amount_cents, confirm_cents, confirm_ms, return_cents;
};

struct PaymentRow {
  std::string number, warehouse, image, product_name, sku, supplier, payment_method, fee_type, operator_name, remark;
  std::optional<std::string> paid_on;
  bool paid = false;
  std::int64_t quantity = 0, order_cents = 0, paid_total_cents = 0;
  std::optional<std::int64_t> received, amount_cents;
};

class ReconRepository {
 public:
  explicit ReconRepository(db::Sql& sql) : sql_(sql) {}

  // The bill of the same buyer account and billing date goes, with its records, and this one takes
  // its place: the caller runs it inside one transaction.
  Result<std::int64_t> replace_bill(std::int64_t org_id, std::int64_t user_id, const Bill& bill, const std::string& file_name,
                                    std::int64_t now_ms);
  Result<std::vector<BillRow>> bills(std::int64_t org_id, const std::optional<std::string>& from, const std::optional<std::string>& to);
  Result<bool> bill_exists(std::int64_t org_id, std::int64_t bill_id);
  // Removes the bill and its records; false when there is no such bill.
  Result<bool> delete_bill(std::int64_t org_id, std::int64_t bill_id);

  // Every record of one kind of the bill, in file order, optionally those whose order number contains search.
  Result<std::vector<StoredLine>> lines(std::int64_t org_id, std::int64_t bill_id, LineKind kind, const std::optional<std::string>& search);
  Result<std::int64_t> count_lines(std::int64_t org_id, std::int64_t bill_id, LineKind kind, const std::optional<std::string>& search);
  Result<std::vector<StoredLine>> page_lines(std::int64_t org_id, std::int64_t bill_id, LineKind kind,
                                             const std::optional<std::string>& search, const db::Paging& paging);
  // The purchase-order side of every order number of the bill's order records.
  Result<std::map<std::string, OwnSide>> own_sides(std::int64_t org_id, std::int64_t bill_id);

  // Payment rows (a purchase order without payments gives one row without an amount) of the
  // purchase orders whose 1688 order number is order_id, or, without it, of all orders of the bill,
  // narrowed to SKUs containing sku.
  struct PaymentFilter {
    std::optional<std::string> order_id, sku;
  };
  Result<std::int64_t> count_payments(std::int64_t org_id, std::int64_t bill_id, const PaymentFilter& f);
  Result<std::int64_t> payment_total(std::int64_t org_id, std::int64_t bill_id, const PaymentFilter& f);
  Result<std::vector<PaymentRow>> page_payments(std::int64_t org_id, std::int64_t bill_id, const PaymentFilter& f, const db::Paging& paging);

 private:
  db::ListQuery line_query(std::int64_t org_id, std::int64_t bill_id, LineKind kind, const std::optional<std::string>& search) const;
  db::ListQuery payment_query(std::int64_t org_id, std::int64_t bill_id, const PaymentFilter& f) const;
  db::Sql& sql_;
};

}  // namespace tovrel::recon

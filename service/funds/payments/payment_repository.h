#pragma once
// Payment requests, their lines and suppliers in the database, scoped to one organisation. The
// status changes are conditional on the status read before them, so a second caller racing the
// first changes nothing and is told so.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "date.h"
#include "db/db.h"
#include "db/list_query.h"
#include "money.h"

namespace tovrel::funds {

struct RequestFilter {
  std::optional<int> status;
  std::optional<std::int64_t> method_id;
  int date_type = 0;  // 0 applied, 1 expected payment, 2 paid
  std::optional<Date> from, to;
  bool by_purchase_no = false;
  std::optional<std::string> search, remark;
};

// Where a supplier's money goes.
struct SupplierBank {
  std::string bank_name, account_name, account_no;
};

struct PaymentRequest {
  std::int64_t id = 0;
  std::string number, purchase_no, method_name, account_name, product_name, sku, image, remark, supplier_name;
  std::optional<std::int64_t> method_id, account_id, supplier_id;
  std::int64_t status = 0;
  Money total;
  std::string creator_name, auditor_name, payer_name;
  std::int64_t created_at = 0;
  std::optional<std::int64_t> audited_at, paid_at;
  std::optional<std::string> expected_pay_date;
  SupplierBank supplier_bank;
};

struct RequestLine {
  std::int64_t id = 0, request_id = 0;
  std::optional<std::int64_t> fee_item_id, posting_id, quantity;
  std::string fee_item_name, sku;
  Money amount;
  std::int64_t created_at = 0;
  std::optional<std::int64_t> posted_at;
};

struct RequestPage {
  std::vector<PaymentRequest> rows;
  std::int64_t total = 0;
};

struct NewRequestLine {
  std::optional<std::int64_t> fee_item_id;
  std::string sku;
  Money amount;
  std::optional<std::int64_t> quantity;
};
struct NewRequest {
  std::string number, purchase_no, supplier_name, product_name, sku, image, remark;
  std::optional<std::int64_t> method_id;
  std::optional<std::string> expected_pay_date;
  std::vector<NewRequestLine> lines;
  std::int64_t created_by = 0, created_at = 0;
};

// A fund account as a payment reads it: the method it belongs to, whether it is still live (not
// deleted) and the currency it keeps its money in.
struct PayingAccount {
  std::optional<std::int64_t> method_id;
  bool live = false;
  std::string currency;
};

// A live account a payment method can pay from, as the pay dialog offers it.
struct MethodAccount {
  std::int64_t id = 0;
  std::string name;
  bool is_default = false;
};

struct Supplier {
  std::int64_t id = 0;
  std::string name;
  SupplierBank bank;
};

// Who did what when: the columns a status change stamps.
enum class Stamp { audited, paid, closed };

class PaymentRepository {
 public:
  explicit PaymentRepository(db::Sql& sql) : sql_(sql) {}

  Result<RequestPage> list(std::int64_t org_id, const RequestFilter& f, const db::Paging& paging);
  // The requests of ids this organisation holds, in no particular order; others are left out. With
  // lock, the rows stay locked (in id order) until the transaction ends: what a change decides from
  // them (status, paying account) cannot be changed under it.
  Result<std::vector<PaymentRequest>> find_many(std::int64_t org_id, const std::vector<std::int64_t>& ids, bool lock = false);
  Result<std::optional<PaymentRequest>> find(std::int64_t org_id, std::int64_t id, bool lock = false);
  Result<std::vector<RequestLine>> lines(std::int64_t org_id, std::int64_t request_id);
  // Reviewed requests, oldest review first; search narrows by request number.
  Result<std::vector<PaymentRequest>> pending_payment(std::int64_t org_id, const std::optional<std::string>& search);

  // Moves a request from `from` to `to`, stamping who and when; conflict when it is no longer in `from`.
  Result<void> move(std::int64_t org_id, std::int64_t id, std::int64_t from, std::int64_t to, Stamp stamp,
                    std::int64_t user_id, std::int64_t now_ms);
  Result<void> set_method(std::int64_t org_id, std::int64_t id, std::optional<std::int64_t> method_id,
                          std::optional<std::int64_t> account_id);
  Result<void> set_remark(std::int64_t org_id, std::int64_t id, const std::string& remark);
  Result<void> set_line_posting(std::int64_t org_id, std::int64_t line_id, std::int64_t posting_id);

  Result<bool> has_method(std::int64_t org_id, std::int64_t method_id);
  // Any of the organisation's fund accounts, deleted ones too (live says which).
  Result<std::optional<PayingAccount>> paying_account(std::int64_t org_id, std::int64_t account_id);
  // The method's live accounts, its default first.
  Result<std::vector<MethodAccount>> accounts_of_method(std::int64_t org_id, std::int64_t method_id);
  // A fee item a request line may name: the organisation's and not hidden.
  Result<bool> fee_item_usable(std::int64_t org_id, std::int64_t item_id);
  Result<std::vector<Supplier>> suppliers(std::int64_t org_id);

  // The live default account of a payment method, if it has one.
  Result<std::optional<std::int64_t>> default_account_of(std::int64_t org_id, std::int64_t method_id);
  // The built-in fee item purchase payments are booked to when a line names none; made if missing.
  Result<std::int64_t> purchase_payment_item(std::int64_t org_id, std::int64_t now_ms);

  // A new request pending review; a number already taken is refused as a conflict.
  Result<std::int64_t> add(std::int64_t org_id, const NewRequest& r);
  // Replaces what a request pending review asks for (its number, creator and time stay); conflict
  // once it was reviewed.
  Result<void> replace(std::int64_t org_id, std::int64_t id, const NewRequest& r);
  // The highest "QK" + day number of that day's prefix, for the next one.
  Result<std::optional<std::string>> last_number_with(std::int64_t org_id, const std::string& prefix);

 private:
  db::Sql& sql_;
};

inline constexpr const char* kPurchasePaymentItem = "采购付款";

}  // namespace tovrel::funds

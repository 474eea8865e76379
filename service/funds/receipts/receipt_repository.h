#pragma once
// Receipts in the database, scoped to one organisation. Every change is conditional on the receipt
// still being pending, so a second caller racing the first changes nothing and is told so.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "date.h"
#include "db/db.h"
#include "db/list_query.h"
#include "money.h"

namespace tovrel::funds {

struct ReceiptFields {
  std::optional<std::int64_t> account_id;
  std::string shop_id, source = "other", currency = "CNY", settlement_id, remark;
  Money amount;
  std::optional<Date> receipt_date;
};

struct Receipt {
  std::int64_t id = 0;
  std::string number, account_name, status;
  ReceiptFields fields;
  std::optional<std::int64_t> cny_cents, rate_micros, posting_id, confirmed_at;
  std::optional<std::string> rate_day;
  std::int64_t created_at = 0;
};

struct ReceiptFilter {
  std::optional<std::string> status, source, search;
  std::optional<Date> from, to;
};

struct ReceiptPage {
  std::vector<Receipt> rows;
  std::int64_t total = 0;
};

// What confirming fixed: the yuan amount, the rate and its day, and the posting if one was made.
struct Confirmation {
  Money cny;
  std::int64_t rate_micros = 0;
  std::string rate_day;
  std::optional<std::int64_t> posting_id;
};

class ReceiptRepository {
 public:
  explicit ReceiptRepository(db::Sql& sql) : sql_(sql) {}

  Result<ReceiptPage> list(std::int64_t org_id, const ReceiptFilter& f, const db::Paging& paging);
  // With lock, the receipt stays locked until the transaction ends, so what is confirmed or
  // changed is the receipt as read, not an edit that committed in between.
  Result<std::optional<Receipt>> find(std::int64_t org_id, std::int64_t id, bool lock = false);

  // A new pending receipt numbered `number` when given (a coding rule's code), else "SK" + the day of
  // `now_ms` + a sequence of that day.
  Result<std::pair<std::int64_t, std::string>> add(std::int64_t org_id, const ReceiptFields& r, std::int64_t user_id,
                                                   std::int64_t now_ms, const std::optional<std::string>& number = std::nullopt);
  Result<void> update(std::int64_t org_id, std::int64_t id, const ReceiptFields& r, std::int64_t now_ms);
  Result<void> confirm(std::int64_t org_id, std::int64_t id, const Confirmation& c, std::int64_t user_id, std::int64_t now_ms);
  Result<void> void_receipt(std::int64_t org_id, std::int64_t id, std::int64_t user_id, std::int64_t now_ms);

  // The live account's currency, or why a receipt cannot be booked to it.
  Result<std::string> check_account(std::int64_t org_id, std::int64_t account_id);
  // Whether the organisation holds a settlement of this number.
  Result<bool> has_settlement(std::int64_t org_id, const std::string& settlement_id);
  // The journal project receipts are booked to; made (or shown again) when missing.
  Result<std::int64_t> receipt_item(std::int64_t org_id, std::int64_t now_ms);

 private:
  Result<std::pair<std::int64_t, std::string>> insert_numbered(std::int64_t org_id, const std::string& number, const ReceiptFields& r,
                                                               std::int64_t user_id, std::int64_t now_ms);
  db::Sql& sql_;
};

}  // namespace tovrel::funds

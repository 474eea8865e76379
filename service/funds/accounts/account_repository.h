#pragma once
// Fund accounts, payment methods and fee items in the database, scoped to one organisation.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/db.h"
#include "money.h"

namespace tovrel::funds {

struct FundAccount {
  std::int64_t id = 0;
  std::string name, account_no, bank_name, currency;
  std::optional<std::int64_t> method_id;
  std::string method_name;
  bool is_default = false;
  Money balance;
};

struct PaymentMethod {
  std::int64_t id = 0;
  std::string name;
  int index = 0;
};

struct FeeItem {
  std::int64_t id = 0;
  std::string name;
  bool is_system = false;
};

class AccountRepository {
 public:
  explicit AccountRepository(db::Sql& sql) : sql_(sql) {}

  // Live accounts in payment-method order, or the archived ones.
  Result<std::vector<FundAccount>> list(std::int64_t org_id, bool archived);
  // The organisation's default account: the default card of the first payment method that has one.
  Result<std::optional<std::int64_t>> default_account(std::int64_t org_id);

  Result<std::int64_t> add(std::int64_t org_id, const std::string& name, std::int64_t method_id, std::int64_t now_ms);
  Result<void> rename(std::int64_t org_id, std::int64_t id, const std::string& name);
  Result<void> set_default(std::int64_t org_id, std::int64_t id, bool is_default);
  Result<void> archive(std::int64_t org_id, std::int64_t id, std::int64_t user_id, std::int64_t now_ms);
  Result<void> restore(std::int64_t org_id, std::int64_t id);

  Result<std::vector<PaymentMethod>> methods(std::int64_t org_id);
  // Every method of the organisation, each once: the new order.
  Result<void> reorder_methods(std::int64_t org_id, const std::vector<std::pair<std::int64_t, int>>& order);

  // Visible items; built-in ones included.
  Result<std::vector<FeeItem>> fee_items(std::int64_t org_id);
  Result<std::int64_t> add_fee_item(std::int64_t org_id, const std::string& name, std::int64_t now_ms);
  Result<void> rename_fee_item(std::int64_t org_id, std::int64_t id, const std::string& name);
  // A used item is hidden (its postings keep their name), an unused one removed.
  Result<void> remove_fee_item(std::int64_t org_id, std::int64_t id);

 private:
  Result<db::Row> live_account(std::int64_t org_id, std::int64_t id);
  Result<FeeItem> user_item(std::int64_t org_id, std::int64_t id);
  db::Sql& sql_;
};

}  // namespace tovrel::funds

#pragma once
// The dashboard's reads, each scoped to one organisation and read only: the stores and names the
// scope and rankings need, the settlement day sums and fee lines of a range, the fund journal's
// days, the fund accounts' balances and the settlements deposited in a range. Amounts stay raw, in
// their own currencies; the overview converts them.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "date.h"
#include "db/db.h"
#include "money.h"
#include "settlement/settlement_rules.h"

namespace tovrel::dashboard {

struct ShopInfo {
  std::string platform_type, name;
};

// Settlement lines of one kind summed per UTC posted day, currency, store, marketplace (and seller
// SKU when asked for).
struct FeeGroup {
  Date day;
  std::string currency;
  std::int64_t shop_id = 0;
  std::string marketplace, sku, transaction_type, amount_type, amount_description;
  std::int64_t cents = 0, lines = 0;
};

// The fund journal's income and expense of one day in one currency.
struct JournalDay {
  Date day;
  std::string currency;
  Money in, out;
};

struct Deposit {
  std::int64_t id = 0, shop_id = 0;
  std::string marketplace, currency;
  Date day;  // UTC day of the deposit
  Money total;
};

class DashboardRepository {
 public:
  explicit DashboardRepository(db::Sql& sql) : sql_(sql) {}

  Result<std::map<std::int64_t, ShopInfo>> shops(std::int64_t org_id);
  // Marketplace code → its name as a store lists it (the first store's, when stores differ).
  Result<std::map<std::string, std::string>> marketplace_names(std::int64_t org_id);
  // The names of the listing owners with these ids; ids that are not this organisation's are left out.
  Result<std::set<std::string>> owner_names(std::int64_t org_id, const std::set<std::string>& owner_ids);
  // Every day sum from..to (inclusive), one at a time.
  // Lines posted from..to; by_sku keeps seller SKUs apart (an owner filter needs them).
  Result<std::vector<FeeGroup>> fee_groups(std::int64_t org_id, const Date& from, const Date& to, bool by_sku);
  // The live accounts' journal days from..to, as the journal page counts them.
  Result<std::vector<JournalDay>> journal_days(std::int64_t org_id, const Date& from, const Date& to);
  // The live accounts' balances summed per currency.
  Result<std::map<std::string, Money>> balances(std::int64_t org_id);
  Result<std::vector<Deposit>> deposits(std::int64_t org_id, const Date& from, const Date& to);

 private:
  db::Sql& sql_;
};

}  // namespace tovrel::dashboard

#pragma once
// Payment-platform accounts, their records and the organisation's USD rates in the database,
// scoped to one organisation.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/db.h"
#include "db/list_query.h"
#include "funds/platforms/platform_rules.h"
#include "money.h"

namespace tovrel::funds {

struct PlatformAccount {
  std::int64_t id = 0;
  std::string platform{kDefaultPlatform};
  std::string account_name, account_no;
  std::string currency = "USD";
  Money balance;
  std::string status = "active";
  std::string remark;
};

struct PlatformRecord {
  std::int64_t id = 0;
  std::int64_t account_id = 0;
  std::string account_name, platform;  // of its account, when read
  std::string record_no;
  Money amount;
  std::string currency;
  std::int64_t posted_at_ms = 0;
  std::optional<std::string> settlement_id;
  std::string reconcile_status = "unmatched";
  std::string remark;
};

struct PlatformCounts {
  std::int64_t matched = 0, unmatched = 0;
};

class PlatformRepository {
 public:
  explicit PlatformRepository(db::Sql& sql) : sql_(sql) {}

  Result<std::int64_t> count_accounts(std::int64_t org_id);
  Result<std::vector<PlatformAccount>> accounts(std::int64_t org_id, const db::Paging& paging);
  Result<std::optional<PlatformAccount>> account(std::int64_t org_id, std::int64_t id);
  Result<std::int64_t> add_account(std::int64_t org_id, const PlatformAccount& a, std::int64_t user_id, std::int64_t now_ms);
  Result<void> update_account(std::int64_t org_id, const PlatformAccount& a, std::int64_t now_ms);
  // Refused (conflict) while records name the account: they would be left without one.
  Result<void> delete_account(std::int64_t org_id, std::int64_t id);
  Result<std::int64_t> record_count(std::int64_t org_id, std::int64_t account_id);

  Result<std::int64_t> count_records(std::int64_t org_id);
  // Newest first.
  Result<std::vector<PlatformRecord>> records(std::int64_t org_id, const db::Paging& paging);
  Result<std::int64_t> add_record(std::int64_t org_id, const PlatformRecord& r, std::int64_t user_id, std::int64_t now_ms);

  // Sums per currency, for the summary's USD figures.
  Result<std::vector<CurrencyAmount>> balances_by_currency(std::int64_t org_id);
  Result<std::vector<CurrencyAmount>> records_by_currency(std::int64_t org_id);
  Result<PlatformCounts> reconcile_counts(std::int64_t org_id);

  Result<std::map<std::string, std::int64_t>> usd_rates(std::int64_t org_id);
  Result<void> set_usd_rate(std::int64_t org_id, const std::string& currency, std::int64_t rate_e8, std::int64_t user_id,
                            std::int64_t now_ms);
  Result<void> remove_usd_rate(std::int64_t org_id, const std::string& currency);

  // Settlement payouts of one currency posted between two days that no record is linked to yet.
  Result<std::vector<Payout>> open_payouts(std::int64_t org_id, const std::string& currency, const Date& from, const Date& to);

 private:
  db::Sql& sql_;
};

// The matching step of a record saved unmatched: the settlement payout it is, by pick_payout over
// the open payouts near its day, or nothing.
Result<std::optional<std::string>> match_settlement(PlatformRepository& repo, std::int64_t org_id, const RecordToMatch& record);

}  // namespace tovrel::funds

#pragma once
// The fund side's links to the books and what the month-end check reads, scoped to one
// organisation: which subject each money account and fee item is booked on, and the journal,
// documents and unposted vouchers an account is compared by.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "date.h"
#include "db/db.h"
#include "funds/books/fund_book_rules.h"
#include "money.h"

namespace tovrel::funds {

// A fund or platform account with the subject it keeps its money on, if linked.
struct LinkedAccount {
  std::string kind;  // "fund" or "platform"
  std::int64_t id = 0;
  MoneyAccountName name;
  std::optional<std::int64_t> subject_id;
};

struct LinkedFeeItem {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::int64_t> subject_id;
};

// A money document of the month with money on one account and no live voucher.
struct UnbookedDocument {
  std::string kind, ref, number, day, direction;
  Money amount;
};

struct UnbookedDocuments {
  std::int64_t count = 0;
  std::vector<UnbookedDocument> first;  // oldest day first, at most the number asked for
};

class FundBookRepository {
 public:
  explicit FundBookRepository(db::Sql& sql) : sql_(sql) {}

  // The live fund accounts, then the platform accounts, each by id.
  Result<std::vector<LinkedAccount>> money_accounts(std::int64_t org_id);
  // One account of kind ("fund" or "platform"); nullopt when the organisation has none of that id.
  Result<std::optional<MoneyAccountName>> account(std::int64_t org_id, std::string_view kind, std::int64_t id);
  Result<std::optional<std::int64_t>> linked_subject(std::int64_t org_id, std::string_view kind, std::int64_t account_id);
  // Whether an account other than (kind, account_id) holds the subject already.
  Result<bool> subject_held_elsewhere(std::int64_t org_id, std::int64_t subject_id, std::string_view kind, std::int64_t account_id);
  // A subject another account holds meets the unique key: the error's code is then "duplicate".
  Result<void> link_account(std::int64_t org_id, std::string_view kind, std::int64_t account_id, std::int64_t subject_id,
                            std::int64_t now_ms);
  Result<void> unlink_account(std::int64_t org_id, std::string_view kind, std::int64_t account_id);

  // The fee items not hidden, by id.
  Result<std::vector<LinkedFeeItem>> fee_items(std::int64_t org_id);
  Result<bool> has_fee_item(std::int64_t org_id, std::int64_t item_id);
  Result<std::optional<std::int64_t>> item_subject(std::int64_t org_id, std::int64_t item_id);
  Result<void> link_item(std::int64_t org_id, std::int64_t item_id, std::int64_t subject_id, std::int64_t now_ms);
  Result<void> unlink_item(std::int64_t org_id, std::int64_t item_id);

  // The account's journal balance at the end of day.
  Result<Money> journal_balance(std::int64_t org_id, std::int64_t account_id, Date day);
  // The documents from start to end with money on the account and no live voucher: how many, and
  // the first keep of them.
  Result<UnbookedDocuments> unbooked(std::int64_t org_id, std::int64_t account_id, Date start, Date end, std::size_t keep);
  // What vouchers not yet posted, dated up to day, would still move on the subject.
  Result<Money> unposted_movement(std::int64_t org_id, std::int64_t subject_id, Date day);

 private:
  db::Sql& sql_;
};

}  // namespace tovrel::funds

#pragma once
// Postings and their day sums in the database. Every call is scoped to one organisation; a posting
// and its reversal change the posting, the day sums and the account's kept balance together, so
// they must run inside one transaction (the handlers do).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/db.h"
#include "db/list_query.h"
#include "funds/journal/journal_rules.h"

namespace tovrel::funds {

struct PostingInput {
  std::int64_t account_id = 0;
  std::optional<std::int64_t> fee_item_id;
  Direction direction = Direction::in;
  Money amount;
  std::int64_t posted_at_ms = 0;
  std::optional<std::string> settle_date{};
  std::string doc_no{}, sku{}, remark{};
  std::string source_kind = "manual";
  // What a cost was spent on, for the profit report's custom fee items: the item, a store, and the
  // day the cost belongs to when it is not the posting's own.
  std::optional<std::int64_t> custom_fee_item_id{}, shop_id{};
  std::optional<Date> cost_day{};
};

struct Posting {
  std::int64_t id = 0, account_id = 0;
  std::string account_name, fee_item_name;
  Direction direction = Direction::in;
  Money amount;
  std::int64_t posted_at_ms = 0;
  std::optional<std::string> settle_date;
  std::string doc_no, sku, remark, source_kind;
  std::string custom_fee_item_name, shop_name;
  std::optional<std::string> cost_day;
};

// What narrows the day list. Without an account it covers every live (not archived) account of
// one currency, so its balances add up to that currency's total.
struct JournalFilter {
  std::optional<std::int64_t> account_id;
  std::string currency = "CNY";           // the accounts' currency when no account is chosen
  std::optional<std::int64_t> fee_item_id;
  std::optional<std::string> search;      // fee item name, SKU or document number
  std::optional<Date> from, to;           // days, inclusive
};

struct DayPage {
  std::vector<DayRow> rows;
  std::int64_t total = 0;  // days
};

struct PostingPage {
  std::vector<Posting> rows;
  std::int64_t total = 0;  // postings of the day
};

struct PieSlice {
  std::string name;
  Money out;
};

class JournalRepository {
 public:
  explicit JournalRepository(db::Sql& sql) : sql_(sql) {}

  // Writes the posting, its day sum and the account's balance. The account must be live.
  Result<std::int64_t> add(std::int64_t org_id, const PostingInput& p, std::optional<std::int64_t> user_id,
                           std::int64_t now_ms);
  // Marks a manual posting cancelled (who, when) and takes it out of the day sum and the balance.
  Result<void> cancel(std::int64_t org_id, std::int64_t posting_id, std::int64_t user_id, std::int64_t now_ms);

  Result<DayPage> days(std::int64_t org_id, const JournalFilter& filter, const db::Paging& paging);
  // A page of the live postings of one day, oldest first, and how many there are; the filter's
  // dates are not used.
  Result<PostingPage> postings_of_day(std::int64_t org_id, const JournalFilter& filter, const Date& day,
                                      const db::Paging& paging);

  // In and out of the account (else of the live accounts in `currency`) between two days, inclusive.
  Result<std::pair<Money, Money>> totals(std::int64_t org_id, std::optional<std::int64_t> account_id, std::string_view currency,
                                         Date from, Date to);
  // In and out per month of a year (by_day false) or per day of a month.
  Result<std::map<int, std::pair<Money, Money>>> sums_by_bucket(std::int64_t org_id, std::optional<std::int64_t> account_id,
                                                                std::string_view currency, Date from, Date to, bool by_day);
  Result<std::vector<PieSlice>> expense_by_item(std::int64_t org_id, std::optional<std::int64_t> account_id,
                                                std::string_view currency, Date from, Date to);
  // The currencies of the live accounts, the book currency first.
  Result<std::vector<std::string>> currencies(std::int64_t org_id);

  // Σ in − Σ out of an account's live postings, from the postings themselves (not the kept figures).
  Result<Money> recomputed_balance(std::int64_t org_id, std::int64_t account_id);

 private:
  Result<void> move_day(std::int64_t org_id, std::int64_t account_id, const std::string& day, Direction d, Money amount,
                        int count);
  Result<void> move_balance(std::int64_t org_id, std::int64_t account_id, Money delta);
  db::Sql& sql_;
};

}  // namespace tovrel::funds

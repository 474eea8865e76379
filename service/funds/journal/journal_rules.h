#pragma once
// The fund journal's rules as plain functions: no database, no HTTP. A posting moves money in or
// out of one account; an account's balance is Σ in − Σ out of its live postings.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "common/result.h"
#include "date.h"
#include "money.h"

namespace tovrel::funds {

enum class Direction { in, out };

std::optional<Direction> direction_from(std::string_view text);  // "in" / "out"
std::string_view direction_name(Direction d);

// What a posting adds to its account's balance: +amount in, −amount out.
Money signed_amount(Direction d, Money amount);

// A posting's amount from JSON text or number: at least 0, at most two decimals. Absent or blank
// is refused as well: a posting of nothing typed is a slip, not a zero.
Result<Money> posting_amount(const nlohmann::json& value);


// What a fee item's outgoing money is. A user's own item is an expense, which is income when the
// money comes in; the built-in items say what they are, and only expenses are a company's costs:
// money moved between its own accounts or paid to a supplier for goods is not.
enum class FeeItemKind { expense, income, transfer, purchase, opening };
std::string_view fee_item_kind_name(FeeItemKind kind);
FeeItemKind fee_item_kind_from(std::string_view text);  // anything unknown is an expense

// Whether a posting is a cost of running the business; one without an item is counted, as the
// money left all the same.
bool is_local_cost(Direction d, std::optional<FeeItemKind> item_kind);

// Where a posting came from. Only manual postings can be reversed: one from a document is undone
// by changing the document, which keeps the two in step.
enum class Source { manual, opening, document };
Source source_of(std::string_view source_kind);

struct PostingState {
  Source source = Source::manual;
  bool cancelled = false;
};
Result<void> check_can_cancel(const PostingState& posting);

// ---- the day list ---------------------------------------------------------------------------

struct DaySums {
  std::string day;  // "YYYY-MM-DD"
  Money in, out;
};
struct DayRow {
  std::string day;
  Money in, out;
  Money balance;  // of the accounts at the end of the day, over all their postings
};

// The balance at the end of each listed day. current is the accounts' balance now; net_by_day holds
// in − out of ALL live postings (not only those a filter shows) for every day from the oldest
// listed day on. The balance at the end of day D is current minus what came after D, so a page of
// recent days needs only the days since, never the whole history.
Result<std::vector<DayRow>> with_closing_balances(const std::vector<DaySums>& days, Money current,
                                                  const std::map<std::string, Money>& net_by_day);

// ---- statistics -----------------------------------------------------------------------------

struct Bucket {
  int n = 0;  // month of the year, or day of the month
  Money in, out;
};
// Buckets 1..count, each present, zeros included; sums outside 1..count are ignored.
std::vector<Bucket> every_bucket(int count, const std::map<int, std::pair<Money, Money>>& sums);

}  // namespace tovrel::funds

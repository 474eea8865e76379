#pragma once
// The business dashboard's plain rules: the trend buckets of a date range, which figures a business
// scope takes in, the receivable aging of the overview, and its two ratios. No database, no HTTP.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "date.h"
#include "money.h"
#include "settlement/figures.h"
#include "settlement/settlement_rules.h"

namespace tovrel::dashboard {

enum class Granularity { day, week, month };
// "day", "week" or "month"; anything else is nullopt.
std::optional<Granularity> granularity_from(std::string_view text);

// The trend bucket a day falls in: the day itself ("YYYY-MM-DD"), the Monday of its week
// ("YYYY-MM-DD"), or its month ("YYYY-MM").
std::string bucket_of(const Date& day, Granularity granularity);
// Every bucket the range touches, oldest first, the empty ones included.
std::vector<std::string> buckets_between(const Date& from, const Date& to, Granularity granularity);

// The overview reads at most three years at once; longer ranges are refused rather than answered slowly.
inline constexpr int kMaxRangeYears = 3;
// from not after to, and to not later than the same day three years on (28 February for a 29th).
Result<void> check_range(const Date& from, const Date& to);
// Days in the range, both ends included.
std::int64_t days_in_range(const Date& from, const Date& to);

// Receivable aging keys in display order: 0-14, 15-30, 31-60 and over 60 days since the period end.
inline constexpr std::array<std::string_view, 4> kAgingKeys = {"d014", "d1530", "d3160", "d60plus"};
std::string_view aging_key(std::int64_t days);

// A business scope with its owner ids already turned into the owners' names. A dimension that is
// absent takes in everything; a present one takes in only what it names (nothing, when none of its
// ids exists).
struct ScopeFilter {
  std::optional<std::set<std::string>> platform_types{}, marketplace_codes{}, shop_ids{}, owner_names{};
  // Whether any store-level dimension is chosen: the fund journal and the payment pool know no
  // store, so their figures are shown only without one.
  bool narrows() const { return platform_types || marketplace_codes || shop_ids || owner_names; }
};

// Where a figure belongs: its store (0 when none), the store's platform, the marketplace, and the
// owner named by the listing of its seller SKU ("" for store-level figures or SKUs without one).
struct Place {
  std::int64_t shop_id = 0;
  std::string platform_type, marketplace, owner;
};

// A figure without a store passes only when no platform or store is chosen; an owner filter takes
// only figures whose listing names one of the chosen owners.
bool in_scope(const ScopeFilter& scope, const Place& place);

// The overview's settlement figures and their profit, counted as the brand analysis counts them.
using settlement::SettlementFigures;

// profit ÷ revenue in ten-thousandths, halves away from zero; nullopt when there is no revenue.
std::optional<std::int64_t> margin_ten_thousandths(Money profit, Money revenue);
// Days sales outstanding in tenths of a day: receivable ÷ (revenue ÷ days); 0 without positive revenue.
std::int64_t dso_tenths(Money receivable, Money revenue, std::int64_t days);

}  // namespace tovrel::dashboard

#pragma once
// What an Amazon settlement line is, for the board and the books: one written table that sorts every
// line (transaction type, amount type, amount description) into a bucket, and the sums over
// buckets. No database, no HTTP.
//
// Lines keep the report's signs (income positive, costs negative). Income is the principal bucket;
// costs are commission, FBA fees, advertising, refunds and other; transfers are the payout itself,
// neither income nor cost. So income + costs + transfers = the settlement's total, and a line no
// rule knows goes to "other": counted, never dropped.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "date.h"
#include "money.h"

namespace tovrel::settlement {

enum class Bucket { principal, commission, fba, advertising, refund, other, transfer };
inline constexpr std::size_t kBucketCount = 7;

std::string_view bucket_name(Bucket b);               // "principal", "commission", …
std::optional<Bucket> bucket_from(std::string_view name);

struct LineKind {
  std::string_view transaction_type, amount_type, amount_description;
};
Bucket classify(const LineKind& line);

// A sale line: an order's principal amount. Orders and units are counted from these lines alone,
// since fee and refund lines of the same order repeat its quantity.
bool is_sale_line(const LineKind& line);

// What a kind of line is to every page that reads lines, worked out by the rules once per kind and
// kept in settlement_line_kinds (see line_kinds.h); reads join that table instead of running the
// rules on each line.
struct KindFacts {
  Bucket bucket = Bucket::other;
  bool sale = false;           // is_sale_line
  bool refunded_unit = false;  // a refund of an item's price: a unit came back
  // The profit report's finer part for a store's own line of this kind (no seller SKU): "storage",
  // "long_storage", "coupon", "adv_spend", "reserve", "reimbursement", "disposal", "shop_other";
  // "" for a transfer.
  std::string store_part;
  // The finer part a SKU's line of this kind moves to out of its bucket: "shipping", "promotion",
  // or "" when the bucket is right.
  std::string sku_part;
  // The voucher line a settlement's line of this kind is posted on: a bucket's name, "reserve"
  // (money Amazon holds back) or "card" (the other transfers).
  std::string posted_as;
  // The kind's name as a fee source: its three texts, blank ones left out, joined by " / ".
  std::string fee_source;
};
KindFacts classify_kind(const LineKind& line);

// The version of the rules above. Rules are code, so a change to them ships with this number
// raised, not with a migration: at start-up every kept kind classified under another number is
// classified again, and the settlements holding a kind that moved are summed again
// (refresh_line_kinds), so no page goes on reading what the old rules made of it.
inline constexpr std::int64_t kLineKindRules = 1;

// Signed sums per bucket, in one currency. Beside each bucket's net, the part its positive lines
// make up (`gains`), so income that arrives in a cost bucket (a reimbursement among the "other"
// lines) is shown as income instead of vanishing into a smaller cost.
struct BucketSums {
  std::array<std::int64_t, kBucketCount> cents{};
  std::array<std::int64_t, kBucketCount> gains{};

  std::int64_t& operator[](Bucket b) { return cents[static_cast<std::size_t>(b)]; }
  std::int64_t operator[](Bucket b) const { return cents[static_cast<std::size_t>(b)]; }
  // Refused when a sum would overflow, so no wrapped figure is ever shown.
  Result<void> add(Bucket b, std::int64_t amount);
  Result<void> add(const BucketSums& other);
  std::int64_t income() const { return (*this)[Bucket::principal]; }
  // The costs as a positive figure: what the board shows as "支出合计".
  std::int64_t costs() const;
  // Income less costs: what the settlement earned before the payout.
  std::int64_t net() const { return income() - costs(); }
  // A bucket's income (its positive lines) and its expense (its negative lines, as a positive figure).
  std::int64_t gain(Bucket b) const { return gains[static_cast<std::size_t>(b)]; }
  std::int64_t loss(Bucket b) const { return gain(b) - (*this)[b]; }
};

// The country code of a marketplace as the report names it ("Amazon.com" → "US", "Amazon.co.uk"
// → "UK", "Amazon.de" → "DE"); "" for a name not known.
std::string_view marketplace_country(std::string_view marketplace_name);

// An amount spread evenly over the days first..last (both included; a last before first is the first
// day alone), whole cents per day, the cents left over one each to the first days, so the shares of
// all days add up to the amount exactly. Answers the shares of the days from..to only (included).
std::vector<std::pair<Date, Money>> spread_evenly(Money amount, const Date& first, const Date& last, const Date& from,
                                                  const Date& to);

// "YYYY-MM" a number of months from another ("2024-01", -1 → "2023-12").
std::string add_months(const std::string& month, int delta);

}  // namespace tovrel::settlement

/*
 * Sorts Amazon settlement lines into buckets through an ordered rule table and keeps signed
 * per-bucket sums. `classify` folds a line's three texts and returns the bucket of the first rule
 * that matches. `classify_kind` builds on that bucket to work out the finer parts, the posting
 * line and the fee-source label for a kind. `BucketSums` adds amounts under an overflow and amount
 * limit. Date spreading, month arithmetic and marketplace-to-country lookup serve the readers of
 * those sums.
 */
#include "settlement/settlement_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "errors.h"
#include "i18n.h"

namespace tovrel::settlement {

namespace {

// Keeps only letters and digits, lowercased, so "Other-Transaction" and "other transaction" both
// become "othertransaction"; every pattern in the rule table is written already folded.
std::string folded(std::string_view text) {
  std::string out;
  for (unsigned char c : text)
    if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
  return out;
}

// The rules, first match wins. "*" matches anything; names are compared without case, blanks or
// punctuation, because marketplaces spell them "other-transaction", "Other Transaction" …
struct Rule {
  // Each pattern is a folded text or "*".
  const char* transaction_type;
  const char* amount_type;
  const char* amount_description;
  Bucket bucket;
};

// Order matters: the tax rules under "itemprice" come before the catch-all "itemprice" rule, and
// the transfer and refund rules come first, so a refund's fees land in refund rather than
// commission.
const std::vector<Rule>& rules() {
  static const std::vector<Rule> table = {
      // The payout and what moves money between the seller and Amazon outside sales.
      {"transfer", "*", "*", Bucket::transfer},
      {"*", "*", "successfulcharge", Bucket::transfer},
      {"*", "*", "payabletoamazon", Bucket::transfer},
      {"*", "transfer", "*", Bucket::transfer},
      // Everything of a refund, fees given back included: what the seller lost to returns.
      {"refund", "*", "*", Bucket::refund},
      {"chargeback", "*", "*", Bucket::refund},
      {"atozguaranteeclaim", "*", "*", Bucket::refund},
      // Advertising, charged as a service fee or an amount of its own.
      {"*", "costofadvertising", "*", Bucket::advertising},
      {"*", "*", "costofadvertising", Bucket::advertising},
      {"*", "*", "advertisingfee", Bucket::advertising},
      // Order amounts.
      {"*", "itemprice", "tax", Bucket::other},
      {"*", "itemprice", "shippingtax", Bucket::other},
      {"*", "itemprice", "giftwraptax", Bucket::other},
      {"*", "itemprice", "*", Bucket::principal},
      {"*", "itemfees", "commission", Bucket::commission},
      {"*", "itemfees", "refundcommission", Bucket::commission},
      {"*", "itemfees", "variableclosingfee", Bucket::commission},
      {"*", "itemfees", "fixedclosingfee", Bucket::commission},
      {"*", "itemfees", "fbaperunitfulfillmentfee", Bucket::fba},
      {"*", "itemfees", "fbaweightbasedfee", Bucket::fba},
      {"*", "itemfees", "fbaperorderfulfillmentfee", Bucket::fba},
      {"*", "itemfees", "shippingchargeback", Bucket::fba},
      // Store-level FBA charges without an order.
      {"*", "*", "storagefee", Bucket::fba},
      {"*", "*", "fbastoragefee", Bucket::fba},
      {"*", "*", "fbalongtermstoragefee", Bucket::fba},
      {"*", "*", "fbainboundtransportationfee", Bucket::fba},
      {"*", "*", "fbadisposalfee", Bucket::fba},
      {"*", "*", "fbaremovalfee", Bucket::fba},
      // Promotions, withheld taxes, subscriptions, reserves and the rest.
      {"*", "promotion", "*", Bucket::other},
      {"*", "itemwithheldtax", "*", Bucket::other},
      {"*", "*", "subscriptionfee", Bucket::other},
      {"*", "*", "previousreserveamountbalance", Bucket::other},
      {"*", "*", "currentreserveamount", Bucket::other},
  };
  return table;
}

// "*" matches any value, including an empty one; any other pattern must equal the folded value
// exactly.
bool matches(const char* pattern, const std::string& value) { return std::string_view(pattern) == "*" || value == pattern; }

}  // namespace

// Indexed by the enum's value, so this list must follow the order of `Bucket`.
std::string_view bucket_name(Bucket b) {
  static constexpr std::array<std::string_view, kBucketCount> names = {"principal", "commission", "fba",     "advertising",
                                                                       "refund",    "other",      "transfer"};
  return names[static_cast<std::size_t>(b)];
}

// Linear search over `bucket_name`, so `bucket_from(bucket_name(b)) == b` for every bucket; an
// unknown name gives nullopt.
std::optional<Bucket> bucket_from(std::string_view name) {
  for (std::size_t i = 0; i < kBucketCount; ++i)
    if (bucket_name(static_cast<Bucket>(i)) == name) return static_cast<Bucket>(i);
  return std::nullopt;
}

// The transaction type is compared raw and with case, unlike the folded rule fields, so "order" is
// not a sale line.
bool is_sale_line(const LineKind& line) {
  return line.transaction_type == "Order" && classify(line) == Bucket::principal;
}

namespace {

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Strips only spaces and tabs; an all-blank text gives "".
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

}  // namespace

KindFacts classify_kind(const LineKind& line) {
  KindFacts out;
  out.bucket = classify(line);
  const std::string type = folded(line.transaction_type), amount = folded(line.amount_type),
                    what = folded(line.amount_description);
  out.sale = line.transaction_type == "Order" && out.bucket == Bucket::principal;
  // A unit came back only for a refund line whose amount is the item price's principal; refunded
  // fees or shipping do not count.
  out.refunded_unit = out.bucket == Bucket::refund && type == "refund" && amount == "itemprice" && what == "principal";

  // The tests run in order: "longterm" is checked before "storage" because "longtermstoragefee"
  // contains both.
  if (out.bucket == Bucket::transfer) out.store_part = "";
  else if (out.bucket == Bucket::advertising) out.store_part = "adv_spend";
  else if (has(what, "longterm")) out.store_part = "long_storage";
  else if (has(what, "storage")) out.store_part = "storage";
  else if (has(what, "coupon") || has(amount, "coupon")) out.store_part = "coupon";
  else if (has(what, "reserve")) out.store_part = "reserve";
  else if (has(type, "reimburse") || has(what, "reimburse") || what == "warehousedamage" || what == "warehouselost")
    out.store_part = "reimbursement";
  else if (has(what, "disposal") || has(what, "removal")) out.store_part = "disposal";
  else out.store_part = "shop_other";

  // Both stay "" unless the line is principal shipping or a promotion in the other bucket.
  if (out.bucket == Bucket::principal && amount == "itemprice" && has(what, "shipping")) out.sku_part = "shipping";
  else if (out.bucket == Bucket::other && amount == "promotion") out.sku_part = "promotion";

  // Reserves move money between the seller's balance and a reserve Amazon holds, whatever type the
  // report gives them; the other transfers charge or pay the seller's card.
  if (has(what, "reserve")) out.posted_as = "reserve";
  else out.posted_as = out.bucket == Bucket::transfer ? "card" : std::string(bucket_name(out.bucket));

  // For "Order", " ItemPrice ", "" this builds "Order / ItemPrice": each part is trimmed and blank
  // parts are skipped.
  for (auto part : {line.transaction_type, line.amount_type, line.amount_description}) {
    const std::string text = trimmed(part);
    if (text.empty()) continue;
    if (!out.fee_source.empty()) out.fee_source += " / ";
    out.fee_source += text;
  }
  return out;
}

// Unmatched lines fall to `other`, so every line is counted somewhere.
Bucket classify(const LineKind& line) {
  const std::string type = folded(line.transaction_type), amount = folded(line.amount_type),
                    description = folded(line.amount_description);
  for (const auto& r : rules())
    if (matches(r.transaction_type, type) && matches(r.amount_type, amount) && matches(r.amount_description, description))
      return r.bucket;
  return Bucket::other;
}

namespace {

// Refuses both a wrapped int64 sum and a sum outside ±Money::kMaxCents; on refusal the slot keeps
// its old value.
Result<void> add_within_limit(std::int64_t& slot, std::int64_t amount) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(slot, amount, &sum) || sum > Money::kMaxCents || sum < -Money::kMaxCents)
    return invalid(tr("结算金额合计超出金额范围", "The settlement sums go beyond the amount limit"));
  slot = sum;
  return {};
}

}  // namespace

// A positive amount is counted in the bucket's gains as well as its net; a negative one only
// lowers the net.
Result<void> BucketSums::add(Bucket b, std::int64_t amount) {
  if (amount > 0)
    if (auto ok = add_within_limit(gains[static_cast<std::size_t>(b)], amount); !ok) return ok;
  return add_within_limit((*this)[b], amount);
}

// Nets and gains are added bucket by bucket, and the first sum past the limit stops the loop.
Result<void> BucketSums::add(const BucketSums& other) {
  for (std::size_t i = 0; i < kBucketCount; ++i) {
    if (auto ok = add_within_limit(cents[i], other.cents[i]); !ok) return ok;
    if (auto ok = add_within_limit(gains[i], other.gains[i]); !ok) return ok;
  }
  return {};
}

// Cost buckets hold negative nets, so subtracting them gives a positive figure: commission -150
// and fba -300 give 450. The principal and transfer buckets are left out.
std::int64_t BucketSums::costs() const {
  std::int64_t out = 0;
  for (Bucket b : {Bucket::commission, Bucket::fba, Bucket::advertising, Bucket::refund, Bucket::other}) out -= (*this)[b];
  return out;
}

// Works in days since the epoch, so spans cross month and year ends. The answer covers only the
// overlap of first..last with from..to and may be empty.
std::vector<std::pair<Date, Money>> spread_evenly(Money amount, const Date& first, const Date& last, const Date& from,
                                                  const Date& to) {
  const std::int64_t start = days_since_epoch(first), end = std::max(start, days_since_epoch(last));
  // C++ division truncates toward zero, so a negative amount leaves a negative remainder: 10 over
  // 3 days gives 4, 3, 3, and -10 gives -4, -3, -3.
  const std::int64_t days = end - start + 1, share = amount.cents / days, left = amount.cents % days;
  std::vector<std::pair<Date, Money>> out;
  // The day index `d - start` counts from `first`, not from `from`, so a day's share is the same
  // whatever window is asked for.
  for (std::int64_t d = std::max(start, days_since_epoch(from)); d <= std::min(end, days_since_epoch(to)); ++d)
    out.emplace_back(date_at_days(d), Money{share + (d - start < std::abs(left) ? (left > 0 ? 1 : -1) : 0)});
  return out;
}

std::string add_months(const std::string& month, int delta) {
  // Reads the year from characters 0–3 and the month from 5–6, then turns the month into a
  // zero-based count shifted by delta.
  int y = std::stoi(month.substr(0, 4)), m = std::stoi(month.substr(5, 2)) - 1 + delta;
  // A floored division carries the year: "2024-01" with -1 gives m = -1, and (-1 - 11) / 12 = -1,
  // so the year becomes 2023.
  y += m >= 0 ? m / 12 : (m - 11) / 12;
  // Brings a negative month back into 0..11; m = -1 becomes 11, which prints as "2023-12".
  m = ((m % 12) + 12) % 12;
  char out[8];
  // Eight bytes hold "YYYY-MM" and its terminator for four-digit years.
  std::snprintf(out, sizeof out, "%04d-%02d", y, m + 1);
  return out;
}

// The lookup is exact after ASCII lowercasing; dots are kept, so "Amazon.co.uk" matches but
// "amazon co uk" does not.
std::string_view marketplace_country(std::string_view name) {
  static const std::pair<std::string_view, std::string_view> known[] = {
      {"amazon.com", "US"},    {"amazon.ca", "CA"},    {"amazon.com.mx", "MX"}, {"amazon.co.uk", "UK"}, {"amazon.de", "DE"},
      {"amazon.fr", "FR"},     {"amazon.it", "IT"},    {"amazon.es", "ES"},     {"amazon.nl", "NL"},    {"amazon.se", "SE"},
      {"amazon.pl", "PL"},     {"amazon.co.jp", "JP"}, {"amazon.com.au", "AU"}, {"amazon.com.be", "BE"}, {"amazon.ae", "AE"},
      {"amazon.sa", "SA"},     {"amazon.sg", "SG"},    {"amazon.com.tr", "TR"}, {"amazon.in", "IN"},    {"amazon.com.br", "BR"}};
  std::string lower;
  for (unsigned char c : name) lower += static_cast<char>(std::tolower(c));
  for (const auto& [n, country] : known)
    if (n == lower) return country;
  // The empty answer means the marketplace is not known. The country views found above point into
  // the static table and stay valid.
  return {};
}

}  // namespace tovrel::settlement

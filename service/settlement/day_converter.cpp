/*
 * Converts money between currencies for one organisation at the rate of a given day, keeping what
 * it reads so that a long run of conversions queries the database seldom. DayRates reads
 * exchange_rates rows for a currency in windows that reach rates::kMaxRateAgeDays back and 120
 * days ahead, and records which windows it has read. DayConverter asks it for the rates of both
 * currencies and caches the pair for each currency and day. convert_or_note turns a "conflict"
 * error into a note in an Unconverted, remembering the lacking currency so later calls for the
 * same key skip the lookup, and Unconverted writes those notes into a JSON answer.
 */
#include "settlement/day_converter.h"

#include <algorithm>
#include <cctype>

#include "errors.h"
#include "rates/rate_repository.h"

namespace tovrel::settlement {

namespace {

// Uppercases ASCII letters only; the cast to unsigned char keeps std::toupper defined for bytes
// above 127, so multibyte UTF-8 text passes through unchanged.
std::string upper(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// How many days past the one asked for a read brings along: a page's range is mostly a few months.
constexpr std::int64_t kDaysReadAhead = 120;

}  // namespace

// The book currency is answered as rate one without a query. A day counts as covered when any
// window already read runs from kMaxRateAgeDays before it to the day itself; otherwise rows are
// read from that same start to 120 days past the day. A later call for a day up to 120 days later
// is then served from kept rows: a first call for D reads up to D + 120, so a call for D + 30
// finds the window and issues no query.
Result<std::optional<std::int64_t>> DayRates::on(const std::string& code, const Date& day) {
  if (code == rates::kBookCurrency) return std::optional<std::int64_t>{rates::Rate::one().micros};
  const std::int64_t last = days_since_epoch(day), first = last - rates::kMaxRateAgeDays;
  Kept& kept = kept_[code];
  const bool covered = std::any_of(kept.read.begin(), kept.read.end(), [&](const auto& r) { return r.first <= first && last <= r.second; });
  if (!covered) {
    const std::int64_t until = last + kDaysReadAhead;
    auto read = sql_.each_row(
        [&](const db::Row& r) -> Result<void> {
          auto at = Date::parse(r.text(0));
          // A row whose day does not parse is skipped, not treated as an error.
          if (!at) return {};
          // A company's own rate wins over the official one; a row with neither is still kept, as
          // an empty rate.
          std::optional<std::int64_t> micros = r.optional_integer(1);
          if (!micros) micros = r.optional_integer(2);
          kept.rates[days_since_epoch(*at)] = micros;
          return {};
        },
        "SELECT rate_day, own_micros, official_micros FROM exchange_rates WHERE org_id = ? AND currency_code = ? AND rate_day >= ?"
        " AND rate_day <= ?",
        org_id_, code, date_at_days(first).to_string(), date_at_days(until).to_string());
    if (!read) return read.error();
    // The window is recorded only after a successful read, so a failed read is tried again on the
    // next call.
    kept.read.emplace_back(first, until);
  }
  // The latest row on or before the day counts, even one that holds no rate.
  auto it = kept.rates.upper_bound(last);
  // With no row at or before the day, or with the latest one older than the allowed age, there is
  // no rate.
  if (it == kept.rates.begin()) return std::optional<std::int64_t>{};
  --it;
  if (it->first < first) return std::optional<std::int64_t>{};
  return it->second;
}

// Zero amounts and amounts already in the target currency (compared case-insensitively) come back
// unchanged with no rate lookup. The cache key uses the currency exactly as given, so "usd" and
// "USD" get separate entries.
Result<Money> DayConverter::convert(Money amount, const std::string& currency, const Date& day) {
  if (amount.cents == 0 || upper(currency) == upper(target_)) return amount;
  const auto key = std::make_pair(currency, day.to_string());
  auto it = rates_.find(key);
  if (it == rates_.end()) {
    auto from = rates::currency_code(currency);
    if (!from) return from.error();
    auto to = rates::currency_code(target_);
    if (!to) return to.error();
    auto from_rate = day_rates_.on(*from, day);
    if (!from_rate) return from_rate.error();
    auto to_rate = day_rates_.on(*to, day);
    if (!to_rate) return to_rate.error();
    // Two spellings that map to one code convert at one to one, whatever rows hold.
    if (*from == *to) from_rate = to_rate = std::optional<std::int64_t>{rates::Rate::one().micros};
    // A missing rate is not worded here: converting zero through rates::convert_detailed is
    // expected to fail with the standard error, and if it succeeds instead the result is an
    // internal error.
    if (!*from_rate || !*to_rate) {
      // Worded as every other conversion words a missing rate.
      auto refused = rates::convert_detailed(sql_, org_id_, Money{0}, currency, target_, day);
      if (!refused) return refused.error();
      return make_error("internal", "a rate was found on a second look");
    }
    // Only pairs with both rates present are cached, so a missing rate is looked up again on each
    // call to convert.
    it = rates_.emplace(key, std::make_pair(**from_rate, **to_rate)).first;
  }
  return rates::convert_amount(amount, rates::Rate{it->second.first}, rates::Rate{it->second.second});
}

// Converts the cents and the gains arrays bucket by bucket at the same currency and day; the first
// failed bucket ends the whole conversion with its error.
Result<BucketSums> DayConverter::convert(const BucketSums& sums, const std::string& currency, const Date& day) {
  BucketSums out;
  for (auto [from, to] : {std::pair{&sums.cents, &out.cents}, std::pair{&sums.gains, &out.gains}})
    for (std::size_t i = 0; i < kBucketCount; ++i) {
      auto m = convert(Money{(*from)[i]}, currency, day);
      if (!m) return m.error();
      (*to)[i] = m->cents;
    }
  return out;
}

Result<std::optional<Money>> DayConverter::convert_or_note(Money amount, const std::string& currency, const Date& day,
                                                          Unconverted& left_out) {
  const auto key = std::make_pair(currency, day.to_string());
  if (auto it = missing_.find(key); it != missing_.end()) {
    left_out.note(it->second, key.second);
    return std::optional<Money>{};
  }
  auto converted = convert(amount, currency, day);
  if (converted) return std::optional<Money>{*converted};
  // Only "conflict" errors, the kind a missing rate gives, become notes; any other error is passed
  // back.
  if (converted.error().code != "conflict") return converted.error();
  // Name the currency that has no rate: the amount's own unless it has one, then the target's.
  auto own = day_rates_.on(upper(currency), day);
  if (!own) return own.error();
  const std::string lacking = *own ? upper(target_) : upper(currency);
  missing_.emplace(key, lacking);
  left_out.note(lacking, key.second);
  return std::optional<Money>{};
}

// The first bucket that cannot be converted makes the whole sum absent and the remaining buckets
// are not tried, though that bucket's day is still noted.
Result<std::optional<BucketSums>> DayConverter::convert_or_note(const BucketSums& sums, const std::string& currency, const Date& day,
                                                                Unconverted& left_out) {
  BucketSums out;
  for (auto [from, to] : {std::pair{&sums.cents, &out.cents}, std::pair{&sums.gains, &out.gains}})
    for (std::size_t i = 0; i < kBucketCount; ++i) {
      auto m = convert_or_note(Money{(*from)[i]}, currency, day, left_out);
      if (!m) return m.error();
      if (!*m) return std::optional<BucketSums>{};
      (*to)[i] = (*m)->cents;
    }
  return std::optional<BucketSums>{out};
}

// Days are kept as a set per currency, so noting the same day twice counts it once.
void Unconverted::note(const std::string& currency, const std::string& day) { days_[currency].insert(day); }

// The first and last days are the least and greatest day strings in the set's order, and the count
// is the number of distinct days noted.
std::map<std::string, MissingRate> Unconverted::by_currency() const {
  std::map<std::string, MissingRate> out;
  for (const auto& [currency, days] : days_)
    if (!days.empty()) out[currency] = {*days.begin(), *days.rbegin(), static_cast<std::int64_t>(days.size())};
  return out;
}

// Both keys are always written, as empty arrays when nothing was noted, replacing any values the
// answer already held.
void Unconverted::put_into(nlohmann::json& answer) const {
  auto currencies = nlohmann::json::array();
  auto detail = nlohmann::json::array();
  for (const auto& [currency, m] : by_currency()) {
    currencies.push_back(currency);
    detail.push_back({{"currency", currency}, {"firstDay", m.first_day}, {"lastDay", m.last_day}, {"days", m.days}});
  }
  answer["unconvertedCurrencies"] = std::move(currencies);
  answer["unconverted"] = std::move(detail);
}

}  // namespace tovrel::settlement

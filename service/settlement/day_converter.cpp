#include "settlement/day_converter.h"

#include <cctype>

#include "rates/rate_repository.h"

namespace tovrel::settlement {

namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

Result<Money> DayConverter::convert(Money amount, const std::string& currency, const Date& day) {
  if (amount.cents == 0 || upper(currency) == upper(target_)) return amount;
  const auto key = std::make_pair(currency, day.to_string());
  auto it = rates_.find(key);
  if (it == rates_.end()) {
    auto found = rates::convert_detailed(sql_, org_id_, Money{0}, currency, target_, day);
    if (!found) return found.error();
    it = rates_.emplace(key, std::make_pair(found->from.rate.micros, found->to.rate.micros)).first;
  }
  return rates::convert_amount(amount, rates::Rate{it->second.first}, rates::Rate{it->second.second});
}

Result<BucketSums> DayConverter::convert(const BucketSums& sums, const std::string& currency, const Date& day) {
  BucketSums out;
  for (std::size_t i = 0; i < kBucketCount; ++i) {
    auto m = convert(Money{sums.cents[i]}, currency, day);
    if (!m) return m.error();
    out.cents[i] = m->cents;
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
  if (converted.error().code != "conflict") return converted.error();
  // Name the currency that has no rate: the amount's own unless it has one, then the target's.
  auto own = rates::RateRepository(sql_).rate_on(org_id_, currency, day);
  const std::string lacking = own && *own ? upper(target_) : upper(currency);
  missing_.emplace(key, lacking);
  left_out.note(lacking, key.second);
  return std::optional<Money>{};
}

Result<std::optional<BucketSums>> DayConverter::convert_or_note(const BucketSums& sums, const std::string& currency, const Date& day,
                                                                Unconverted& left_out) {
  BucketSums out;
  for (std::size_t i = 0; i < kBucketCount; ++i) {
    auto m = convert_or_note(Money{sums.cents[i]}, currency, day, left_out);
    if (!m) return m.error();
    if (!*m) return std::optional<BucketSums>{};
    out.cents[i] = (*m)->cents;
  }
  return std::optional<BucketSums>{out};
}

void Unconverted::note(const std::string& currency, const std::string& day) { days_[currency].insert(day); }

std::map<std::string, MissingRate> Unconverted::by_currency() const {
  std::map<std::string, MissingRate> out;
  for (const auto& [currency, days] : days_)
    if (!days.empty()) out[currency] = {*days.begin(), *days.rbegin(), static_cast<std::int64_t>(days.size())};
  return out;
}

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

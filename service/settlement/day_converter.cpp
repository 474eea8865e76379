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

}  // namespace tovrel::settlement

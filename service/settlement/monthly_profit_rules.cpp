/*
 * Turns integer ratios into percentage text with two decimals using 128-bit integer arithmetic, so
 * growth and share never pass through floating point; short_month keeps the last five characters
 * of a seven-character month key and leaves any other text as it is.
 */
#include "settlement/monthly_profit_rules.h"

#include <cstdio>

namespace tovrel::settlement {

namespace {

// numerator / denominator × 100 in hundredths, rounded half away from zero.
std::string hundredths_of_percent(__int128 numerator, __int128 denominator) {
  if (denominator < 0) numerator = -numerator, denominator = -denominator;
  const __int128 scaled = numerator * 10'000;
  // Rounds |scaled| / denominator half away from zero by doubling it and adding the denominator
  // before dividing by twice the denominator: 1/8 gives (20000 + 8) / 16 = 1250, printed "12.50".
  const __int128 magnitude = ((scaled < 0 ? -scaled : scaled) * 2 + denominator) / (2 * denominator);
  // A negative ratio that rounds to zero prints "0.00", not "-0.00".
  const bool negative = scaled < 0 && magnitude != 0;
  const auto whole = static_cast<long long>(magnitude / 100), fraction = static_cast<long long>(magnitude % 100);
  char out[48];
  std::snprintf(out, sizeof out, "%s%lld.%02lld", negative ? "-" : "", whole, fraction);
  return out;
}

}  // namespace

std::optional<std::string> growth_percent(std::int64_t now, std::int64_t before) {
  if (before == 0) return std::nullopt;
  return hundredths_of_percent(static_cast<__int128>(now) - before, before);
}

std::optional<std::string> share_percent(std::int64_t part, std::int64_t whole) {
  if (whole == 0) return std::nullopt;
  return hundredths_of_percent(part, whole);
}

std::string short_month(const std::string& month) { return month.size() == 7 ? month.substr(2) : month; }

}  // namespace tovrel::settlement

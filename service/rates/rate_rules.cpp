/*
 * Turns rate text and JSON into Rate values counted in millionths, prints them back as decimals,
 * and converts money between two rates using 128-bit arithmetic with a single rounding step.
 * parse_rate is the one gate: rate_from_json hands both strings and numbers to it, so text and
 * JSON obey the same digit, decimal and range limits. currency_code only forwards to the shared
 * currency module.
 */
#include "rates/rate_rules.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "currency.h"
#include "errors.h"
#include "i18n.h"

namespace tovrel::rates {

namespace {

// The message quotes at most 40 characters of the rejected input.
Error refused(std::string_view text) {
  return invalid(tr("汇率无效（应为大于 0、最多 6 位小数的数字）：", "Invalid exchange rate (a number above 0 with at most 6 decimals): ") +
                 std::string(text.substr(0, 40)));
}

}  // namespace

// Splits micros into whole and fraction, pads the fraction to six digits, then trims trailing
// zeros: 7100000 gives 7 and 100000, printed as 7.1; 48123 gives 0 and 048123, printed as
// 0.048123.
std::string Rate::to_string() const {
  std::string whole = std::to_string(micros / kScale);
  std::string fraction = std::to_string(micros % kScale);
  fraction.insert(0, 6 - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return fraction.empty() ? whole : whole + "." + fraction;
}

Result<Rate> parse_rate(std::string_view text) {
  const auto dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  auto digits = [](std::string_view s) {
    for (char c : s)
      if (c < '0' || c > '9') return false;
    return true;
  };
  // Capping the whole part at seven digits keeps the arithmetic below well inside int64; "2000000"
  // passes this check and is refused only by the range check further down.
  if (whole.empty() || whole.size() > 7 || !digits(whole)) return refused(text);
  // A dot must be followed by one to six digits: "7." and "7.1234567" are refused, while ".5"
  // already failed above on its empty whole part.
  if (dot != std::string_view::npos && (fraction.empty() || fraction.size() > 6 || !digits(fraction))) return refused(text);
  std::int64_t micros = 0;
  for (char c : whole) micros = micros * 10 + (c - '0');
  micros *= Rate::kScale;
  std::int64_t part = 0;
  // The fraction is padded on the right, so "7.1" gives part 100000 and micros 7100000.
  for (std::size_t i = 0; i < 6; ++i) part = part * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  micros += part;
  // This catches zero ("0" or "0.000000") and anything above a million.
  if (micros <= 0 || micros > Rate::kMaxMicros) return refused(text);
  return Rate{micros};
}

Result<Rate> rate_from_json(const nlohmann::json& value) {
  if (value.is_string()) return parse_rate(value.get<std::string>());
  // dump spells an integer out, so 7 parses as "7"; a negative integer keeps its sign and is
  // refused.
  if (value.is_number_integer() || value.is_number_unsigned()) return parse_rate(value.dump());
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (!std::isfinite(d)) return refused("?");
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed);
    if (ec != std::errc()) return refused("?");
    // Fixed notation of the shortest round-trip digits: 7.1 stays "7.1", 1e-7 becomes
    // "0.0000001" and is refused for its seventh decimal rather than read as something else.
    return parse_rate(std::string_view(buffer, end - buffer));
  }
  return invalid(tr("汇率必须是数字或文本", "The exchange rate must be a number or text"));
}

Result<std::string> currency_code(std::string_view text) { return tovrel::currency_code(text); }

Result<Money> convert_amount(Money amount, Rate from, Rate to) {
  if (from.micros <= 0 || to.micros <= 0) return invalid(tr("汇率必须大于 0", "An exchange rate must be above 0"));
  // Equal rates return the amount untouched, so no rounding applies to it.
  if (from == to) return amount;
  // Cents times micros can exceed int64, for example a large amount at a rate near a million,
  // which is why the product is 128-bit.
  const __int128 numerator = static_cast<__int128>(amount.cents) * from.micros;
  const __int128 denominator = to.micros;
  const __int128 magnitude = numerator < 0 ? -numerator : numerator;
  __int128 quotient = magnitude / denominator;
  // Rounding the magnitude half up and restoring the sign afterwards gives halves away from zero:
  // a remainder of half the divisor or more adds one cent.
  if ((magnitude % denominator) * 2 >= denominator) ++quotient;
  if (quotient > Money::kMaxCents)
    return invalid(tr("换算后的金额超出可记录的范围", "The converted amount is beyond what can be recorded"));
  const auto cents = static_cast<std::int64_t>(quotient);
  return Money{numerator < 0 ? -cents : cents};
}


}  // namespace tovrel::rates

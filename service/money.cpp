/*
 * Parses and prints amounts held as integer cents. Money::parse checks the sign, the digits and at
 * most two decimals before it builds cents. from_json sends JSON strings to parse, scales integers
 * as whole units, and writes floats as fixed decimals to pass them through parse. checked_add and
 * checked_sum report overflow as an error value.
 */
#include "money.h"
#include "i18n.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "common/text.h"

namespace tovrel {

namespace {
constexpr int kMaxUnitDigits = 13;  // with kMaxCents below, whole * 100 + cents never leaves int64
Error refused(std::string_view text) {
  return make_error("invalid", tr("金额格式不正确（最多两位小数）：", "Amount is not valid (at most two decimals): ") + excerpt(text));
}
Error too_large() {
  return make_error("invalid", tr("金额超出上限（单笔不超过 ", "Amount is above the limit (at most ") + Money{Money::kMaxCents}.to_string() + tr("）", ")"));
}
}  // namespace

// A lone sign or "." leaves both parts empty and is refused, while ".5" has empty units and is
// accepted as 50 cents.
Result<Money> Money::parse(std::string_view text) {
  std::string_view rest = text;
  bool negative = false;
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  const auto point = rest.find('.');
  std::string_view units = rest.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view{} : rest.substr(point + 1);
  if (units.empty() && fraction.empty()) return refused(text);
  if (point != std::string_view::npos && fraction.empty()) return refused(text);  // "12."
  if (fraction.size() > 2) return refused(text);
  auto all_digits = [](std::string_view s) { return s.find_first_not_of("0123456789") == std::string_view::npos; };
  if (!all_digits(units) || !all_digits(fraction)) return refused(text);
  // Leading zeros are dropped before the digits are counted, so "00012.00" counts two. A units
  // part of only zeros stays as written and reads as 0.
  const auto significant = units.find_first_not_of('0');
  if (significant != std::string_view::npos && units.size() - significant > kMaxUnitDigits) return too_large();
  if (significant != std::string_view::npos) units.remove_prefix(significant);

  std::int64_t whole = 0;
  if (!units.empty()) std::from_chars(units.data(), units.data() + units.size(), whole);
  std::int64_t cents = 0;
  if (!fraction.empty()) {
    std::from_chars(fraction.data(), fraction.data() + fraction.size(), cents);
    // A single decimal means tenths: "3.7" gives whole 3 and cents 7, which becomes 70, for a
    // total of 370.
    if (fraction.size() == 1) cents *= 10;
  }
  // The digit cap keeps this at most 9999999999999 * 100 + 99, which equals kMaxCents. The sign is
  // applied last, so "-0" yields 0.
  const std::int64_t total = whole * 100 + cents;
  return Money{negative ? -total : total};
}

Result<Money> Money::from_json(const nlohmann::json& value) {
  if (value.is_string()) return parse(value.get<std::string>());
  // Integers above the signed range arrive unsigned; read as signed, 2^64 - 1 would be -1.00.
  if (value.is_number_unsigned()) {
    const auto units = value.get<std::uint64_t>();
    // The cap on whole units is kMaxCents / 100, or 9999999999999, so multiplying by 100 stays
    // within kMaxCents.
    if (units > static_cast<std::uint64_t>(Money::kMaxCents / 100)) return too_large();
    return Money{static_cast<std::int64_t>(units) * 100};
  }
  if (value.is_number_integer()) {
    const auto units = value.get<std::int64_t>();
    if (units > Money::kMaxCents / 100 || units < -(Money::kMaxCents / 100)) return too_large();
    return Money{units * 100};
  }
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (!std::isfinite(d)) return refused(tr("非有限数", "not a finite number"));
    // Past the cap whatever its digits; below it, fixed notation, since the shortest form of a
    // large or tiny number is "1e+13" or "1e-07", which would be refused for its spelling.
    if (std::fabs(d) >= 1e13) return too_large();
    char buffer[64];
    // For example, 12.3 prints as "12.3" and parses to 1230, while 0.001 prints as "0.001" and is
    // refused for its third decimal.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed);  // shortest round-trip digits
    if (ec != std::errc()) return refused("?");
    return parse(std::string_view(buffer, end - buffer));
  }
  return make_error("invalid", tr("金额必须是数字或文本", "Amount must be a number or text"));
}

Result<Money> checked_add(Money a, Money b) {
  Money out;
  if (__builtin_add_overflow(a.cents, b.cents, &out.cents)) return make_error("invalid", tr("金额合计超出可记录的范围", "The total is beyond what can be recorded"));
  return out;
}

// Starts from zero and stops at the first addition that would overflow; an empty span yields zero.
Result<Money> checked_sum(std::span<const Money> amounts) {
  Money total;
  for (Money m : amounts) {
    auto next = checked_add(total, m);
    if (!next) return next.error();
    total = *next;
  }
  return total;
}

std::string Money::to_string() const {
  // Negating in unsigned arithmetic also covers the most negative int64, whose magnitude has no
  // signed form. -5 cents prints as "-0.05".
  const std::uint64_t magnitude = cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  std::string out = cents < 0 ? "-" : "";
  out += std::to_string(magnitude / 100);
  out += '.';
  const auto rest = magnitude % 100;
  out += static_cast<char>('0' + rest / 10);
  out += static_cast<char>('0' + rest % 10);
  return out;
}

}  // namespace tovrel

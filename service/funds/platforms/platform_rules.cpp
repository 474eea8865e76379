/*
 * Validates and converts user input for platform accounts and records: fixed word lists, currency
 * codes, amounts, posting times and USD rates. Bad input gets an invalid error with a bilingual
 * message. Posting times become epoch milliseconds, in the service's local zone unless the text
 * names a zone. USD rates are integers scaled by kUsdRateScale, so usd_total converts with integer
 * arithmetic, explicit rounding and overflow checks. pick_payout chooses, from the repository's
 * open payouts, the settlement a record matches.
 */
#include "funds/platforms/platform_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

#include <nlohmann/json.hpp>

#include "common/text.h"
#include "currency.h"
#include "errors.h"
#include "i18n.h"
#include "json_text.h"

namespace tovrel::funds {

namespace {

bool one_of(std::string_view value, std::initializer_list<std::string_view> allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// Empty text does not count as digits, so ".5" (empty whole part) and "5." (empty fraction) are
// refused by usd_rate_e8.
bool all_digits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

// Reads exactly two ASCII digits, so "08" gives 8. Callers check them with all_digits first.
int two_digits(std::string_view s) { return (s[0] - '0') * 10 + (s[1] - '0'); }

// A JSON number by the decimal its sender wrote (the shortest spelling of the double), a text as it is.
std::optional<std::string> decimal_text(const nlohmann::json& value) {
  if (value.is_string()) return trim(value.get<std::string>());
  // A negative integer keeps its minus sign, and usd_rate_e8 then refuses it.
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    char buffer[64];
    // Without a format argument, to_chars writes the shortest text that reads back to the same
    // double, so 1.0842 stays "1.0842". Very large or tiny values may come out in exponent form,
    // which usd_rate_e8 refuses.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    if (ec != std::errc()) return std::nullopt;
    return std::string(buffer, end);
  }
  return std::nullopt;
}

}  // namespace

bool is_platform(std::string_view value) { return one_of(value, {"worldfirst", "lianlian", "pingpong", "payoneer", "other"}); }
bool is_account_status(std::string_view value) { return one_of(value, {"active", "inactive"}); }
bool is_reconcile_status(std::string_view value) { return one_of(value, {"matched", "unmatched"}); }

Result<std::string> currency_code(std::string_view text, std::string_view fallback) {
  std::string code = trim(text);
  // Blank text returns the fallback without checking it. Anything else goes through the general
  // tovrel::currency_code.
  if (code.empty()) return std::string(fallback);
  return tovrel::currency_code(code);
}

Result<Money> platform_amount(const nlohmann::json& value, bool allow_negative) {
  // Null and blank text are reported as missing before the type check, so the message asks for an
  // amount rather than a number.
  if (value.is_null() || (value.is_string() && trim(value.get<std::string>()).empty()))
    return invalid(tr("请输入金额", "Please enter an amount"));
  if (!value.is_string() && !value.is_number()) return invalid(tr("金额必须是数字", "The amount must be a number"));
  // Any failure from Money::parse or Money::from_json is reported as too many decimals.
  auto amount = value.is_string() ? Money::parse(trim(value.get<std::string>())) : Money::from_json(value);
  if (!amount) return invalid(tr("金额最多两位小数：", "The amount takes at most two decimals: ") + describe(value));
  if (!allow_negative && amount->cents < 0) return invalid(tr("金额不能为负数", "The amount cannot be negative"));
  return amount;
}

Result<std::int64_t> posted_at_ms(const std::optional<std::string>& text, std::int64_t now_ms) {
  const std::string t = trim(text.value_or(""));
  // Absent or blank text returns now_ms unchanged.
  if (t.empty()) return now_ms;
  auto refused = [&] {
    return invalid(tr("入账时间无效，应为 YYYY-MM-DD 或 YYYY-MM-DD HH:MM:SS：", "Invalid posting time, expected YYYY-MM-DD or YYYY-MM-DD HH:MM:SS: ") +
                   describe(t));
  };
  // substr stops at the end of the text, so text shorter than ten characters goes whole to
  // Date::parse.
  auto date = Date::parse(std::string_view(t).substr(0, 10));
  if (!date) return refused();
  std::tm tm{};
  tm.tm_year = date->year - 1900;
  tm.tm_mon = date->month - 1;
  tm.tm_mday = date->day;
  std::string_view rest = std::string_view(t).substr(10);
  std::optional<int> offset_minutes;  // set when the text names its zone
  if (!rest.empty()) {
    if (rest[0] != ' ' && rest[0] != 'T') return refused();
    rest.remove_prefix(1);
    // Hours and minutes must be two digits each: " 08:30" passes and " 8:30" is refused.
    if (rest.size() < 5 || rest[2] != ':' || !all_digits(rest.substr(0, 2)) || !all_digits(rest.substr(3, 2))) return refused();
    tm.tm_hour = two_digits(rest);
    tm.tm_min = two_digits(rest.substr(3));
    rest.remove_prefix(5);
    if (!rest.empty() && rest[0] == ':') {
      if (rest.size() < 3 || !all_digits(rest.substr(1, 2))) return refused();
      tm.tm_sec = two_digits(rest.substr(1));
      rest.remove_prefix(3);
      if (!rest.empty() && rest[0] == '.') {
        rest.remove_prefix(1);
        const auto digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
        if (digits == 0) return refused();
        // "12:00:05.750" keeps 5 seconds. A dot with no digits after it is refused.
        rest.remove_prefix(digits);  // parts of a second: the record keeps whole seconds
      }
    }
    if (rest == "Z") {
      offset_minutes = 0;
    } else if (!rest.empty()) {
      if (rest[0] != '+' && rest[0] != '-') return refused();
      const int sign = rest[0] == '-' ? -1 : 1;
      std::string zone(rest.substr(1));
      // Colons are removed, so "+08:00" and "+0800" both become "0800". The size check on rest
      // allows at most six characters, sign included.
      zone.erase(std::remove(zone.begin(), zone.end(), ':'), zone.end());
      if (zone.size() != 4 || !all_digits(zone) || rest.size() > 6) return refused();
      const int hours = two_digits(zone), minutes = two_digits(zone.substr(2));
      // Offsets above 14 hours are refused.
      if (hours > 14 || minutes > 59) return refused();
      offset_minutes = sign * (hours * 60 + minutes);
    }
    // The field ranges are checked only when a time was given; a date alone leaves them at zero.
    if (tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 59) return refused();
  }
  // With a zone, timegm reads the fields as UTC and the offset is then subtracted. For
  // 2026-12-13T08:00:00+08:00, 08:00 UTC minus 480 minutes gives 00:00 UTC, which is then scaled
  // to milliseconds.
  if (offset_minutes) return (static_cast<std::int64_t>(timegm(&tm)) - *offset_minutes * 60LL) * 1000;
  // tm_isdst of -1 lets mktime decide whether daylight saving applies at that local time. A result
  // of -1 means the time could not be represented and is refused.
  tm.tm_isdst = -1;
  const std::time_t local = std::mktime(&tm);
  if (local == static_cast<std::time_t>(-1)) return refused();
  return static_cast<std::int64_t>(local) * 1000;
}

// ---- USD figures ----------------------------------------------------------------------------

Result<std::int64_t> usd_rate_e8(const nlohmann::json& value) {
  auto text = decimal_text(value);
  auto refused = [&] {
    return invalid(tr("汇率应为大于 0 的数字（最多八位小数）：", "The rate must be a number above 0 with at most eight decimals: ") +
                   describe(value));
  };
  if (!text || text->empty()) return refused();
  const auto point = text->find('.');
  const std::string whole = text->substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : text->substr(point + 1);
  // Both parts must be plain digits, with at most eight decimals, so a sign, an exponent or a
  // comma fails here.
  if (!all_digits(whole) || (point != std::string::npos && !all_digits(fraction)) || fraction.size() > 8) return refused();
  const auto significant = whole.find_first_not_of('0');
  // Leading zeros are ignored, so "000012.5" counts as two digits. Keeping the whole part under
  // seven digits also keeps units * kUsdRateScale well inside int64.
  if (significant != std::string::npos && whole.size() - significant > 6) return refused();  // a million dollars a unit
  std::int64_t units = 0, parts = 0;
  std::from_chars(whole.data(), whole.data() + whole.size(), units);
  // The fraction is padded on the right to eight digits. "1.0842" gives units 1 and parts
  // "08420000", so the rate is 100000000 + 8420000 = 108420000.
  const std::string padded = fraction + std::string(8 - fraction.size(), '0');
  std::from_chars(padded.data(), padded.data() + padded.size(), parts);
  const std::int64_t rate = units * kUsdRateScale + parts;
  // An all-zero value such as "0.00000000" gives 0 and is refused.
  if (rate <= 0) return refused();
  return rate;
}

std::string usd_rate_text(std::int64_t rate_e8) {
  // Splits at the scale, pads the remainder to eight digits on the left, then trims trailing zeros
  // but keeps one. 108420000 gives "1" and "08420000", so "1.0842"; 200000000 gives "2.0".
  std::string fraction = std::to_string(rate_e8 % kUsdRateScale);
  fraction = std::string(8 - fraction.size(), '0') + fraction;
  while (fraction.size() > 1 && fraction.back() == '0') fraction.pop_back();
  return std::to_string(rate_e8 / kUsdRateScale) + "." + fraction;
}

Result<UsdTotal> usd_total(std::span<const CurrencyAmount> amounts, const std::map<std::string, std::int64_t>& usd_rates_e8) {
  UsdTotal out;
  auto beyond = [] { return invalid(tr("美元合计超出可记录的范围", "The USD total is beyond what can be recorded")); };
  for (const auto& a : amounts) {
    Money usd = a.amount;
    // USD passes at its own amount. A currency without a rate goes into unconverted and is
    // skipped, not refused.
    if (a.currency != "USD") {
      const auto rate = usd_rates_e8.find(a.currency);
      if (rate == usd_rates_e8.end()) {
        out.unconverted.insert(a.currency);
        continue;
      }
      // The product uses 128 bits because cents times rate can exceed int64. Adding or subtracting
      // half the scale before the truncating division rounds halves away from zero: 1000 cents at
      // 108420000 gives 108420000000 + 50000000, divided by 10^8, so 1084 cents.
      const __int128 product = static_cast<__int128>(a.amount.cents) * rate->second;
      const __int128 half = kUsdRateScale / 2;
      const __int128 cents = (product >= 0 ? product + half : product - half) / kUsdRateScale;
      if (cents > INT64_MAX || cents < INT64_MIN) return beyond();
      usd = Money{static_cast<std::int64_t>(cents)};
    }
    // The running total is added with an overflow check, so a sum past int64 is refused rather
    // than wrapped.
    auto sum = checked_add(out.total, usd);
    if (!sum) return beyond();
    out.total = *sum;
  }
  return out;
}

// ---- settlement matching --------------------------------------------------------------------

int days_between(const Date& a, const Date& b) { return static_cast<int>(days_since_epoch(b) - days_since_epoch(a)); }

std::optional<std::string> pick_payout(const RecordToMatch& record, std::span<const Payout> payouts) {
  const Payout* best = nullptr;
  // Starts one day beyond the window, so any payout inside the window beats the starting value.
  int best_distance = kMatchWindowDays + 1;
  for (const auto& p : payouts) {
    if (p.currency != record.currency || p.amount != record.amount) continue;
    const int distance = std::abs(days_between(record.day, p.day));
    if (distance > kMatchWindowDays) continue;
    // A tie goes to the smaller settlement id as a string, so "10" wins over "9".
    if (distance < best_distance || (distance == best_distance && best && p.settlement_id < best->settlement_id)) {
      best = &p;
      best_distance = distance;
    }
  }
  // Returns nothing when no payout matches the currency and amount within the window.
  if (!best) return std::nullopt;
  return best->settlement_id;
}

}  // namespace tovrel::funds

/*
 * Pure functions for date bucketing, the range check, aging bands, the scope test and the two
 * ratios. bucket_of produces the same label strings that buckets_between lists, so grouped figures
 * can be matched to the trend axis. Both ratios share one rounding helper that works in 128-bit
 * integers, so cents times ten thousand, or times days, cannot overflow.
 */
#include "dashboard/dashboard_rules.h"

#include <algorithm>
#include <cstdio>

#include "errors.h"
#include "i18n.h"

namespace tovrel::dashboard {

namespace {

std::string month_text(int year, int month) {
  char out[8];
  // Zero-padded so months sort as text: year 2024, month 3 gives 2024-03.
  std::snprintf(out, sizeof out, "%04d-%02d", year, month);
  return out;
}

// numerator ÷ denominator rounded to a whole number, halves away from zero; denominator > 0.
std::int64_t rounded_quotient(__int128 numerator, __int128 denominator) {
  // Adding the divisor to twice the magnitude before truncating rounds half up in magnitude: 5 ÷ 2
  // gives (10 + 2) ÷ 4 = 3, and -5 ÷ 2 gives -3.
  const __int128 magnitude = (numerator < 0 ? -numerator : numerator) * 2 + denominator;
  const __int128 q = magnitude / (denominator * 2);
  return static_cast<std::int64_t>(numerator < 0 ? -q : q);
}

}  // namespace

std::optional<Granularity> granularity_from(std::string_view text) {
  if (text == "day") return Granularity::day;
  if (text == "week") return Granularity::week;
  if (text == "month") return Granularity::month;
  return std::nullopt;
}

std::string bucket_of(const Date& day, Granularity granularity) {
  switch (granularity) {
    case Granularity::day:
      return day.to_string();
    case Granularity::week: {
      // 1970-01-01 was a Thursday: three days after a Monday.
      const std::int64_t days = days_since_epoch(day);
      // This is the number of days since the Monday. The extra + 7 and % 7 keep it in 0..6 for
      // days before 1970, where % leaves a negative remainder. Day 0 gives 3, so 1970-01-01 falls
      // in the week starting 1969-12-29.
      const std::int64_t since_monday = ((days + 3) % 7 + 7) % 7;
      return add_days(day, -since_monday).to_string();
    }
    case Granularity::month:
      break;
  }
  return month_text(day.year, day.month);
}

std::vector<std::string> buckets_between(const Date& from, const Date& to, Granularity granularity) {
  std::vector<std::string> out;
  if (to < from) return out;
  if (granularity == Granularity::month) {
    for (int y = from.year, m = from.month; y < to.year || (y == to.year && m <= to.month);) {
      out.push_back(month_text(y, m));
      if (++m > 12) m = 1, ++y;
    }
    return out;
  }
  const std::int64_t step = granularity == Granularity::week ? 7 : 1;
  // Starts at the first bucket's own label, so a weekly range begins on the Monday on or before
  // from, which can be earlier than from.
  Date first = *Date::parse(bucket_of(from, granularity));
  for (Date d = first; d <= to; d = add_days(d, step)) out.push_back(d.to_string());
  return out;
}

Result<void> check_range(const Date& from, const Date& to) {
  if (to < from) return invalid(tr("开始日期不能晚于结束日期", "The start date cannot be after the end date"));
  const int year = from.year + kMaxRangeYears;
  // The day is clamped to the length of the target month, so 2024-02-29 gives 2027-02-28. A to
  // equal to the limit is still accepted.
  const Date limit{year, from.month, std::min(from.day, days_in_month(year, from.month))};
  if (limit < to)
    return invalid(tr("日期范围不能超过 ", "The date range cannot be longer than ") + std::to_string(kMaxRangeYears) +
                   tr(" 年", " years"));
  return {};
}

std::int64_t days_in_range(const Date& from, const Date& to) { return days_since_epoch(to) - days_since_epoch(from) + 1; }

std::string_view aging_key(std::int64_t days) {
  // Zero and negative ages fall in the first band. 14 maps to d014, 15 to d1530 and 61 to d60plus.
  if (days <= 14) return kAgingKeys[0];
  if (days <= 30) return kAgingKeys[1];
  if (days <= 60) return kAgingKeys[2];
  return kAgingKeys[3];
}

bool in_scope(const ScopeFilter& scope, const Place& place) {
  // A chosen platform or store rejects figures that have no store, while the marketplace filter
  // applies to those figures too.
  if (scope.platform_types && (place.shop_id == 0 || !scope.platform_types->contains(place.platform_type))) return false;
  if (scope.shop_ids && (place.shop_id == 0 || !scope.shop_ids->contains(std::to_string(place.shop_id)))) return false;
  if (scope.marketplace_codes && !scope.marketplace_codes->contains(place.marketplace)) return false;
  if (scope.owner_names && (place.owner.empty() || !scope.owner_names->contains(place.owner))) return false;
  return true;
}

std::optional<std::int64_t> margin_ten_thousandths(Money profit, Money revenue) {
  if (revenue.cents == 0) return std::nullopt;
  __int128 numerator = static_cast<__int128>(profit.cents) * 10'000, denominator = revenue.cents;
  // The sign moves to the numerator so rounded_quotient gets the positive divisor it needs. 1234
  // cents of profit on 5000 of revenue gives 2468, that is 24.68%.
  if (denominator < 0) numerator = -numerator, denominator = -denominator;
  return rounded_quotient(numerator, denominator);
}

std::int64_t dso_tenths(Money receivable, Money revenue, std::int64_t days) {
  if (revenue.cents <= 0) return 0;
  // With 30000 cents receivable, 90000 revenue and 30 days, 30000 × 30 × 10 ÷ 90000 = 100 tenths,
  // which is 10.0 days.
  return rounded_quotient(static_cast<__int128>(receivable.cents) * days * 10, revenue.cents);
}

}  // namespace tovrel::dashboard

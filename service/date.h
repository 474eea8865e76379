#pragma once
// Calendar dates as the books use them: plain year, month and day, written "YYYY-MM-DD". Voucher
// dates are calendar dates, not instants, so no time zone ever moves a voucher into another period.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovrel {

struct Date {
  int year = 0, month = 0, day = 0;

  // Only "YYYY-MM-DD" with a day that exists (2024-02-29 yes, 2023-02-29 no), years 1900-9999.
  static std::optional<Date> parse(std::string_view text);
  // A day as callers send it: "YYYY-MM-DD", or a date-time on the caller's own calendar
  // ("YYYY-MM-DD HH:MM:SS", "T" instead of the space, minutes or milliseconds optional), read by its
  // day. Anything more is refused, whatever the first ten characters say: trailing text, or a
  // zone or offset, which would move the instant to another day that the caller did not name.
  static std::optional<Date> parse_day_of(std::string_view text);
  std::string to_string() const;
  friend auto operator<=>(const Date&, const Date&) = default;
};

int days_in_month(int year, int month);
Date first_day_of_month(int year, int month);
Date last_day_of_month(int year, int month);

// Today on the service's calendar (its local time zone).
Date today_local();
// The day of an instant (milliseconds since 1970) on the service's calendar.
Date local_date_of(std::int64_t ms);
// An instant as "YYYY-MM-DD HH:MM:SS" on the service's calendar and clock, as the pages show times.
std::string local_time_text(std::int64_t ms);
// An instant in UTC with milliseconds, ISO 8601: "2024-03-05T08:09:10.123Z".
std::string iso_utc_text(std::int64_t ms);

// Days since 1970-01-01 on the proleptic Gregorian calendar and back, for any year; the one home of
// calendar arithmetic.
std::int64_t days_since_epoch(const Date& day);
Date date_at_days(std::int64_t days);
// The calendar day `days` after (or before, when negative) a day.
Date add_days(const Date& day, std::int64_t days);

// Midnight UTC of a day, in milliseconds since 1970, and the UTC day of such an instant: for
// records whose days are UTC days (Amazon's posted and deposit dates).
std::int64_t utc_ms_of(const Date& day);
Date utc_date_of(std::int64_t ms);

}  // namespace tovrel

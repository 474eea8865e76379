/*
 * Parses and prints calendar dates and converts between dates, day counts since 1970 and
 * millisecond instants. Day counts come from one civil-date formula that starts the year in March,
 * so a leap day falls at the year's end. add_days and the UTC functions both go through that
 * formula. Local dates and times come from localtime_r on a floored second, UTC text from
 * gmtime_r. Parsing checks the shape character by character before any number is read.
 */
#include "date.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace tovrel {

namespace {
std::optional<int> digits(std::string_view text) {
  int value = 0;
  // Only ASCII digits pass, so signs, spaces and empty text fail. Fields are at most four digits,
  // so from_chars cannot overflow an int.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}
}  // namespace

int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Returns 0 for a month outside 1..12; parse rejects such months before calling it.
  if (month < 1 || month > 12) return 0;
  // Gregorian rule: 2024 and 2000 are leap years, 1900 and 2023 are not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

std::optional<Date> Date::parse(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto y = digits(text.substr(0, 4));
  auto m = digits(text.substr(5, 2));
  auto d = digits(text.substr(8, 2));
  // The four-digit field caps years at 9999, and years before 1900 are refused here, although the
  // day arithmetic below accepts any year.
  if (!y || !m || !d || *y < 1900 || *m < 1 || *m > 12 || *d < 1 || *d > days_in_month(*y, *m)) return std::nullopt;
  return Date{*y, *m, *d};
}

std::optional<Date> Date::parse_day_of(std::string_view text) {
  // Text shorter than ten characters gives a shorter substring, which parse refuses by its length.
  auto day = parse(text.substr(0, 10));
  if (!day || text.size() == 10) return day;
  // "HH:MM", then ":SS", then ".f" to ".fff": the only shapes a time may take after the day.
  std::string_view time = text.substr(10);
  // The eleventh character exists here because the text is longer than ten.
  if (time.front() != ' ' && time.front() != 'T') return std::nullopt;
  time.remove_prefix(1);
  const auto two_digits = [](std::string_view t, int most) {
    auto v = digits(t);
    return t.size() == 2 && v && *v <= most;
  };
  // Hours run 00–23 and minutes 00–59, each exactly two digits, so "8:09" fails.
  if (time.size() < 5 || !two_digits(time.substr(0, 2), 23) || time[2] != ':' || !two_digits(time.substr(3, 2), 59))
    return std::nullopt;
  time.remove_prefix(5);
  if (time.empty()) return day;
  // Seconds stop at 59; a leap second of 60 is refused.
  if (time.size() < 3 || time[0] != ':' || !two_digits(time.substr(1, 2), 59)) return std::nullopt;
  time.remove_prefix(3);
  if (time.empty()) return day;
  // One to three fraction digits: ".1" and ".123" pass, while ".1234" and a bare "." fail.
  if (time[0] != '.' || time.size() < 2 || time.size() > 4 || !digits(time.substr(1))) return std::nullopt;
  return day;
}

std::string Date::to_string() const {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

Date first_day_of_month(int year, int month) { return {year, month, 1}; }
Date last_day_of_month(int year, int month) { return {year, month, days_in_month(year, month)}; }

namespace {
// Seconds and the milliseconds past them, rounded down, so an instant before 1970 keeps its own second.
std::tm calendar_of(std::int64_t ms, bool utc, int* millis = nullptr) {
  // Floors instead of truncating: ms −1 gives second −1 and millis 999, i.e. 23:59:59.999 on
  // 1969-12-31, where plain division would give second 0.
  const std::int64_t seconds = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
  if (millis) *millis = static_cast<int>(ms - seconds * 1000);
  const auto t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (utc) gmtime_r(&t, &tm);
  else localtime_r(&t, &tm);
  return tm;
}
}  // namespace

// std::time counts whole seconds, so the day comes from the current second.
Date today_local() { return local_date_of(static_cast<std::int64_t>(std::time(nullptr)) * 1000); }

Date local_date_of(std::int64_t ms) {
  const std::tm tm = calendar_of(ms, false);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string local_time_text(std::int64_t ms) {
  const std::tm tm = calendar_of(ms, false);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

std::string iso_utc_text(std::int64_t ms) {
  int millis = 0;
  const std::tm tm = calendar_of(ms, true, &millis);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
  return text;
}

// H. Hinnant's civil-date algorithms.
std::int64_t days_since_epoch(const Date& day) {
  // The year is shifted so January and February count in the year before; a February leap day then
  // ends that shifted year.
  const std::int64_t y = day.year - (day.month <= 2);
  const auto m = static_cast<unsigned>(day.month), d = static_cast<unsigned>(day.day);
  // Floors negative years into their 400-year era.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March is day 0 of the shifted year. For January, m + 9 = 10 and (153 × 10 + 2) ÷ 5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01: y = 1969, era 4, yoe 369, doy 306, doe 135080; 4 × 146097 + 135080 = 719468,
  // so the result is 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

Date date_at_days(std::int64_t z) {
  z += 719468;
  // Floors negative day counts into their era, the inverse of the step above.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February get back the year taken off by the March-based count.
  return Date{static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

Date add_days(const Date& day, std::int64_t days) { return date_at_days(days_since_epoch(day) + days); }

std::int64_t utc_ms_of(const Date& day) { return days_since_epoch(day) * 86'400'000; }

// Floors to whole days: ms −1 gives day −1, 1969-12-31, not 1970-01-01.
Date utc_date_of(std::int64_t ms) { return date_at_days((ms >= 0 ? ms : ms - 86'399'999) / 86'400'000); }

}  // namespace tovrel

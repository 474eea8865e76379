/*
 * Converts between calendar days and UTC instants in milliseconds for a marketplace's local time,
 * using ICU time zones. A fixed table maps a country code to an IANA zone name, or to an empty
 * view when the country is not listed. The two converters accept that name: for an empty or
 * unknown zone, day_start_in_zone returns nothing, while day_in_zone falls back to UTC dates.
 */
#include "settlement/zone_days.h"

#include <memory>
#include <string>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace tovrel::settlement {

// Reads the day's UTC midnight as local wall time and subtracts the zone's offset at that moment;
// for America/Los_Angeles on 2023-03-17, raw −8h and daylight +1h give 07:00 UTC.
std::optional<std::int64_t> day_start_in_zone(std::string_view zone, const Date& day) {
  if (zone.empty()) return std::nullopt;
  std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(std::string(zone))));
  // ICU hands back its unknown zone rather than null for an unrecognised ID, so both cases are
  // refused.
  if (!tz || *tz == icu::TimeZone::getUnknown()) return std::nullopt;
  const std::int64_t wall = utc_ms_of(day);
  std::int32_t raw = 0, dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  // The true argument makes ICU read the date as local time, so the offset is the one in force at
  // that wall-clock midnight.
  tz->getOffset(static_cast<UDate>(wall), true, raw, dst, status);
  if (U_FAILURE(status)) return std::nullopt;
  return wall - raw - dst;
}

// The zone is created once and held by a shared_ptr, so every copy of the returned function uses
// the same zone without creating it again.
std::function<Date(std::int64_t)> day_in_zone(std::string_view zone) {
  std::shared_ptr<icu::TimeZone> tz;
  if (!zone.empty()) tz.reset(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(std::string(zone))));
  if (!tz || *tz == icu::TimeZone::getUnknown()) return [](std::int64_t at) { return utc_date_of(at); };
  return [tz](std::int64_t at) {
    std::int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    tz->getOffset(static_cast<UDate>(at), false, raw, dst, status);
    // Adds the offset to reach local wall time, so 2023-03-17 05:00 UTC in Los Angeles (−7h) gives
    // 2023-03-16; if ICU fails, the UTC date is used.
    return utc_date_of(U_FAILURE(status) ? at : at + raw + dst);
  };
}

std::string_view marketplace_zone(std::string_view country_code) {
  // North America is dated in Pacific time, as the platform's own reports of those marketplaces are.
  static constexpr std::pair<std::string_view, std::string_view> kZones[] = {
      {"US", "America/Los_Angeles"}, {"CA", "America/Los_Angeles"}, {"MX", "America/Los_Angeles"},
      {"BR", "America/Sao_Paulo"},   {"UK", "Europe/London"},       {"GB", "Europe/London"},
      {"IE", "Europe/Dublin"},       {"DE", "Europe/Berlin"},       {"FR", "Europe/Paris"},
      {"IT", "Europe/Rome"},         {"ES", "Europe/Madrid"},       {"NL", "Europe/Amsterdam"},
      {"BE", "Europe/Brussels"},     {"SE", "Europe/Stockholm"},    {"PL", "Europe/Warsaw"},
      {"TR", "Europe/Istanbul"},     {"AE", "Asia/Dubai"},          {"SA", "Asia/Riyadh"},
      {"EG", "Africa/Cairo"},        {"IN", "Asia/Kolkata"},        {"JP", "Asia/Tokyo"},
      {"SG", "Asia/Singapore"},      {"AU", "Australia/Sydney"},
  };
  // A linear, case-sensitive exact match, so "us" finds nothing.
  for (const auto& [country, zone] : kZones)
    if (country == country_code) return zone;
  return {};
}

}  // namespace tovrel::settlement

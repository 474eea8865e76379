#pragma once
// Times in files from other systems. A time that carries its own offset ("+08:00", "Z", " UTC")
// is read as written; one without is read in the source's IANA time zone, from the system's zone
// database. An unknown zone name is refused, never silently taken as UTC.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tovrel::migration {

class SourceZone {
 public:
  // "Asia/Shanghai", "Europe/Berlin", "UTC". Refused (code "invalid") when unknown.
  static Result<SourceZone> load(std::string_view name);
  const std::string& name() const { return name_; }
  // The offset from UTC, in seconds, at a UTC instant.
  std::int64_t offset_at(std::int64_t utc_seconds) const;
  // The UTC instant of a wall-clock time in this zone (in a gap or overlap, the earlier offset).
  std::int64_t to_utc(std::int64_t local_seconds) const;

 private:
  std::string name_;
  std::vector<std::int64_t> transitions_;   // UTC seconds
  std::vector<std::int32_t> offsets_;       // offset in force from each transition
  std::int32_t initial_offset_ = 0;
};

// Milliseconds since 1970 (UTC) of a time written as one of:
//   2026-01-05T10:20:30+01:00, 2026-01-05T10:20:30Z, 2026-01-05T10:20:30.123+0100,
//   2026-01-05 10:20:30 UTC, 05.01.2026 10:20:30 UTC (the marketplaces' settlement forms),
//   2026-01-05 10:20:30, 2026-01-05T10:20, 2026/01/05 10:20:30 and 2026-01-05 (midnight) in the zone.
// Refused (code "invalid") for anything else or a day that does not exist.
Result<std::int64_t> parse_source_time(std::string_view text, const SourceZone& zone);

// "2026-01-05T02:20:30Z" for milliseconds since 1970.
std::string format_utc_iso(std::int64_t ms);

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d);

}  // namespace tovrel::migration

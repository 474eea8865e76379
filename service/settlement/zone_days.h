#pragma once
// Calendar days of named time zones as instants, for filtering lines by the day they were posted in a
// marketplace's own time or a chosen zone. ICU brings its own zone data, so the answer depends neither
// on the machine's zoneinfo nor on the process's TZ, which the server's threads share.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "date.h"

namespace tovrel::settlement {

// The instant (milliseconds since 1970) a day begins in the zone; nullopt for a zone ICU does not know.
std::optional<std::int64_t> day_start_in_zone(std::string_view zone, const Date& day);

// The day an instant falls on in the zone, for many instants in a row (the zone is looked up once);
// the UTC day where ICU does not know the zone or `zone` is empty.
std::function<Date(std::int64_t at)> day_in_zone(std::string_view zone);

// The zone a marketplace dates its settlement lines in, by the marketplace's two-letter country; ""
// when none is known (its lines then belong to no date).
std::string_view marketplace_zone(std::string_view country_code);

}  // namespace tovrel::settlement

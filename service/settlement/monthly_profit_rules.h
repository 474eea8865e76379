#pragma once
// The monthly profit report's figures that are not plain sums: growth and shares as percentages
// with two decimals, worked out in integers so that 1/3 is 33.33 everywhere. No database, no HTTP.
#include <cstdint>
#include <optional>
#include <string>

namespace tovrel::settlement {

// (now − before) / before × 100, rounded half away from zero: "12.50", "-3.00". Nothing when
// there was nothing before, since growth from nothing has no number.
std::optional<std::string> growth_percent(std::int64_t now, std::int64_t before);

// part / whole × 100 as above; nothing when the whole is zero.
std::optional<std::string> share_percent(std::int64_t part, std::int64_t whole);

// The report's column key of a month: "2024-03" → "24-03".
std::string short_month(const std::string& month);

}  // namespace tovrel::settlement

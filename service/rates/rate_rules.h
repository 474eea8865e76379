#pragma once
// Exchange rates as exact decimals and the arithmetic of converting money with them: no database,
// no HTTP. A rate is how many yuan one unit of a currency is worth (7.1 for the US dollar), kept in
// millionths of a yuan so that what the user typed is what is stored and multiplied.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "common/result.h"
#include "date.h"
#include "money.h"

namespace tovrel::rates {

// The books are kept in yuan; every rate is quoted against it.
inline constexpr std::string_view kBookCurrency = "CNY";

// How far back a missing day's rate may be taken from: weekends and the longest public holidays
// have no quotes, but a rate older than this no longer says what the money was worth.
inline constexpr int kMaxRateAgeDays = 10;

struct Rate {
  static constexpr std::int64_t kScale = 1'000'000;               // six decimals
  static constexpr std::int64_t kMaxMicros = 1'000'000 * kScale;  // a million yuan per unit
  std::int64_t micros = 0;

  static constexpr Rate one() { return Rate{kScale}; }
  // "7.1", "0.048123", "150": the decimal without trailing zeros (at least one decimal is kept
  // out, so whole rates read "150").
  std::string to_string() const;
  friend auto operator<=>(Rate, Rate) = default;
};

// A rate from text: digits with at most six decimals, above 0 and at most a million. No sign,
// exponent, separator or blank is accepted: a rate that is not exactly what was typed would
// convert every amount wrongly without anyone noticing.
Result<Rate> parse_rate(std::string_view text);
// A JSON string as parse_rate; a JSON number by its shortest decimal spelling (what the sender wrote).
Result<Rate> rate_from_json(const nlohmann::json& value);

// A currency code as the service keeps it: an ISO 4217 currency, upper case ("usd" → "USD"); see
// currency.h, which this passes on to.
Result<std::string> currency_code(std::string_view text);

// amount × from ÷ to, where from and to are the two currencies' rates against the yuan, rounded
// once to the cent, halves away from zero (1.005 → 1.01, −1.005 → −1.01). Refused when the result
// is beyond what Money can carry.
Result<Money> convert_amount(Money amount, Rate from, Rate to);


}  // namespace tovrel::rates

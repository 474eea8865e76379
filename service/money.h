#pragma once
// Money is integer cents, parsed once at the JSON edge and never held in a binary float.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "common/result.h"

namespace tovrel {

struct Money {
  std::int64_t cents = 0;

  // "12.30" → 1230, "-0.5" → -50, "7" → 700. A third decimal, a thousands separator, an exponent
  // or more than 15 digits before the point is refused (code "invalid").
  static Result<Money> parse(std::string_view text);
  // A JSON string as parse(); a JSON integer as whole units; a JSON number with a fraction by its
  // shortest decimal spelling, which is the decimal the sender wrote (JSON parsers hand such
  // numbers over as doubles, and the shortest round-trip form recovers the written digits).
  static Result<Money> from_json(const nlohmann::json& value);

  std::string to_string() const;  // "-12.30"

  friend Money operator+(Money a, Money b) { return {a.cents + b.cents}; }
  friend Money operator-(Money a, Money b) { return {a.cents - b.cents}; }
  friend Money operator-(Money a) { return {-a.cents}; }
  Money& operator+=(Money b) { cents += b.cents; return *this; }
  Money& operator-=(Money b) { cents -= b.cents; return *this; }
  friend auto operator<=>(Money, Money) = default;
};

}  // namespace tovrel

#pragma once
// Money is integer cents, parsed once at the JSON edge and never held in a binary float.
#include <compare>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "common/result.h"

namespace tovrel {

// Thrown by the operators instead of wrapping; code that can meet such sums uses checked_sum.
struct MoneyOverflow : std::overflow_error {
  MoneyOverflow() : std::overflow_error("money overflow") {}
};

struct Money {
  std::int64_t cents = 0;

  // The largest amount one value may carry: just under 10^13 yuan. Far beyond any ledger, and low
  // enough that even a million such lines add up inside 64 bits; sums are still checked.
  static constexpr std::int64_t kMaxCents = 999'999'999'999'999;

  // "12.30" → 1230, "-0.5" → -50, "7" → 700. A third decimal, a thousands separator, an exponent
  // or a magnitude above kMaxCents is refused (code "invalid").
  static Result<Money> parse(std::string_view text);
  // A JSON string as parse(); a JSON integer as whole units; a JSON number with a fraction by its
  // shortest decimal spelling, which is the decimal the sender wrote (JSON parsers hand such
  // numbers over as doubles, and the shortest round-trip form recovers the written digits).
  static Result<Money> from_json(const nlohmann::json& value);

  std::string to_string() const;  // "-12.30"

  // Exact or thrown (MoneyOverflow): a wrapped total would be a wrong balance that looks right.
  friend Money operator+(Money a, Money b) {
    Money out;
    if (__builtin_add_overflow(a.cents, b.cents, &out.cents)) throw MoneyOverflow();
    return out;
  }
  friend Money operator-(Money a, Money b) {
    Money out;
    if (__builtin_sub_overflow(a.cents, b.cents, &out.cents)) throw MoneyOverflow();
    return out;
  }
  friend Money operator-(Money a) { return Money{} - a; }
  Money& operator+=(Money b) { return *this = *this + b; }
  Money& operator-=(Money b) { return *this = *this - b; }
  friend auto operator<=>(Money, Money) = default;
};

// a + b, refused (code "invalid") when it does not fit: the failure-as-value form of operator+.
Result<Money> checked_add(Money a, Money b);
Result<Money> checked_sum(std::span<const Money> amounts);

}  // namespace tovrel

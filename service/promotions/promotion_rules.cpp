/*
 * Reads the figures that performance reports write as text: discount types map to two fixed codes,
 * percentages parse into basis points, and a spent share is derived from budget and spend.
 * squeezed_lower lets discount words match regardless of case, spacing and punctuation. The
 * functions touch no state. When text cannot be read they return nullopt, or for discount types
 * the text itself.
 */
#include "promotions/promotion_rules.h"

#include <algorithm>
#include <cctype>

namespace tovrel::promotions {

namespace {

// Keeps only letters and digits, lowercased, so "Percentage off" and "PERCENTAGE_OFF" both become
// "percentageoff".
std::string squeezed_lower(std::string_view text) {
  std::string out;
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string discount_type_code(std::string_view text) {
  const std::string key = squeezed_lower(text);
  for (std::string_view percent : {"percentofflistprice", "percentoff", "percentageoff", "percent"})
    if (key == percent) return std::string(kPercentOff);
  for (std::string_view amount : {"amountofflistprice", "amountoff", "moneyoff", "amount"})
    if (key == amount) return std::string(kAmountOff);
  // Only whole-key matches count, so "Buy one get one" matches neither list and comes back exactly
  // as written.
  return std::string(text);
}

// Trailing spaces and percent signs are trimmed first, then leading spaces, so "45,5 %" becomes
// "45,5".
std::optional<std::int64_t> percent_basis_points(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '%')) text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // The 12-character cap keeps whole far from overflow before the range check.
  if (text.empty() || text.size() > 12) return std::nullopt;
  std::int64_t whole = 0, fraction = 0;
  // -1 means no separator has been seen yet; after one, it counts the decimals read.
  int fraction_digits = -1;
  for (char c : text) {
    if (c == '.' || c == ',') {
      if (fraction_digits >= 0) return std::nullopt;
      fraction_digits = 0;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    if (fraction_digits < 0) {
      whole = whole * 10 + (c - '0');
    } else if (fraction_digits < 2) {
      fraction = fraction * 10 + (c - '0');
      ++fraction_digits;
    } else {
      return std::nullopt;  // a third decimal would be rounded away unseen
    }
  }
  // A separator with no decimals after it, as in "5.", is refused.
  if (fraction_digits == 0) return std::nullopt;
  // A single decimal is tenths, so "45.5" gives whole 45 and fraction 50, which is 4550.
  if (fraction_digits == 1) fraction *= 10;
  const std::int64_t bp = whole * 100 + fraction;
  // "100.01" gives 10001 and is refused, while "100" gives exactly 10000.
  if (whole > 100 || bp > 10'000) return std::nullopt;
  return bp;
}

std::optional<std::int64_t> spent_share(std::optional<std::int64_t> budget, std::optional<std::int64_t> spend) {
  if (!budget || !spend || *budget <= 0 || *spend < 0) return std::nullopt;
  // Spend at or above the budget caps the share at 10000, so overspending never reads above 100
  // percent.
  if (*spend >= *budget) return 10'000;
  // Money allows budgets near 10^15 cents, whose product with 20000 passes 64 bits.
  const __int128 doubled = static_cast<__int128>(*spend) * 20'000 / *budget;
  // Computes twice the basis points, truncated, then adds one and halves to round half up. For a
  // budget of 3 and a spend of 2, 40000 / 3 is 13333, and 13334 / 2 is 6667.
  return static_cast<std::int64_t>((doubled + 1) / 2);
}

}  // namespace tovrel::promotions

/*
 * Adds the money text under a key across rows exactly; malformed or overflowing input returns an
 * explanation instead, failing the test's comparison.
 */
#include "tests/support/money_text.h"

#include "money.h"

namespace tovrel::testing {

std::string money_sum(const nlohmann::json& rows, const std::string& key) {
  Money total;
  for (const auto& row : rows) {
    if (!row.contains(key) || !row[key].is_string()) return "no money text under " + key + " in " + row.dump();
    auto amount = Money::parse(row[key].get<std::string>());
    if (!amount) return "not money under " + key + ": " + row[key].dump();
    auto sum = checked_add(total, *amount);
    if (!sum) return "the sum under " + key + " overflows";
    total = *sum;
  }
  // Empty rows give the default Money's text.
  return total.to_string();
}

}  // namespace tovrel::testing

#pragma once
// Custom fee items' rules as plain functions: what a name may be, and whether a formula uses one.
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tovrel::profit {

inline constexpr std::size_t kMaxFeeItemNameChars = 10;

// The labels the gross-profit formula knows on its own; an item may not take one of their names,
// or a formula could not tell the two apart.
const std::vector<std::string_view>& system_formula_labels();

// The trimmed name, or why it cannot be one: blank, longer than kMaxFeeItemNameChars characters
// (not bytes), a system label, or holding a character the formula reads as an operator or bracket.
Result<std::string> checked_fee_item_name(std::string_view name);

// Whether the formula names the item as one whole term: "海运费" is not used by "海运费用+1".
bool formula_uses(std::string_view formula, std::string_view item_name);

}  // namespace tovrel::profit

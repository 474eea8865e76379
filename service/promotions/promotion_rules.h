#pragma once
// How the performance reports' own texts are read: plain functions, no database, no HTTP.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovrel::promotions {

inline constexpr std::string_view kPercentOff = "PERCENT_OFF_LIST_PRICE";
inline constexpr std::string_view kAmountOff = "AMOUNT_OFF_LIST_PRICE";

// The discount type as the page knows it: Amazon's own codes, or the words its reports and pages
// use for them ("Percentage off", "Money off"); anything else as written.
std::string discount_type_code(std::string_view text);

// "45.5", "45.5 %" or "45,5%" in hundredths of a percent; nullopt when not a share from 0 to 100.
std::optional<std::int64_t> percent_basis_points(std::string_view text);

// The share of the budget spent, in hundredths of a percent (rounded half up), when the report
// gives no share itself; nullopt without a positive budget.
std::optional<std::int64_t> spent_share(std::optional<std::int64_t> budget, std::optional<std::int64_t> spend);

}  // namespace tovrel::promotions

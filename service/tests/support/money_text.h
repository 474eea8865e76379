#pragma once
// Sums of the amounts the service writes as text ("-12.30"), for tests that check a total against
// its rows.
#include <string>

#include <nlohmann/json.hpp>

namespace tovrel::testing {

// The amounts `rows` carry under `key`, summed exactly and written as the service writes money. A
// value that is not money text makes the answer say so, so the test's comparison fails showing it.
std::string money_sum(const nlohmann::json& rows, const std::string& key);

}  // namespace tovrel::testing

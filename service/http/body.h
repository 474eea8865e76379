#pragma once
// Reading JSON request bodies. Every failure is an Error with code "invalid" and a message the
// interface can show as it is.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "http/request.h"

namespace tovrel::http {

// The body as a JSON object; an empty body reads as {}.
Result<nlohmann::json> json_body(const Request& req);

// A text field that must be present and not blank (surrounding blanks are kept: a password may
// begin with one). max_length counts bytes.
Result<std::string> required_text(const nlohmann::json& body, std::string_view key, std::size_t max_length = 200);
// Absent or null gives nullopt; any other non-text value is refused.
Result<std::optional<std::string>> optional_text(const nlohmann::json& body, std::string_view key,
                                                 std::size_t max_length = 200);
Result<std::optional<std::int64_t>> optional_integer(const nlohmann::json& body, std::string_view key);

// Blanks at both ends removed.
std::string trim(std::string_view text);

}  // namespace tovrel::http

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

// Deeper JSON is refused before it is built: printing, copying or comparing a value recurses once
// per level, and a request of a few hundred kilobytes of "[[[[" would otherwise end the process.
inline constexpr int kMaxJsonDepth = 64;

// Any JSON value, refused (code "invalid") when malformed or nested deeper than kMaxJsonDepth.
Result<nlohmann::json> parse_json(std::string_view text);
// The body as a JSON object; an empty body reads as {}.
Result<nlohmann::json> json_body(const Request& req);
// The body as a JSON array (a batch of ids, say); refusal is the message when it is something else.
Result<nlohmann::json> json_array_body(const Request& req, std::string_view refusal);

// A text field that must be present and not blank (surrounding blanks are kept: a password may
// begin with one). max_length counts bytes.
Result<std::string> required_text(const nlohmann::json& body, std::string_view key, std::size_t max_length = 200);
// Absent or null gives nullopt; any other non-text value is refused.
Result<std::optional<std::string>> optional_text(const nlohmann::json& body, std::string_view key,
                                                 std::size_t max_length = 200);
Result<std::optional<std::int64_t>> optional_integer(const nlohmann::json& body, std::string_view key);

// Blanks at both ends removed.
std::string trim(std::string_view text);

// How a refusal quotes any JSON value: texts by excerpt (common/text.h), other values by kind,
// never by dump().
std::string describe(const nlohmann::json& value);

}  // namespace tovrel::http

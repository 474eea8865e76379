#pragma once
// Reading JSON request bodies. Every failure is an Error with code "invalid" and a message the
// interface can show as it is.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "date.h"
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
// A whole number given as a JSON number or as digit text; absent, null and "" give nullopt.
Result<std::optional<std::int64_t>> optional_integer(const nlohmann::json& body, std::string_view key);
// A positive id from a JSON number or digit text (ids travel as text: a JavaScript number cannot
// hold every 64-bit id); absent, null and "" give nullopt.
Result<std::optional<std::int64_t>> optional_id(const nlohmann::json& body, std::string_view key);
// The same from a path segment or query value; key names it in the refusal.
Result<std::optional<std::int64_t>> id_from_text(std::string_view text, std::string_view key);

// ---- query values ---------------------------------------------------------------------------

// The trimmed value, nullopt when absent or blank.
std::optional<std::string> text_query(const Request& req, std::string_view key);
// One digit from low to high ("0".."9"), the shape of status and type filters; nullopt when blank.
Result<std::optional<int>> digit_query(const Request& req, std::string_view key, int low, int high);
// "YYYY-MM" (a month filter) or a full date. The start of a month is its first day, the end of a
// month (end = true) its last.
Result<std::optional<Date>> month_query(const Request& req, std::string_view key, bool end);

// Blanks at both ends removed.
std::string trim(std::string_view text);

// Every byte but letters, digits and "-_.~" as %XX: safe as a query value, a form field or a path segment.
std::string percent_encode(std::string_view text);

// How a refusal quotes any JSON value: texts by excerpt (common/text.h), other values by kind,
// never by dump().
std::string describe(const nlohmann::json& value);

}  // namespace tovrel::http

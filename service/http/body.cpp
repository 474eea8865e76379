/*
 * Reads request bodies and query values into typed results. parse_json first scans the raw text
 * for nesting depth and only then builds the value, without exceptions. json_body and
 * json_array_body build on it, and the field readers take the parsed object they return. The query
 * readers start from text_query's trimmed value. Every refusal goes through invalid with a message
 * in two languages.
 */
#include "http/body.h"

#include <cctype>
#include <charconv>

#include "common/text.h"
#include "errors.h"
#include "i18n.h"
#include "json_text.h"

namespace tovrel::http {

namespace {
// Counts brackets outside strings; cheaper than building the value and safe whatever the input.
bool nested_deeper_than(std::string_view text, int limit) {
  // Only opening brackets are checked against the limit. For "[[1]]" with limit 1, the second '['
  // makes depth 2 and the scan stops with true.
  int depth = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    // Inside a string a backslash hides the next character, so an escaped quote in "a\"[" neither
    // ends the string nor lets the '[' count.
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') in_string = true;
    else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') --depth;
  }
  return false;
}
}  // namespace

Result<nlohmann::json> parse_json(std::string_view text) {
  if (nested_deeper_than(text, kMaxJsonDepth))
    return invalid(tr("请求内容嵌套超过 ", "The request is nested deeper than ") + std::to_string(kMaxJsonDepth) + tr(" 层", " levels"));
  // With no callback and exceptions turned off, malformed text gives a discarded value instead of
  // throwing, and the next line checks for that.
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return invalid(tr("请求内容不是有效的 JSON", "The request is not valid JSON"));
  return parsed;
}

Result<nlohmann::json> json_body(const Request& req) {
  // A body of only blanks counts as an empty object. json_array_body has no such case, so an empty
  // body fails to parse there.
  if (trim(req.body()).empty()) return nlohmann::json::object();
  auto parsed = parse_json(req.body());
  if (!parsed) return parsed.error();
  if (!parsed->is_object()) return invalid(tr("请求内容必须是 JSON 对象", "The request must be a JSON object"));
  return parsed;
}

Result<nlohmann::json> json_array_body(const Request& req, std::string_view refusal) {
  auto parsed = parse_json(req.body());
  if (!parsed) return parsed.error();
  if (!parsed->is_array()) return invalid(std::string(refusal));
  return parsed;
}

Result<std::optional<std::string>> optional_text(const nlohmann::json& body, std::string_view key,
                                                 std::size_t max_length) {
  auto it = body.find(key);
  // A missing key and an explicit null both read as absent.
  if (it == body.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return invalid(tr("字段 ", "Field ") + std::string(key) + tr(" 必须是文本", " must be text"));
  auto value = it->get<std::string>();
  // The length is counted in bytes, so a multi-byte character uses several of max_length.
  if (value.size() > max_length) return invalid(tr("字段 ", "Field ") + std::string(key) + tr(" 过长", " is too long"));
  return std::optional<std::string>{std::move(value)};
}

Result<std::string> required_text(const nlohmann::json& body, std::string_view key, std::size_t max_length) {
  auto value = optional_text(body, key, max_length);
  if (!value) return value.error();
  // Blank means blank after trimming, but the value returned keeps its surrounding blanks.
  if (!*value || trim(**value).empty()) return invalid(tr("缺少字段 ", "Missing field ") + std::string(key));
  return std::move(**value);
}

Result<std::optional<std::int64_t>> optional_integer(const nlohmann::json& body, std::string_view key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::optional<std::int64_t>{};
  if (it->is_number_integer()) return std::optional<std::int64_t>{it->get<std::int64_t>()};
  if (it->is_string()) {
    const auto text = it->get<std::string>();
    // Empty text counts as absent, while text of only blanks reaches from_chars and is refused.
    if (text.empty()) return std::optional<std::int64_t>{};
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes an optional '-' but no blanks or '+', and the whole text must be consumed.
    // "12" is read, but "12abc", " 12" and values beyond 64 bits are refused.
    if (ec == std::errc() && end == text.data() + text.size()) return std::optional<std::int64_t>{value};
  }
  // Fractions such as 1.5, booleans, arrays and objects all end here.
  return invalid(tr("字段 ", "Field ") + std::string(key) + tr(" 必须是整数", " must be a whole number"));
}

Result<std::optional<std::int64_t>> id_from_text(std::string_view text, std::string_view key) {
  if (text.empty()) return std::optional<std::int64_t>{};
  std::int64_t id = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  // Zero and negative numbers are refused along with malformed text, so any id returned is at
  // least 1.
  if (ec != std::errc() || end != text.data() + text.size() || id < 1)
    return invalid(std::string(key) + tr(" 不是有效的编号", " is not a valid id"));
  return std::optional<std::int64_t>{id};
}

Result<std::optional<std::int64_t>> optional_id(const nlohmann::json& body, std::string_view key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::optional<std::int64_t>{};
  if (it->is_number_integer()) {
    const auto id = it->get<std::int64_t>();
    if (id < 1) return invalid(std::string(key) + tr(" 不是有效的编号", " is not a valid id"));
    return std::optional<std::int64_t>{id};
  }
  // Text ids go through id_from_text, so "" gives nullopt there too.
  if (it->is_string()) return id_from_text(it->get<std::string>(), key);
  return invalid(std::string(key) + tr(" 不是有效的编号", " is not a valid id"));
}

std::optional<std::string> text_query(const Request& req, std::string_view key) {
  // An absent query value and a blank one are handled alike.
  std::string text = trim(req.query(key).value_or(""));
  if (text.empty()) return std::nullopt;
  return text;
}

Result<std::optional<int>> digit_query(const Request& req, std::string_view key, int low, int high) {
  const auto text = text_query(req, key);
  if (!text) return std::optional<int>{};
  // One character is compared against the digit range. With low 1 and high 3, "2" gives 2, while
  // "4", "12" and "02" are refused.
  if (text->size() == 1 && (*text)[0] >= '0' + low && (*text)[0] <= '0' + high)
    return std::optional<int>{(*text)[0] - '0'};
  return invalid(tr("字段 ", "Field ") + std::string(key) + tr(" 无效：", " is not valid: ") + excerpt(*text));
}

Result<std::optional<Date>> month_query(const Request& req, std::string_view key, bool end) {
  const auto text = text_query(req, key);
  if (!text) return std::optional<Date>{};
  // A full date is tried first. Otherwise "2026-03" becomes "2026-03-01", and end chooses between
  // that first day and the month's last.
  if (auto full = Date::parse(*text)) return std::optional<Date>{*full};
  if (text->size() == 7 && (*text)[4] == '-')
    if (auto first = Date::parse(*text + "-01"))
      return std::optional<Date>{end ? last_day_of_month(first->year, first->month) : *first};
  return invalid(tr("字段 ", "Field ") + std::string(key) + tr(" 应为 YYYY-MM：", " should be YYYY-MM: ") + excerpt(*text));
}

std::string trim(std::string_view text) { return tovrel::trim(text); }

std::string percent_encode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    // The byte is widened to unsigned char before the isalnum call. Every other byte, including
    // those above 127, is written as two hex digits, so a space becomes %20.
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high four bits come first, then the low four.
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string describe(const nlohmann::json& value) { return tovrel::describe(value); }

}  // namespace tovrel::http

/*
 * Turns a rule's text settings into a `Structure`, a `Reset` and template settings, and then
 * composes codes from them without touching storage. `level_for_parent` decides which level and
 * width a parent code implies. `next_sequence` advances a counter inside that width, and `compose`
 * pads the number into the level or token layout and checks the length bounds. Widths are capped
 * at 18 digits, so the largest number of any width fits an int64 and the exhaustion checks cannot
 * overflow. Refusals are `invalid` for bad input and `conflict` for used-up serials or codes out
 * of bounds.
 */
#include "code/code_rules.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "errors.h"
#include "i18n.h"

namespace tovrel::code {

namespace {

constexpr int kMaxWidth = 18;  // 10^18 - 1 still fits an int64

// The largest number the width holds: 4 gives 9999 and 0 gives 0. Callers keep width within 18, so
// the product never overflows.
std::int64_t max_of_width(int width) {
  std::int64_t m = 1;
  for (int i = 0; i < width; ++i) m *= 10;
  return m - 1;
}

// Zeros are added on the left only. A number longer than the width is returned whole: 7 at width 4
// gives "0007", and 12345 at width 4 gives "12345".
std::string padded(std::int64_t n, int width) {
  std::string digits = std::to_string(n);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

std::string two(int n) { return padded(n, 2); }

bool all_digits(std::string_view s) {
  // An empty string is not digits, so empty segments and level parts are refused.
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so a Chinese character
// counts once against the length bounds.
std::size_t code_points(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

Error exhausted() { return conflict(tr("流水号已用尽", "The serial numbers are used up")); }

std::optional<std::string> date_token(std::string_view t, const Date& d) {
  // The year is padded to four digits before YY takes its last two, so YY is always two digits.
  const std::string yyyy = padded(d.year, 4), yy = yyyy.substr(2);
  if (t == "YYYY") return yyyy;
  if (t == "YY") return yy;
  if (t == "MM") return two(d.month);
  if (t == "DD") return two(d.day);
  if (t == "YYYYMM") return yyyy + two(d.month);
  if (t == "YYYYMMDD") return yyyy + two(d.month) + two(d.day);
  if (t == "YYMM") return yy + two(d.month);
  if (t == "YYMMDD") return yy + two(d.month) + two(d.day);
  return std::nullopt;
}

// "SEQ" (the rule's width) or "SEQ6"; nullopt when the token is something else.
std::optional<int> seq_token(std::string_view t, int default_width) {
  // "SEQ" followed by anything but digits, such as "SEQX", is not a serial token and falls through
  // to a literal segment.
  if (t.substr(0, 3) != "SEQ") return std::nullopt;
  if (t.size() == 3) return default_width;
  if (!all_digits(t.substr(3))) return std::nullopt;
  int w = 0;
  // If the digits overflow an int, from_chars leaves w at 0, which parse_structure then refuses as
  // under 1.
  std::from_chars(t.data() + 3, t.data() + t.size(), w);
  return w;
}

// At least one character is needed between the braces, so "{}" is not a parameter.
bool is_param_token(std::string_view t) { return t.size() > 2 && t.front() == '{' && t.back() == '}'; }

// The width of the first SEQ token, falling back to the rule's width. parse_structure allows
// exactly one SEQ token.
int seq_width_of(const RuleShape& rule) {
  for (const auto& t : rule.structure.tokens)
    if (auto w = seq_token(t, rule.seq_width)) return *w;
  return rule.seq_width;
}

}  // namespace

Result<std::int64_t> parse_whole(std::string_view text, std::string_view field) {
  std::int64_t value = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, value);
  // from_chars accepts a leading '-' but no '+' and no spaces. ptr != end also refuses trailing
  // characters such as "12a" or "1.5".
  if (text.empty() || ec != std::errc() || ptr != end)
    return invalid(std::string(field) + tr("必须是整数：", " must be a whole number: ") + std::string(text.substr(0, 40)));
  return value;
}

Result<Structure> parse_structure(std::string_view text) {
  auto bad = [&](std::string_view why) {
    return invalid(tr("编码结构无效：", "Invalid code structure: ") + std::string(text.substr(0, 60)) + " (" + std::string(why) + ")");
  };
  if (text.empty()) return bad(tr("为空", "empty"));
  Structure s;
  // Digits and dashes only: level widths.
  bool level_form = true;
  // Any character other than a digit or '-' switches the text to the token form, split on '+'.
  for (char c : text)
    if (!(c == '-' || (c >= '0' && c <= '9'))) level_form = false;
  if (level_form) {
    std::size_t start = 0;
    // Each part between dashes is one level width: "4-2-2" gives {4, 2, 2}. A leading, doubled or
    // trailing dash leaves an empty part, which all_digits refuses.
    while (start <= text.size()) {
      const auto dash = text.find('-', start);
      const auto part = text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
      if (!all_digits(part)) return bad(tr("级长必须是数字", "level widths must be numbers"));
      int w = 0;
      std::from_chars(part.data(), part.data() + part.size(), w);
      // The size check limits a width to two characters, so "004" is refused even though its value
      // is in range.
      if (w < 1 || w > kMaxWidth || part.size() > 2) return bad(tr("级长应在 1 到 18 之间", "level widths are 1 to 18"));
      s.widths.push_back(w);
      if (dash == std::string_view::npos) break;
      start = dash + 1;
    }
    return s;
  }
  int seqs = 0;
  std::size_t start = 0;
  while (true) {
    const auto plus = text.find('+', start);
    const auto part = text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    // "A++B", a leading '+' and a trailing '+' all leave an empty segment.
    if (part.empty()) return bad(tr("段不能为空", "a segment is empty"));
    // The fallback 4 here only validates a bare "SEQ". compose uses the rule's own width for it.
    if (auto w = seq_token(part, 4)) {
      if (*w < 1 || *w > kMaxWidth) return bad(tr("流水号位数应在 1 到 18 之间", "SEQ width is 1 to 18"));
      ++seqs;
    }
    // A segment that starts with '{' must also end with '}' and contain a key. Any other unknown
    // segment is kept as literal text.
    if (part.front() == '{' && !is_param_token(part)) return bad(tr("参数段应写作 {参数键}", "a parameter is written {key}"));
    s.tokens.emplace_back(part);
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // Both zero and two or more SEQ tokens are refused, so seq_width_of and compose always find
  // exactly one.
  if (seqs != 1) return bad(tr("须恰有一个 SEQ 段", "it needs exactly one SEQ segment"));
  return s;
}

Result<Reset> parse_reset(std::string_view text) {
  if (text == "NEVER") return Reset::never;
  if (text == "DAILY") return Reset::daily;
  if (text == "MONTHLY") return Reset::monthly;
  if (text == "YEARLY") return Reset::yearly;
  return invalid(tr("重置频率无效：", "Invalid reset frequency: ") + std::string(text.substr(0, 40)));
}

std::string_view reset_text(Reset r) {
  switch (r) {
    case Reset::daily: return "DAILY";
    case Reset::monthly: return "MONTHLY";
    case Reset::yearly: return "YEARLY";
    // Any value other than the three resetting ones is written as "NEVER".
    default: return "NEVER";
  }
}

Result<TemplateSettings> parse_template(const std::optional<std::string>& json_text) {
  TemplateSettings out;
  // A missing or empty template leaves the defaults: step 1 and width 4.
  if (!json_text || json_text->empty()) return out;
  // Parsing with exceptions off returns a discarded value on bad JSON instead of throwing.
  auto doc = nlohmann::json::parse(*json_text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object())
    return invalid(tr("规则模板必须是 JSON 对象", "The rule template must be a JSON object"));
  // A key that is absent keeps its default. An integer, or a string that parse_whole accepts, must
  // lie within [low, high]. Any other JSON type leaves n empty and is refused with the range
  // message.
  auto whole = [&](const char* key, std::int64_t low, std::int64_t high, std::int64_t& slot) -> Result<void> {
    if (!doc.contains(key)) return {};
    const auto& v = doc[key];
    std::optional<std::int64_t> n;
    if (v.is_number_integer()) n = v.get<std::int64_t>();
    else if (v.is_string()) {
      auto parsed = parse_whole(v.get<std::string>(), key);
      if (!parsed) return parsed.error();
      n = *parsed;
    }
    if (!n || *n < low || *n > high)
      return invalid(tr("规则模板中的 ", "Rule template ") + key + tr(" 应在 ", " must be from ") + std::to_string(low) +
                     tr(" 到 ", " to ") + std::to_string(high));
    slot = *n;
    return {};
  };
  // The width is read into an int64 first and narrowed after the check. The range of 1 to 18 makes
  // the cast exact.
  std::int64_t width = out.seq_width;
  if (auto ok = whole("step", 1, 1'000'000, out.step); !ok) return ok.error();
  if (auto ok = whole("seqLength", 1, kMaxWidth, width); !ok) return ok.error();
  out.seq_width = static_cast<int>(width);
  return out;
}

// The result is the whole text of the day, or its first 7 or 4 characters. NEVER gives "".
std::string period_of(Reset reset, const Date& day) {
  switch (reset) {
    case Reset::daily: return day.to_string();
    case Reset::monthly: return day.to_string().substr(0, 7);
    case Reset::yearly: return day.to_string().substr(0, 4);
    default: return "";
  }
}

Result<Level> level_for_parent(const RuleShape& rule, const std::optional<std::string>& parent_code) {
  // A token-form rule has a single level, numbered at its SEQ width.
  if (!rule.structure.levels()) return Level{0, seq_width_of(rule)};
  const auto& widths = rule.structure.widths;
  if (!parent_code || parent_code->empty()) return Level{0, widths[0]};
  const std::string& parent = *parent_code;
  auto wrong = [&] {
    return invalid(tr("父级编码与编码结构不符：", "The parent code does not fit the code structure: ") + parent.substr(0, 40) +
                   " (" + rule.structure_text + ")");
  };
  std::size_t levels = 0;
  // With a separator, the parent is split on it, and each part must be exactly the width of its
  // level and all digits. For widths {4,2,2} and ".", "1001.01" gives 2 levels, and a part such as
  // "1" or "001" is refused.
  if (!rule.separator.empty()) {
    std::size_t start = 0;
    while (true) {
      const auto at = parent.find(rule.separator, start);
      const auto part = parent.substr(start, at == std::string::npos ? std::string::npos : at - start);
      // The levels check comes first, so a parent with more parts than the structure has levels is
      // refused before widths is indexed.
      if (levels >= widths.size() || static_cast<int>(part.size()) != widths[levels] || !all_digits(part)) return wrong();
      ++levels;
      if (at == std::string::npos) break;
      start = at + rule.separator.size();
    }
  } else {
    std::size_t total = 0;
    while (levels < widths.size() && total < parent.size()) total += widths[levels++];
    if (total != parent.size() || !all_digits(parent)) return wrong();
  }
  // A parent that already fills every level, such as "1001.01.01" for {4,2,2}, cannot be extended.
  if (levels >= widths.size())
    return invalid(tr("父级编码已是末级，不能再有下级：", "The parent code is at the last level and cannot have children: ") +
                   parent.substr(0, 40));
  return Level{static_cast<int>(levels), widths[levels]};
}

Result<std::int64_t> next_sequence(const RuleShape& rule, const Level& level, std::int64_t last) {
  // A negative stored value counts as 0, so the first number is the step itself.
  if (last < 0) last = 0;
  const std::int64_t limit = max_of_width(level.width);
  // Written as step > limit - last so the check itself cannot overflow. At width 2 with step 1, 98
  // gives 99 and 99 is refused.
  if (last > limit || rule.step > limit - last) return exhausted();
  return last + rule.step;
}

Result<std::string> compose(const RuleShape& rule, const ComposeInput& in, std::int64_t seq) {
  // The level is worked out again from the parent, so the width used for padding matches the one
  // next_sequence checked.
  auto level = level_for_parent(rule, in.parent_code);
  if (!level) return level.error();
  if (seq < 0 || seq > max_of_width(level->width)) return exhausted();
  std::string code;
  if (rule.structure.levels()) {
    // Level codes are the digits of the tree alone: a child must begin with its parent's code, so a
    // prefix or suffix would break that. They are for the token form.
    if (level->index > 0) code = *in.parent_code + rule.separator;
    code += padded(seq, level->width);
  } else {
    std::vector<std::string> parts;
    for (const auto& t : rule.structure.tokens) {
      // Segments are tried in a fixed order: SEQ, date, TYPE, PARENT, parameter, then literal. A
      // segment named like a date token is therefore never literal.
      if (auto w = seq_token(t, rule.seq_width)) {
        parts.push_back(padded(seq, *w));
      } else if (auto d = date_token(t, in.day)) {
        parts.push_back(*d);
      } else if (t == "TYPE") {
        if (in.business_type.empty()) return invalid(tr("编码结构含 TYPE，业务类型不能为空", "The structure has TYPE: the business type cannot be empty"));
        parts.push_back(in.business_type);
      } else if (t == "PARENT") {
        if (!in.parent_code || in.parent_code->empty())
          return invalid(tr("编码结构含 PARENT，父级编码不能为空", "The structure has PARENT: the parent code cannot be empty"));
        parts.push_back(*in.parent_code);
      } else if (is_param_token(t)) {
        const std::string key = t.substr(1, t.size() - 2);
        auto it = in.params.find(key);
        // An optional parameter left blank drops its segment rather than leaving a double separator.
        if (it == in.params.end() || it->second.empty()) continue;
        parts.push_back(it->second);
      } else {
        parts.push_back(t);
      }
    }
    // The prefix and suffix are joined without the separator. Only segments are separated. With
    // tokens "TYPE+SEQ", type "AB", seq 7, width 4, "-" and prefix "X", the code is "XAB-0007".
    code = rule.prefix;
    for (std::size_t i = 0; i < parts.size(); ++i) code += (i ? rule.separator : "") + parts[i];
    code += rule.suffix;
  }
  // The length is counted in code points and includes the parent, prefix and suffix.
  const auto length = static_cast<std::int64_t>(code_points(code));
  // The maximum is checked first. A code that breaks either bound is refused, and the message
  // carries the code.
  if (rule.max_length && length > *rule.max_length)
    return conflict(tr("编码长度超过最大长度 ", "The code is longer than the maximum length ") + std::to_string(*rule.max_length) +
                    ": " + code);
  if (rule.min_length && length < *rule.min_length)
    return conflict(tr("编码长度不足最小长度 ", "The code is shorter than the minimum length ") + std::to_string(*rule.min_length) +
                    ": " + code);
  return code;
}

bool flag_is_true(std::string_view text) {
  std::string lower;
  // Only ASCII letters change case, so "TRUE" and "True" both match.
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "1" || lower == "true") return true;
  if (lower.empty()) return false;
  // A non-zero number reads as true as well.
  std::int64_t n = 0;
  auto [ptr, ec] = std::from_chars(lower.data(), lower.data() + lower.size(), n);
  // "-2" and "07" read as true. "0", "yes" and "1x" read as false.
  return ec == std::errc() && ptr == lower.data() + lower.size() && n != 0;
}

}  // namespace tovrel::code

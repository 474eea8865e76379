#pragma once
// How a code is composed from a rule, with no database and no HTTP: the structure read once, the
// period a sequence belongs to, and the code for one sequence number. The generation call and the
// tests use the same functions, so what the tests show is what users get.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "date.h"

namespace tovrel::code {

enum class Reset { never, daily, monthly, yearly };

// Either level widths ("4-2-2": a child code extends its parent's by the next width) or tokens
// joined by "+" ("TYPE+YYYYMM+{dept}+SEQ").
struct Structure {
  std::vector<int> widths;          // set for the level form
  std::vector<std::string> tokens;  // set for the token form
  bool levels() const { return !widths.empty(); }
};

struct RuleShape {
  std::string structure_text;
  Structure structure;
  std::string separator, prefix, suffix;
  Reset reset = Reset::never;
  std::int64_t step = 1;
  int seq_width = 4;                 // digits of SEQ in the token form
  std::optional<std::int64_t> min_length, max_length;
};

// What one generation call supplies besides the sequence number.
struct ComposeInput {
  Date day;                          // the business day, in the organisation's calendar
  std::string business_type;
  std::optional<std::string> parent_code;
  std::map<std::string, std::string> params;
};

// A whole number from text, refusing anything else (signs other than a leading "-", blanks
// inside, decimals, overflow); field names the value in the refusal.
Result<std::int64_t> parse_whole(std::string_view text, std::string_view field);

Result<Structure> parse_structure(std::string_view text);
Result<Reset> parse_reset(std::string_view text);
std::string_view reset_text(Reset r);

// Reads the step and serial width out of the rule template (JSON object, optional keys "step" and
// "seqLength"); anything else in it is left alone.
struct TemplateSettings {
  std::int64_t step = 1;
  int seq_width = 4;
};
Result<TemplateSettings> parse_template(const std::optional<std::string>& json_text);

// The period a sequence runs in: "" never resets, else the day, month or year of day.
std::string period_of(Reset reset, const Date& day);

// The sequence key of level codes is the parent: the level being numbered and its width.
struct Level {
  int index = 0;   // 0 for a top-level code
  int width = 0;
};
Result<Level> level_for_parent(const RuleShape& rule, const std::optional<std::string>& parent_code);

// The code for sequence number seq. Refuses a number wider than its segment ("流水号已用尽"), a
// missing parameter, and a code outside the rule's length bounds.
Result<std::string> compose(const RuleShape& rule, const ComposeInput& in, std::int64_t seq);

// The number that follows last (step added), refused when it no longer fits the segment.
Result<std::int64_t> next_sequence(const RuleShape& rule, const Level& level, std::int64_t last);

// A flag from text or JSON as the pages send it: "1"/"true" in any case, or a non-zero number.
bool flag_is_true(std::string_view text);

}  // namespace tovrel::code

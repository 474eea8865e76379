// How codes are composed: level widths, tokens, resets over a month boundary, exhausted widths,
// and the lengths a rule allows.
#include <gtest/gtest.h>

#include "code/code_rules.h"
#include "code/code_tables.h"

namespace tovrel::code {
namespace {

// Tests for the rule helpers, each built as a table of cases run in a loop and tagged with the
// case name so a failure names its row. The helper `shape` turns structure text into a `RuleShape`
// through `parse_structure`, and flags a test failure when the text is refused. The cases then
// drive `compose`, `next_sequence`, `period_of`, `parse_template`, `parse_whole` and
// `flag_is_true` directly. The last test sends JSON bodies through `read_form` against
// `rules_table()`.
RuleShape shape(const std::string& structure, const std::string& sep = "", const std::string& prefix = "",
                const std::string& suffix = "") {
  RuleShape r;
  r.structure_text = structure;
  auto s = parse_structure(structure);
  EXPECT_TRUE(s) << structure << ": " << (s ? "" : s.error().message);
  if (s) r.structure = *s;
  r.separator = sep;
  r.prefix = prefix;
  r.suffix = suffix;
  return r;
}

// One compose case: the rule's shape, an optional parent code, the sequence number to place, and
// the code `compose` must return.
struct ComposeCase {
  std::string name, structure, sep, prefix, suffix;
  std::optional<std::string> parent;
  std::int64_t seq;
  std::string expected;  // "" when refused
};

TEST(CodeCompose, BuildsCodesFromStructures) {
  // A fixed day makes the date tokens predictable: YYYYMM gives 202603, YYMMDD 260307 and DD 07.
  const Date day{2026, 3, 7};
  const std::vector<ComposeCase> cases = {
      {"top level of 4-2-2", "4-2-2", "", "", "", std::nullopt, 1, "0001"},
      {"child extends its parent", "4-2-2", "", "", "", "1001", 3, "100103"},
      {"grandchild", "4-2-2", "", "", "", "100103", 12, "10010312"},
      {"separated levels", "4-2-2", ".", "", "", "1001.03", 5, "1001.03.05"},
      {"last level has no children", "4-2-2", "", "", "", "10010312", 1, ""},
      {"parent not on a level boundary", "4-2-2", "", "", "", "10010", 1, ""},
      {"parent with letters", "4-2-2", "", "", "", "10A1", 1, ""},
      {"prefix is left off level codes", "4-2-2", "", "P", "S", std::nullopt, 7, "0007"},
      {"month and sequence", "YYYYMM+SEQ", "", "", "", std::nullopt, 42, "2026030042"},
      {"type, year, separator, prefix, suffix", "TYPE+YYYY+SEQ", "-", "V", "X", std::nullopt, 9, "VPZ-2026-0009X"},
      {"parameters in order, sized SEQ", "{dept}+YYMMDD+{site}+SEQ3", "_", "", "", std::nullopt, 5, "FIN_260307_CN_005"},
      {"parent token", "PARENT+SEQ2", ".", "", "", "A01", 4, "A01.04"},
      {"parent token without a parent", "PARENT+SEQ2", ".", "", "", std::nullopt, 4, ""},
      {"literal segment", "INV+DD+SEQ2", "", "", "", std::nullopt, 99, "INV0799"},
      {"sequence wider than its segment", "YYYY+SEQ2", "", "", "", std::nullopt, 100, ""},
      {"level sequence wider than its width", "2-2", "", "", "", std::nullopt, 100, ""},
  };
  for (const auto& c : cases) {
    // Every case shares the type "PZ" and the parameters dept=FIN and site=CN, so "TYPE+YYYY+SEQ"
    // with prefix V, suffix X and "-" yields "VPZ-2026-0009X". The prefix and suffix wrap the
    // whole code without a separator, and a bare SEQ pads to four digits.
    ComposeInput in{day, "PZ", c.parent, {{"dept", "FIN"}, {"site", "CN"}}};
    auto code = compose(shape(c.structure, c.sep, c.prefix, c.suffix), in, c.seq);
    // An empty expectation means `compose` must refuse; if it gave a code anyway, that code is
    // printed.
    if (c.expected.empty()) EXPECT_FALSE(code) << c.name << " gave " << (code ? *code : "");
    else {
      // ASSERT rather than EXPECT, so `*code` on the next line is never reached when `compose`
      // refused.
      ASSERT_TRUE(code) << c.name << ": " << code.error().message;
      EXPECT_EQ(*code, c.expected) << c.name;
    }
  }
}

TEST(CodeCompose, OptionalParameterLeftBlankDropsItsSegment) {
  // The dept parameter is given but blank.
  ComposeInput in{Date{2026, 1, 2}, "T", std::nullopt, {{"dept", ""}}};
  // The blank segment vanishes together with its separator, giving "2026-01" rather than
  // "2026--01".
  auto code = compose(shape("YYYY+{dept}+SEQ2", "-"), in, 1);
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, "2026-01");
}

TEST(CodeCompose, LengthBoundsRefuseCodesOutsideThem) {
  auto r = shape("YYYY+SEQ");  // 8 characters
  ComposeInput in{Date{2026, 1, 2}, "T", std::nullopt, {}};
  struct Case { std::optional<std::int64_t> min, max; bool ok; };
  // Both bounds are inclusive and either may be absent: 8..8 accepts the 8-character code, while a
  // minimum of 9 or a maximum of 7 refuses it.
  for (const auto& c : std::vector<Case>{{8, 8, true}, {9, std::nullopt, false}, {std::nullopt, 7, false}, {1, 20, true}}) {
    r.min_length = c.min;
    r.max_length = c.max;
    EXPECT_EQ(static_cast<bool>(compose(r, in, 1)), c.ok) << c.min.value_or(-1) << ".." << c.max.value_or(-1);
  }
}

TEST(CodeSequence, ResetsByPeriodAcrossAMonthBoundary) {
  const Date last_of_jan{2026, 1, 31}, first_of_feb{2026, 2, 1}, first_of_next_year{2027, 1, 1};
  struct Case { Reset reset; Date a, b; bool same_sequence; };
  const std::vector<Case> cases = {
      {Reset::never, last_of_jan, first_of_feb, true},
      {Reset::daily, last_of_jan, first_of_feb, false},
      {Reset::monthly, last_of_jan, first_of_feb, false},
      {Reset::monthly, Date{2026, 2, 1}, Date{2026, 2, 28}, true},
      {Reset::yearly, last_of_jan, first_of_feb, true},
      {Reset::yearly, Date{2026, 12, 31}, first_of_next_year, false},
      {Reset::daily, first_of_feb, first_of_feb, true},
  };
  // Two dates share a sequence exactly when `period_of` gives them the same key under that reset.
  for (const auto& c : cases)
    EXPECT_EQ(period_of(c.reset, c.a) == period_of(c.reset, c.b), c.same_sequence)
        << reset_text(c.reset) << " " << c.a.to_string() << " / " << c.b.to_string();
  // The monthly key is the year and month joined by "-".
  EXPECT_EQ(period_of(Reset::monthly, last_of_jan), "2026-01");
}

TEST(CodeSequence, NextNumberStepsAndRefusesWhenTheWidthIsUsedUp) {
  // SEQ2 holds at most 99, so with step 5: 0→5, 90→95, 94→99. From 95 the next would be 100, which
  // is too wide, and it is refused.
  auto r = shape("YYYY+SEQ2");
  r.step = 5;
  const Level level{0, 2};
  struct Case { std::int64_t last; std::optional<std::int64_t> next; };
  for (const auto& c : std::vector<Case>{{0, 5}, {90, 95}, {94, 99}, {95, std::nullopt}, {99, std::nullopt}}) {
    auto n = next_sequence(r, level, c.last);
    if (c.next) {
      ASSERT_TRUE(n) << c.last;
      EXPECT_EQ(*n, *c.next);
    } else {
      ASSERT_FALSE(n) << c.last;
      // The refusal must carry the exhausted-sequence message, not just any error.
      EXPECT_NE(n.error().message.find("流水号已用尽"), std::string::npos);
    }
  }
}

TEST(CodeStructure, RefusesStructuresThatCannotIssueCodes) {
  // Refused structures: an empty one, one with no sequence, a doubled sequence, an empty or
  // zero-width level, an empty segment, an unclosed parameter, a sequence width of 19, and a level
  // width of 123.
  for (const char* bad : {"", "YYYY", "SEQ+SEQ", "4--2", "4-0", "YYYY++SEQ", "{dept+SEQ", "SEQ19", "4-2-123"})
    EXPECT_FALSE(parse_structure(bad)) << bad;
  // A single level, a bare sequence and a parameter segment are each enough to issue codes.
  for (const char* good : {"4-2-2", "8", "SEQ", "YYYYMM+SEQ", "TYPE+YYYY+SEQ6", "{a}+SEQ"}) EXPECT_TRUE(parse_structure(good)) << good;
}

TEST(CodeTemplate, ReadsStepAndWidthStrictly) {
  struct Case { std::optional<std::string> text; bool ok; std::int64_t step; int width; };
  const std::vector<Case> cases = {
      {std::nullopt, true, 1, 4},       {"{}", true, 1, 4},
      {R"({"step":2,"seqLength":6})", true, 2, 6}, {R"({"step":"3"})", true, 3, 4},
      {R"({"step":0})", false, 0, 0},   {R"({"step":"2x"})", false, 0, 0},
      {R"({"seqLength":19})", false, 0, 0}, {"[1]", false, 0, 0}, {"{", false, 0, 0},
  };
  for (const auto& c : cases) {
    // With no template or an empty object, the defaults are step 1 and width 4. A step written as
    // the string "3" is read as a number, but "2x", 0, a width of 19, an array and broken JSON are
    // refused.
    auto t = parse_template(c.text);
    ASSERT_EQ(static_cast<bool>(t), c.ok) << c.text.value_or("(none)");
    if (c.ok) {
      EXPECT_EQ(t->step, c.step);
      EXPECT_EQ(t->seq_width, c.width);
    }
  }
}

TEST(CodeValues, WholeNumbersAndFlagsAreReadStrictly) {
  // Leading spaces, a plus sign, fractions, trailing letters and values past the 64-bit range are
  // all refused; a leading minus is accepted.
  for (const char* bad : {"", "1.5", "12a", " 3", "abc", "99999999999999999999", "+1"}) EXPECT_FALSE(parse_whole(bad, "n")) << bad;
  EXPECT_EQ(*parse_whole("-7", "n"), -7);
  // Any nonzero whole number counts as true, as does "true" in the three letter cases tried; "yes"
  // and other words count as false.
  for (const char* yes : {"1", "true", "TRUE", "True", "2", "-1"}) EXPECT_TRUE(flag_is_true(yes)) << yes;
  for (const char* no : {"0", "false", "", "yes", "abc"}) EXPECT_FALSE(flag_is_true(no)) << no;
}

TEST(CodeForms, RuleFormIsCheckedAgainstItsFields) {
  // A minimal accepted body; each failing case below starts from it.
  const nlohmann::json ok = {{"ruleCode", "R1"}, {"ruleName", "n"}, {"ruleType", "VOUCHER"}, {"ruleStructure", "YYYY+SEQ"},
                             {"prefix", ""}};
  auto v = read_form(rules_table(), ok);
  ASSERT_TRUE(v) << v.error().message;
  // Empty text is null; the defaults of a new rule fill what the form left out.
  EXPECT_FALSE(text_of(rules_table(), *v, "prefix"));
  EXPECT_EQ(text_of(rules_table(), *v, "resetFrequency"), "NEVER");
  EXPECT_EQ(whole_of(rules_table(), *v, "status"), 1);
  EXPECT_EQ(whole_of(rules_table(), *v, "currentValue"), 0);
  struct Case { const char* key; nlohmann::json value; };
  // Each row replaces one field of the accepted body, so a refusal can only come from that field:
  // an empty code, an unknown type, text that is not a whole number, status 2, broken template
  // JSON and a non-string name.
  for (const auto& c : std::vector<Case>{{"ruleCode", ""},
                                         {"ruleType", "OTHER"},
                                         {"currentValue", "12x"},
                                         {"maxLength", "1.5"},
                                         {"status", "2"},
                                         {"ruleTemplate", "{not json"},
                                         {"ruleName", nlohmann::json::array()}}) {
    auto body = ok;
    body[c.key] = c.value;
    EXPECT_FALSE(read_form(rules_table(), body)) << c.key;
  }
}

}  // namespace
}  // namespace tovrel::code

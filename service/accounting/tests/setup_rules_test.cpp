// Period order and subtree moves as tables of cases over small fixtures.
#include <gtest/gtest.h>

#include <map>

#include "accounting/setup/period_rules.h"
#include "accounting/setup/subject_rules.h"

namespace tovrel::accounting {
namespace {

// January to April of 2024, with the given statuses (1 open, 3 closed).
std::vector<Period> four_months(std::initializer_list<int> statuses) {
  // Each value in the list becomes one period, in order, so the list's length sets how many months
  // are built.
  std::vector<Period> out;
  int month = 0;
  for (int status : statuses) {
    // The pre-increment makes the first period month 1, and its id is also 1, so id, month and
    // list position plus one always agree; the test below indexes by month - 1 on that basis.
    Period p = month_period(2024, ++month);
    p.id = month;
    p.status = status;
    out.push_back(p);
  }
  return out;
}

// Each row runs both checks on one period, and at most one of them refuses. A refused close names
// the earliest open period before it: with {3, 1, 3, 1}, closing April names February even though
// March is closed. A refused reopen names the latest closed period after it: with all four closed,
// reopening January names April, not February.
TEST(PeriodOrder, ClosingRunsForwardAndReopeningBackward) {
  struct Case {
    std::string name;
    std::vector<Period> periods;
    int month;  // the period acted on
    // The expected outcomes of closing and of reopening this same period.
    bool close_ok, reopen_ok;
    std::string names;  // the period a refusal names, empty when both pass
  };
  const std::vector<Case> cases = {
      {"first month, nothing before it", four_months({1, 1, 1, 1}), 1, true, true, ""},
      {"after a closed run", four_months({3, 3, 1, 1}), 3, true, true, ""},
      {"January still open", four_months({1, 1, 1, 1}), 2, false, true, "2024年1月"},
      {"a gap in the closed run", four_months({3, 1, 3, 1}), 4, false, true, "2024年2月"},
      {"latest closed reopens", four_months({3, 3, 3, 1}), 3, true, true, ""},
      {"a later closed period", four_months({3, 3, 3, 1}), 2, true, false, "2024年3月"},
      {"the latest of several later ones", four_months({3, 3, 3, 3}), 1, true, false, "2024年4月"},
  };
  for (const auto& k : cases) {
    // Periods sit in month order from January, so month 1 is at index 0.
    const Period& p = k.periods[static_cast<std::size_t>(k.month - 1)];
    auto close = check_close_order(p, k.periods);
    auto reopen = check_reopen_order(p, k.periods);
    // The results convert to true on success, so a plain bool comparison checks pass or refuse.
    EXPECT_EQ(static_cast<bool>(close), k.close_ok) << k.name;
    EXPECT_EQ(static_cast<bool>(reopen), k.reopen_ok) << k.name;
    // Because no row refuses both, taking the close error first and then the reopen error only
    // picks whichever one exists; with both passing the text is empty.
    const auto& refusal = !close ? close.error().message : !reopen ? reopen.error().message : std::string();
    if (k.names.empty()) EXPECT_TRUE(refusal.empty()) << k.name;
    else EXPECT_NE(refusal.find(k.names), std::string::npos) << k.name << ": " << refusal;
  }
}

// A reason is trimmed of surrounding spaces, and a blank or space-only text gives no reason. The
// length check accepts 200 three-byte characters (600 bytes) and refuses the same text with one
// more ASCII character.
TEST(PeriodOrder, AReopeningGivesItsReason) {
  for (auto [text, kept] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"  补录遗漏凭证 ", "补录遗漏凭证"},
           {"", std::nullopt},
           {"   ", std::nullopt},
       }) {
    auto r = reopen_reason(text);
    // An accepted reason is compared by its trimmed text; nullopt stands for a refusal.
    EXPECT_EQ(r ? std::optional<std::string>(*r) : std::nullopt, kept) << text;
  }
  std::string two_hundred, two_hundred_one;
  for (int i = 0; i < 200; ++i) two_hundred += "账";
  two_hundred_one = two_hundred + "x";
  EXPECT_TRUE(reopen_reason(two_hundred)) << "200 characters of three bytes each";
  EXPECT_FALSE(reopen_reason(two_hundred_one));
}

// 1002 bank > 100201 ICBC > 10020101 ICBC dollars > 1002010101 (level 4 here); 1012 other funds.
std::vector<Subject> bank_chart() {
  // Ids 1 to 4 form one chain four levels deep under 1002. Id 5 is a second child of 1002, and
  // 1012 stands alone, so moving 1002 must not touch it.
  return {
      {.id = 1, .code = "1002", .name = "银行存款", .is_leaf = false},
      {.id = 2, .code = "100201", .name = "工商银行", .level = 2, .parent_code = "1002", .is_leaf = false},
      {.id = 3, .code = "10020101", .name = "工行美元", .level = 3, .parent_code = "100201", .is_leaf = false},
      {.id = 4, .code = "1002010101", .name = "美元户一", .level = 4, .parent_code = "10020101"},
      {.id = 5, .code = "100202", .name = "招商银行", .level = 2, .parent_code = "1002"},
      {.id = 6, .code = "1012", .name = "其他货币资金"},
  };
}

// The result lists only the descendants with their new levels, never the moved subject itself, so
// a moved leaf gives an empty map. Each descendant shifts by the same step as its root: 100201
// from 2 to 4 is +2, taking 1002010101 from 4 to 6, past the deepest allowed level, so the whole
// move is refused.
TEST(SubjectMove, TheSubtreeFollowsTheNewLevel) {
  struct Case {
    std::string name;
    std::string code;
    int new_level;
    bool ok;
    std::map<std::int64_t, int> levels;  // id → level afterwards
  };
  const std::vector<Case> cases = {
      {"a leaf moves alone", "100202", 3, true, {}},
      {"one level down", "100201", 3, true, {{3, 4}, {4, 5}}},
      {"up to the top", "100201", 1, true, {{3, 2}, {4, 3}}},
      {"the deepest would reach level six", "100201", 4, false, {}},
      {"the whole tree down one", "1002", 2, true, {{2, 3}, {3, 4}, {4, 5}, {5, 3}}},
  };
  // The chart is const and shared by every case, so each case starts from the same levels and none
  // sees an earlier move.
  const auto chart = bank_chart();
  for (const auto& k : cases) {
    auto r = relevel_subtree(chart, k.code, k.new_level);
    // ASSERT stops at a wrong outcome before the result is read as a value.
    ASSERT_EQ(static_cast<bool>(r), k.ok) << k.name;
    if (!r) {
      // In every refusing row, 1002010101 is the subject pushed past the limit.
      EXPECT_NE(r.error().message.find("1002010101"), std::string::npos) << "names the subject that would be too deep";
      continue;
    }
    std::map<std::int64_t, int> got;
    for (const auto& s : *r) got[s.id] = s.level;
    EXPECT_EQ(got, k.levels) << k.name;
  }
}

// With children present, a new level and parent pass while a new code or type is refused; a leaf
// may take a new code.
TEST(SubjectMove, ASubjectWithChildrenMayChangeLevelButNotCodeOrType) {
  const Subject old{.id = 2, .code = "100201", .name = "工商银行", .level = 2, .parent_code = "1002"};
  struct Case {
    std::string name;
    Subject edited;
    bool with_children, ok;
  };
  Subject moved = old, recoded = old, retyped = old;
  // One edit changes both level and parent, to check that a whole move passes and not just one of
  // its fields.
  moved.level = 3, moved.parent_code = "1012";
  recoded.code = "100299";
  retyped.type = 2;
  for (const auto& k : std::vector<Case>{{"moved with children", moved, true, true},
                                         {"new code with children", recoded, true, false},
                                         {"new type with children", retyped, true, false},
                                         {"new code as a leaf", recoded, false, true}})
    EXPECT_EQ(static_cast<bool>(check_edit_keeps_children(old, k.edited, k.with_children)), k.ok) << k.name;
}

// The code must be the year and month of both dates. A period shorter than the month passes, but
// one crossing into another month, or dated in the same month of another year, is refused.
TEST(PeriodFields, TheCodeIsTheMonthItsDatesLieIn) {
  struct Case { const char* name; const char* code; Date start, end; bool ok; };
  for (const auto& k : std::vector<Case>{
           {"the whole month", "202701", {2027, 1, 1}, {2027, 1, 31}, true},
           {"part of the month", "202702", {2027, 2, 1}, {2027, 2, 20}, true},
           {"code of another month", "202701", {2027, 2, 1}, {2027, 2, 28}, false},
           {"running into the next month", "202701", {2027, 1, 1}, {2027, 2, 28}, false},
           {"same month of another year", "202601", {2027, 1, 1}, {2027, 1, 31}, false},
       })
    EXPECT_EQ(static_cast<bool>(check_period_fields(k.code, "期间", k.start, k.end)), k.ok) << k.name;
}

}  // namespace
}  // namespace tovrel::accounting

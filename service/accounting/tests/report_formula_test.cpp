// Report formulas against figures worked by hand: what the grammar accepts, how it orders items,
// and every refusal names the item (and, for parse errors, the position).
#include <gtest/gtest.h>

#include <map>

#include "accounting/reports/report_formula.h"

namespace tovrel::accounting {
namespace {

using enum ItemKind;

// 1001 ends at 100.00 after beginning at 40.00 and opened the year at 25.00; 6001 moved 250.50 this
// period and 1000.25 this year.
SubjectFigures figures_of(std::string_view code) {
  if (code == "1001") return {Money{4000}, Money{10000}, Money{7000}, Money{1000}, Money{6000}, Money{9000}, Money{2500}};
  if (code == "6001") return {Money{}, Money{25050}, Money{0}, Money{25050}, Money{25050}, Money{100025}};
  return {};
}
bool known(std::string_view code) { return code == "1001" || code == "6001" || code == "1002"; }

struct Case {
  std::string rule;
  std::optional<std::int64_t> cents;  // nullopt: refused
  std::string message_part = "";
};

// Evaluates one expression item "X" beside two fixed items A = 10.00 and B = 3.00.
Result<std::vector<std::optional<Money>>> run(const std::string& rule, ItemKind kind = expression,
                                              Measure bare = Measure::end) {
  std::vector<ReportLineDef> lines = {
      {"A", "甲", "", "10", expression}, {"B", "乙", "", "3", expression}, {"X", "测试", "", rule, kind}};
  auto compiled = compile_report(lines, bare, known);
  if (!compiled) return compiled.error();
  return evaluate_report(*compiled, figures_of);
}

TEST(ReportFormula, ExpressionsEvaluateExactly) {
  const std::vector<Case> cases = {
      {"1 + 2 * 3", 700},
      {"(1 + 2) * 3", 900},
      {"10 - 4 - 3", 300},             // left to right
      {"12 / 3 / 2", 200},
      {"-[A] + [B]", -700},
      {"--[A]", 1000},
      {"-(2 + 3) * 2", -1000},
      {"2 * -3", -600},
      {"[A] / [B]", 333},             // 3.333… rounds to 3.33
      {"[A] * 2 / 3", 667},           // exact until the end: 6.666… → 6.67
      {"-[A] * 2 / 3", -667},         // half away from zero on both sides
      {"0.1 + 0.2", 30},              // no binary float
      {"0.005", 1},
      // Just under a cent, over a denominator near 2^127: the rounding test must not overflow.
      {"1304381782533278221 * 1304381782533278219 / (13043817825332782211 * 13043817825332782209)", 1},
      {"[A] × [B] ÷ 2 − 1", 1400},     // the typeset operators
      {"END(1001) - BEGIN(1001)", 6000},
      {"debit(1001) - Credit(1001)", 6000},
      {"NET(6001) + YTD(6001)", 125075},
      {"END(1001) - yearBegin(1001)", 7500},
      {"[ A ]", 1000},                // blanks inside the brackets do not matter
      {"", std::nullopt},              // handled below: no amount
  };
  for (const auto& c : cases) {
    auto r = run(c.rule);
    ASSERT_TRUE(r) << c.rule << ": " << r.error().message;
    if (!c.cents) {
      EXPECT_FALSE((*r)[2].has_value()) << c.rule;
      continue;
    }
    ASSERT_TRUE((*r)[2].has_value()) << c.rule;
    EXPECT_EQ((*r)[2]->cents, *c.cents) << c.rule;
  }
}

TEST(ReportFormula, RefusalsNameTheItemAndPosition) {
  const std::vector<Case> cases = {
      {"[A] / ([B] - 3)", std::nullopt, "X（测试）：除数为零"},
      {"1 / 0", std::nullopt, "除数为零"},
      {"[A] +", std::nullopt, "第 6 个字符处"},
      {"(1 + 2", std::nullopt, "缺少右括号"},
      {"1 + 2)", std::nullopt, "第 6 个字符处：多余的内容"},
      {"[A] * [Z]", std::nullopt, "引用的项目 [Z] 不存在"},
      {"END(9999)", std::nullopt, "会计科目 9999 不存在"},
      {"SUM(1001)", std::nullopt, "未知的取数函数 SUM"},
      {"END 1001", std::nullopt, "函数后应为 ("},
      {"1 # 2", std::nullopt, "第 3 个字符处"},
      {"−−−", std::nullopt, "第 4 个字符处"},  // positions count characters, not bytes
      {"[A", std::nullopt, "缺少 ]"},
      {"99999999999999 * 99999999999999", std::nullopt, "金额超出可记录的范围"},
  };
  for (const auto& c : cases) {
    auto r = run(c.rule);
    ASSERT_FALSE(r) << c.rule;
    EXPECT_NE(r.error().message.find(c.message_part), std::string::npos) << c.rule << " → " << r.error().message;
    EXPECT_NE(r.error().message.find("X"), std::string::npos) << c.rule << " → " << r.error().message;
    EXPECT_EQ(r.error().code, "invalid");
  }
}

TEST(ReportFormula, DirectItemsTakeOneMeasureAndBareCodesFollowTheStatement) {
  auto on_sheet = run("1001", direct, Measure::end);
  ASSERT_TRUE(on_sheet) << on_sheet.error().message;
  EXPECT_EQ((*on_sheet)[2]->cents, 10000);
  auto elsewhere = run(" 6001 ", direct, Measure::net);
  ASSERT_TRUE(elsewhere) << elsewhere.error().message;
  EXPECT_EQ((*elsewhere)[2]->cents, 25050);
  auto explicit_measure = run("BEGIN(1001)", direct, Measure::net);
  ASSERT_TRUE(explicit_measure);
  EXPECT_EQ((*explicit_measure)[2]->cents, 4000);

  auto two = run("1001 + 1002", direct);
  ASSERT_FALSE(two);
  EXPECT_NE(two.error().message.find("直接取值只能是一个科目取数"), std::string::npos) << two.error().message;
  EXPECT_FALSE(run("9999", direct)) << "an unknown bare subject";
}

TEST(ReportFormula, GroupsSumChildrenAndItemsRunInDependencyOrder) {
  // Listed so that every line reads something listed after it.
  std::vector<ReportLineDef> lines = {
      {"TOTAL", "合计", "", "[CA] + [NCA]", expression},
      {"CA", "流动资产", "", "", group},
      {"CASH", "货币资金", "CA", "1001", direct},
      {"NCA", "非流动资产", "", "", group},
      {"HALF", "一半", "NCA", "[CASH] / 2", expression},
      {"HEAD", "标题", "NCA", "", direct},  // no formula: no amount, counts as nothing
  };
  auto compiled = compile_report(lines, Measure::end, known);
  ASSERT_TRUE(compiled) << compiled.error().message;
  auto amounts = evaluate_report(*compiled, figures_of);
  ASSERT_TRUE(amounts) << amounts.error().message;
  EXPECT_EQ((*amounts)[0]->cents, 15000);
  EXPECT_EQ((*amounts)[1]->cents, 10000);
  EXPECT_EQ((*amounts)[3]->cents, 5000);
  EXPECT_FALSE((*amounts)[5].has_value());
}

TEST(ReportFormula, CyclesAreRefusedWithTheirPath) {
  const std::vector<std::vector<ReportLineDef>> cycles = {
      {{"A", "", "", "[B] + 1", expression}, {"B", "", "", "[C]", expression}, {"C", "", "", "[A]", expression}},
      {{"SELF", "", "", "[SELF]", expression}},
      // A group that reads its own child's formula, which reads the group.
      {{"G", "", "", "", group}, {"K", "", "G", "[G] * 2", expression}},
  };
  const std::vector<std::string> paths = {"A → B → C → A", "SELF → SELF", "G → K → G"};
  for (std::size_t i = 0; i < cycles.size(); ++i) {
    auto r = compile_report(cycles[i], Measure::end, known);
    ASSERT_FALSE(r) << paths[i];
    EXPECT_NE(r.error().message.find("循环引用"), std::string::npos) << r.error().message;
    EXPECT_NE(r.error().message.find(paths[i]), std::string::npos) << r.error().message;
  }
  std::vector<ReportLineDef> orphan = {{"C", "", "NOPE", "1", expression}};
  auto r = compile_report(orphan, Measure::end, known);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find("父级项目 NOPE 不存在"), std::string::npos) << r.error().message;
}

// Items added one at a time can read each other in a chain as long as the user cares to make;
// ordering them must not take a stack frame per link.
TEST(ReportFormula, LongChainsOfReferencesOrderWithoutExhaustingTheStack) {
  constexpr int kLength = 100'000;
  std::vector<ReportLineDef> chain;
  for (int i = 0; i < kLength; ++i)
    chain.push_back({"I" + std::to_string(i), "", "", i + 1 < kLength ? "[I" + std::to_string(i + 1) + "] + 0.01" : "1",
                     expression});
  auto compiled = compile_report(chain, Measure::end, known);
  ASSERT_TRUE(compiled) << compiled.error().message;
  auto amounts = evaluate_report(*compiled, figures_of);
  ASSERT_TRUE(amounts) << amounts.error().message;
  EXPECT_EQ((*amounts)[0]->cents, 100 + (kLength - 1));

  chain.back().rule = "[I0]";
  auto looped = compile_report(chain, Measure::end, known);
  ASSERT_FALSE(looped);
  EXPECT_NE(looped.error().message.find("I99999 → I0"), std::string::npos);
}

TEST(ReportFormula, ChangeRateInHundredthsOfAPercent) {
  const std::vector<std::tuple<std::int64_t, std::int64_t, std::optional<std::string>>> cases = {
      {15000, 10000, "50.00%"}, {9500, 10000, "-5.00%"},  {10000, 10000, "0.00%"},
      {10000, 0, std::nullopt}, {-5000, -10000, "50.00%"}, {20000, 30000, "-33.33%"},
      {40000, 30000, "33.33%"}, {1, 3, "-66.67%"},
  };
  for (auto [amount, comparison, want] : cases)
    EXPECT_EQ(change_rate(Money{amount}, Money{comparison}), want) << amount << " vs " << comparison;
}

}  // namespace
}  // namespace tovrel::accounting

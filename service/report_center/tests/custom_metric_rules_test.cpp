// Custom metric and report definitions without a database: what a metric may say, what its
// formula comes to, cycles between formulas, and how a report's lists and metrics are read.
#include <gtest/gtest.h>

#include "report_center/custom_report_rules.h"

namespace tovrel::report_center {
namespace {

// The codes a formula may name. "sales_2023" begins with "sales", so a reader that matched
// prefixes would misread it.
const std::vector<std::string> kCodes = {"sales", "profit", "refunds", "sales_2023"};

// Each case compiles against kCodes, with "margin" as the code of the metric being defined, and
// then evaluates. The cents must match exactly. For example, profit 25.00 / sales 100.00 * 100
// gives 25.00, which is 2500 cents. Number literals are read in whole units, so "0.1 + 0.2" comes
// to 0.30, which is 30 cents.
TEST(MetricFormula, EvaluatesCodesExactlyAndRoundsOnceAtTheEnd) {
  const MetricValues values = {{"sales", Money{10000}}, {"profit", Money{2500}}, {"refunds", Money{1}}, {"sales_2023", Money{9000}}};
  struct Case {
    const char* text;
    std::int64_t cents;
  };
  for (const auto& c : std::vector<Case>{
           {"profit / sales * 100", 2500},           // 25.00 (a percentage)
           {"sales / 3 * 3", 10000},                 // exact thirds: a float or per-step rounding gives 99.99
           {"refunds / 2", 1},                       // 0.005 rounds half away from zero
           {"-refunds / 2", -1},
           {"（sales－refunds）×2", 19998},          // full-width operators as a Chinese keyboard types them
           {"sales_2023 - sales", -1000},            // a code is a whole term, not "sales" followed by "_2023"
           {"0.1 + 0.2", 30},
       }) {
    auto f = compile_metric_formula(c.text, "margin", kCodes);
    // A formula that fails to compile stops the case and shows the engine's message next to the
    // text.
    ASSERT_TRUE(f) << c.text << ": " << f.error().message;
    auto v = evaluate_metric_formula(*f, values);
    ASSERT_TRUE(v) << c.text << ": " << v.error().message;
    EXPECT_EQ(v->cents, c.cents) << c.text;
  }
}

// Only profit is given, so sales counts as zero. The division must come back as an "invalid" error
// rather than a huge or infinite amount.
TEST(MetricFormula, DivisionByZeroIsRefusedNotInfinite) {
  auto f = compile_metric_formula("profit / sales", "margin", kCodes);
  ASSERT_TRUE(f);
  auto v = evaluate_metric_formula(*f, {{"profit", Money{100}}});  // no sales figure: 0
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().code, "invalid");
}

// Each text must be refused as "invalid", and the message must contain the fragment shown. The
// quoted fragments show that the message quotes the exact token it could not read.
TEST(MetricFormula, RefusesWhatItCannotReadNamingTheProblem) {
  struct Case {
    const char* text;
    const char* says;
  };
  for (const auto& c : std::vector<Case>{
           {"  ", "请填写公式"},
           {"sales + cost", "“cost”"},
           {"salesx", "“salesx”"},
           {"margin * 2", "不能引用指标自身"},
           {"NET(1001)", "“NET”"},  // the engine's own syntax stays out
           {"[profit]", "“[profit]”"},
           {"sales +", "公式有误"},
           {"(sales", "公式有误"},
           {"sales profit", "公式有误"},
           {"1.2.3", "“1.2.3”"},
       }) {
    auto f = compile_metric_formula(c.text, "margin", kCodes);
    ASSERT_FALSE(f) << c.text;
    EXPECT_EQ(f.error().code, "invalid") << c.text;
    EXPECT_NE(f.error().message.find(c.says), std::string::npos) << c.text << " → " << f.error().message;
  }
}

// formula_cycle takes the code being saved, its new formula and everyone else's formulas. It
// returns the term in the new formula that leads back to that code, or "" when none does. The new
// formula stands in for c's own empty one. d2 reads d2x, which has no formula, so that path ends.
TEST(MetricFormula, FindsACycleThroughOtherFormulas) {
  const std::map<std::string, std::string, std::less<>> formulas = {
      {"a", "b + 1"}, {"b", "c * 2"}, {"c", ""}, {"d", "a + d2"}, {"d2", "d2x"}};
  EXPECT_EQ(formula_cycle("c", "a / 2", formulas), "a");  // c → a → b → c
  EXPECT_EQ(formula_cycle("c", "d", formulas), "d");      // c → d → a → b → c
  EXPECT_EQ(formula_cycle("c", "d2 + 1", formulas), "");  // d2 leads nowhere back
  EXPECT_EQ(formula_cycle("e", "a + b", formulas), "");   // nothing names e
}

// checked_metric trims name, code, formula and unit, and it accepts an empty description. "system"
// and "avg" are accepted values for type and aggregation.
TEST(CustomMetric, IsTrimmedAndRefusedWithTheFieldsReason) {
  auto ok = checked_metric({.id = 0, .name = " 毛利率 ", .code = " gross_margin ", .description = "", .metric_type = "system",
                            .aggregation = "avg", .formula = " profit / sales ", .unit = " % ", .created_at_ms = 0});
  ASSERT_TRUE(ok) << ok.error().message;
  EXPECT_EQ(ok->name, "毛利率");
  EXPECT_EQ(ok->code, "gross_margin");
  EXPECT_EQ(ok->formula, "profit / sales");
  EXPECT_EQ(ok->unit, "%");

  struct Case {
    std::string name, code, type, aggregation, says;
  };
  // Code rules traced by the cases: it must be non-blank, start with a letter, use only ASCII
  // letters, digits and underscores, and not run to 65 characters. The type "auto" and the
  // aggregation "median" are refused.
  for (const auto& c : std::vector<Case>{{"  ", "x", "manual", "sum", "名称"},
                                         {"利润", "   ", "manual", "sum", "编码"},
                                         {"利润", "1profit", "manual", "sum", "以字母开头"},
                                         {"利润", "gross-profit", "manual", "sum", "字母、数字和下划线"},
                                         {"利润", "毛利", "manual", "sum", "字母、数字和下划线"},
                                         {"利润", std::string(65, 'a'), "manual", "sum", "64"},
                                         {"利润", "profit", "auto", "sum", "类型"},
                                         {"利润", "profit", "manual", "median", "聚合"}}) {
    // Only the fields that vary per case are set. Formula and unit stay empty so that they cannot
    // cause the refusal.
    auto r = checked_metric({.id = 0, .name = c.name, .code = c.code, .description = "", .metric_type = c.type, .aggregation = c.aggregation,
                             .formula = "", .unit = "", .created_at_ms = 0});
    ASSERT_FALSE(r) << c.code;
    EXPECT_EQ(r.error().code, "invalid");
    EXPECT_NE(r.error().message.find(c.says), std::string::npos) << c.code << " → " << r.error().message;
  }
}

// checked_report trims the name and each dimension and drops blank dimensions. Of the four entries
// given, two survive, with their inner order kept.
TEST(CustomReport, ListsAreTrimmedAndAReportUsesAMetricByNameOrCode) {
  auto r = checked_report({.id = 0, .name = " 月度利润 ", .description = "", .data_source = "commerce",
                           .dimensions = {" 店铺", "", "  ", "月份 "}, .metrics = {"利润", "sales"}, .created_at_ms = 0});
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->name, "月度利润");
  EXPECT_EQ(r->dimensions, (std::vector<std::string>{"店铺", "月份"}));

  // The report lists "利润" by name and "sales" by code. report_uses_metric matches either one, so
  // profit and sales count as used and refunds does not.
  const CustomMetric profit{.id = 1, .name = "利润", .code = "profit"}, sales{.id = 2, .name = "销售额", .code = "sales"},
                     refunds{.id = 3, .name = "退款", .code = "refunds"};
  EXPECT_TRUE(report_uses_metric(*r, profit));
  EXPECT_TRUE(report_uses_metric(*r, sales));
  EXPECT_FALSE(report_uses_metric(*r, refunds));

  // Refused in turn: a blank name, the unknown source "ads", and 51 dimensions. "settlement" and
  // "commerce" both pass as sources.
  EXPECT_FALSE(checked_report({.id = 0, .name = "  ", .data_source = "settlement"}));
  EXPECT_FALSE(checked_report({.id = 0, .name = "x", .data_source = "ads"}));
  EXPECT_FALSE(checked_report({.id = 0, .name = "x", .data_source = "settlement", .dimensions = std::vector<std::string>(51, "d")}));
}

}  // namespace
}  // namespace tovrel::report_center

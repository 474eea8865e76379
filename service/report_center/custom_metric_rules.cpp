/*
 * Checks custom metric fields and turns a metric formula into an expression for the accounting
 * report engine. split_formula cuts a formula into pieces, and both formula_codes and
 * compile_metric_formula read those same pieces, so a word counts as a code in the same way when
 * dependencies are listed and when the formula is compiled. compile_metric_formula replaces each
 * code with a numbered NET(M<n>) measure and keeps the codes in that order in
 * MetricFormula::codes. evaluate_metric_formula later maps each M<n> back through that list to the
 * caller's amounts. formula_cycle walks saved formulas to find a path back to the metric being
 * saved.
 */
#include "report_center/custom_metric_rules.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "accounting/reports/formula_spelling.h"
#include "common/text.h"
#include "errors.h"
#include "i18n.h"

namespace tovrel::report_center {

namespace {

using accounting::formula_error_reason;
using accounting::wide_operator_at;

// Byte limits: is_code refuses a code longer than 64 bytes, and compile_metric_formula refuses a
// trimmed formula longer than 1000 bytes.
constexpr std::size_t kMaxCodeBytes = 64;
constexpr std::size_t kMaxFormulaBytes = 1000;

bool is_code_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
// A code is 1 to 64 letters, digits or '_' and must start with a letter, so 'sales_2' passes while
// '2sales' and 'sales-2' do not.
bool is_code(std::string_view text) {
  return !text.empty() && text.size() <= kMaxCodeBytes && std::isalpha(static_cast<unsigned char>(text[0])) &&
         std::all_of(text.begin(), text.end(), is_code_char);
}
// Digits with at most one dot, and not a dot alone: '12', '1.5', '.5' and '7.' pass, while '.' and
// '1.2.3' do not. No sign is accepted, because a leading '-' has already been split off as an
// operator piece.
bool is_number(std::string_view text) {
  return !text.empty() && std::count(text.begin(), text.end(), '.') <= 1 && text != "." &&
         std::all_of(text.begin(), text.end(), [](char c) { return c == '.' || std::isdigit(static_cast<unsigned char>(c)); });
}

// One piece of a formula: an operator or bracket (ASCII spelling), or a term between them.
struct Piece {
  // True for the one-character operators and brackets, and also for wide spellings that were
  // stored in their ASCII form.
  bool is_operator = false;
  std::string text;
};

// Terms end at blanks, operators and brackets, so a code is always one whole term: "sales" is not
// read out of "sales_2023".
std::vector<Piece> split_formula(std::string_view t) {
  std::vector<Piece> pieces;
  // `at` only moves forward: a blank skips one byte, an operator skips its own length, and a term
  // ends where the next blank or operator begins. A term always takes at least one byte, so the
  // loop always makes progress.
  for (std::size_t at = 0; at < t.size();) {
    if (std::isspace(static_cast<unsigned char>(t[at]))) {
      ++at;
      continue;
    }
    if (std::string_view("+-*/()").find(t[at]) != std::string_view::npos) {
      pieces.push_back({true, std::string(1, t[at++])});
      continue;
    }
    // When wide_operator_at reports a non-zero length at `at`, the piece stores that operator's
    // ASCII spelling and that many bytes are skipped.
    if (const auto wide = wide_operator_at(t, at); wide.length) {
      pieces.push_back({true, std::string(wide.ascii)});
      at += wide.length;
      continue;
    }
    std::size_t end = at;
    // Example: 'sales*2 + cost' gives the pieces sales, *, 2, +, cost. 'sales_2023' stays one term
    // because '_' ends nothing.
    while (end < t.size() && !std::isspace(static_cast<unsigned char>(t[end])) && std::string_view("+-*/()").find(t[end]) == std::string_view::npos &&
           !wide_operator_at(t, end).length)
      ++end;
    pieces.push_back({false, std::string(t.substr(at, end - at))});
    at = end;
  }
  return pieces;
}

bool one_of(std::string_view value, std::initializer_list<std::string_view> allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

}  // namespace

// Every text is trimmed first, so a name of only blanks counts as empty. The checks then run in
// field order, and only the first failing one is returned.
Result<CustomMetric> checked_metric(CustomMetric sent) {
  sent.name = trim(sent.name);
  sent.code = trim(sent.code);
  sent.description = trim(sent.description);
  sent.formula = trim(sent.formula);
  sent.unit = trim(sent.unit);
  if (sent.name.empty()) return invalid(tr("请填写指标名称", "Please fill in the metric name"));
  if (sent.code.empty()) return invalid(tr("请填写指标编码", "Please fill in the metric code"));
  if (!is_code(sent.code))
    return invalid(tr("指标编码“", "The metric code \"") + excerpt(sent.code) +
                   tr("”只能由字母、数字和下划线组成，以字母开头，最多 64 个字符",
                      "\" may hold only letters, digits and \"_\", must begin with a letter and is at most 64 characters"));
  // metric_type and aggregation are compared as sent, case included, so 'Manual' is refused.
  if (!one_of(sent.metric_type, {"manual", "system"}))
    return invalid(tr("指标类型只能是 manual 或 system", "The metric type must be manual or system"));
  if (!one_of(sent.aggregation, {"sum", "avg", "count", "max", "min"}))
    return invalid(tr("聚合方式只能是 sum、avg、count、max 或 min", "The aggregation must be sum, avg, count, max or min"));
  return sent;
}

// Operators and numbers are dropped, and every other term is kept once in first-seen order, so 'a
// + b * a' gives [a, b]. No term is checked against existing codes.
std::vector<std::string> formula_codes(std::string_view text) {
  std::vector<std::string> codes;
  for (auto& piece : split_formula(text))
    if (!piece.is_operator && !is_number(piece.text) && std::find(codes.begin(), codes.end(), piece.text) == codes.end())
      codes.push_back(std::move(piece.text));
  return codes;
}

Result<MetricFormula> compile_metric_formula(std::string_view text, std::string_view own_code, const std::vector<std::string>& known_codes) {
  MetricFormula out;
  out.text = trim(text);
  if (out.text.empty()) return invalid(tr("请填写公式", "Please fill in the formula"));
  if (out.text.size() > kMaxFormulaBytes) return invalid(tr("公式过长", "The formula is too long"));

  // Codes become NET(M<n>) measures of the engine's grammar; nothing else but numbers, operators
  // and brackets passes, so no subject code or item reference the user did not mean can reach it.
  std::string rewritten;
  // Example: 'sales - cost + sales' with both codes known becomes 'NET(M0) - NET(M1) + NET(M0) '
  // and codes [sales, cost]. A repeated code reuses the index it got first.
  for (const auto& piece : split_formula(out.text)) {
    if (piece.is_operator || is_number(piece.text)) {
      rewritten += piece.text + ' ';
      continue;
    }
    // The own-code test runs before the known-code test, so a formula naming its own metric gets
    // this message rather than the unknown-code one.
    if (piece.text == own_code)
      return invalid(tr("公式不能引用指标自身：", "A formula cannot use its own metric: ") + piece.text);
    if (std::find(known_codes.begin(), known_codes.end(), piece.text) == known_codes.end())
      return invalid(tr("公式中的“", "The formula names \"") + excerpt(piece.text) +
                     tr("”不是已有指标的编码", "\", which is not the code of an existing metric"));
    auto known = std::find(out.codes.begin(), out.codes.end(), piece.text);
    if (known == out.codes.end()) known = out.codes.insert(out.codes.end(), piece.text);
    rewritten += "NET(M" + std::to_string(known - out.codes.begin()) + ") ";
  }

  // The rewritten text is compiled as a single expression line. The resolver accepts only 'M'
  // followed by digits whose number is below the count of codes, so any other reference fails
  // compilation.
  const accounting::ReportLineDef line{.code = "metric", .name = "", .parent_code = "", .rule = rewritten, .kind = accounting::ItemKind::expression};
  const std::size_t code_count = out.codes.size();
  auto compiled = accounting::compile_report(std::span(&line, 1), accounting::Measure::net, [code_count](std::string_view code) {
    return code.size() > 1 && code[0] == 'M' && std::all_of(code.begin() + 1, code.end(), [](char d) { return std::isdigit(static_cast<unsigned char>(d)); }) &&
           std::stoul(std::string(code.substr(1))) < code_count;
  });
  // The engine's error message goes through formula_error_reason before it is shown to the user.
  if (!compiled) return invalid(tr("公式有误：", "The formula is not valid: ") + formula_error_reason(compiled.error().message));
  out.compiled = std::move(*compiled);
  return out;
}

Result<Money> evaluate_metric_formula(const MetricFormula& formula, const MetricValues& values) {
  // The resolver receives the M<n> names made at compile time, and n indexes formula.codes. A
  // metric with no entry in values leaves the figure's net at its default.
  auto amounts = accounting::evaluate_report(formula.compiled, [&](std::string_view code) {
    accounting::SubjectFigures f;
    const auto& metric = formula.codes.at(std::stoul(std::string(code.substr(1))));
    if (auto it = values.find(metric); it != values.end()) f.net = it->second;
    return f;
  });
  if (!amounts) return invalid(tr("指标公式无法计算：", "The metric formula cannot be worked out: ") + formula_error_reason(amounts.error().message));
  // The one line's value is read from front(), and a default Money{} is returned when the line has
  // no value.
  return amounts->front().value_or(Money{});
}

// Example: code 'a', formula 'b', formulas {b: 'c', c: 'a'}. (b,b) leads to (c,b), then to (a,b),
// which equals code, so 'b' is returned. The code test runs before the seen test, so each metric
// is expanded once and reaching `code` is never skipped.
std::string formula_cycle(std::string_view code, std::string_view formula, const std::map<std::string, std::string, std::less<>>& formulas) {
  // Depth first from what the new formula names; reaching `code` again closes a cycle.
  std::vector<std::pair<std::string, std::string>> stack;  // (metric reached, the first metric on its path)
  for (auto& named : formula_codes(formula)) stack.emplace_back(named, named);
  std::set<std::string, std::less<>> seen;
  while (!stack.empty()) {
    auto [at, via] = std::move(stack.back());
    stack.pop_back();
    if (at == code) return via;
    if (!seen.insert(at).second) continue;
    if (auto it = formulas.find(at); it != formulas.end())
      for (auto& next : formula_codes(it->second)) stack.emplace_back(std::move(next), via);
  }
  return "";
}

}  // namespace tovrel::report_center

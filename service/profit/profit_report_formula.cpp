/*
 * Turns a user's gross-profit formula into one expression line for the report-template engine, and
 * works out its amount for a row. compile_profit_formula scans the trimmed text and replaces each
 * known label, alias or custom fee item with a NET(L<n>) measure. Here n indexes
 * ProfitFormula::labels. Digits, dots, blanks and operators are copied, with wide operators turned
 * into ASCII, and any other word is refused. The engine then compiles the result with a code check
 * that admits only those L<n>. evaluate_profit_formula maps each L<n> back to its label and reads
 * the amount from the values it is given.
 */
#include "profit/profit_report_formula.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "accounting/reports/formula_spelling.h"
#include "errors.h"
#include "http/body.h"
#include "i18n.h"

namespace tovrel::profit {

namespace {

using accounting::ItemKind;
using accounting::Measure;
using accounting::formula_error_reason;
using accounting::wide_operator_at;

// The formula dialog's body reads "利润 = SKU结算收入 - …", so users write that name too.
constexpr std::string_view kSettlementIncomeAlias = "SKU结算收入";

// The six ASCII characters passed through as operators or parentheses; any other byte that is
// neither blank, digit, dot, known word nor wide operator starts an unknown term.
bool is_ascii_operator(char c) { return std::string_view("+-*/()").find(c) != std::string_view::npos; }

}  // namespace

const std::vector<std::string_view>& report_formula_labels() {
  static const std::vector<std::string_view> labels = {kSettlementIncome, kProcurementCost,   kAdSpend,  kVat, kStorageFee,
                                                       kLongStorageFee,   kOtherCost,         kEstimatedShipping};
  return labels;
}

Result<ProfitFormula> compile_profit_formula(std::string_view text, const std::vector<std::string>& custom_items) {
  ProfitFormula out;
  out.text = http::trim(text);
  // The text is trimmed before both checks, so outer blanks count neither as content nor toward
  // the 2000 limit.
  if (out.text.empty()) return invalid(tr("请填写公式", "Please fill in the formula"));
  if (out.text.size() > 2000) return invalid(tr("公式过长", "The formula is too long"));

  // Each spelling a word may have, with the label it stands for; longest first, so a custom item
  // named "仓储费用" is not read as 仓储费 followed by "用".
  std::vector<std::pair<std::string, std::string>> words;
  for (auto label : report_formula_labels()) words.emplace_back(label, label);
  words.emplace_back(kSettlementIncomeAlias, kSettlementIncome);
  for (const auto& item : custom_items)
    if (!item.empty()) words.emplace_back(item, item);
  // Sorted by byte length, longest first; stable_sort keeps insertion order among spellings of
  // equal length.
  std::stable_sort(words.begin(), words.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });

  // Labels become NET(L<n>) measures of the engine's grammar; nothing else but numbers, operators
  // and blanks passes, so no subject code or item reference the user did not mean can reach it.
  const std::string_view t = out.text;
  std::string rewritten;
  std::size_t term = 0;  // where the term being read began, to quote all of it when it is unknown
  for (std::size_t at = 0; at < t.size();) {
    // The cast keeps the bytes of multibyte characters non-negative, as isspace and isdigit
    // require.
    const unsigned char c = static_cast<unsigned char>(t[at]);
    if (std::isspace(c) || is_ascii_operator(t[at])) {
      rewritten += std::isspace(c) ? ' ' : t[at];
      // A separator starts a new term, so an unknown word is quoted from just after it.
      term = ++at;
      continue;
    }
    if (std::isdigit(c) || c == '.') {
      rewritten += t[at++];
      continue;
    }
    // The first match in the sorted list is the longest spelling that starts at this position.
    auto word = std::find_if(words.begin(), words.end(), [&](const auto& w) { return t.substr(at).starts_with(w.first); });
    if (word != words.end()) {
      // Each distinct label gets one index, in order of first appearance; "结算收入 - 采购成本 - 结算收入"
      // gives labels [结算收入, 采购成本] and NET(L0), NET(L1), NET(L0). The alias maps to 结算收入 and so
      // shares its index.
      auto known = std::find(out.labels.begin(), out.labels.end(), word->second);
      if (known == out.labels.end()) known = out.labels.insert(out.labels.end(), word->second);
      // The blanks keep the measure apart from digits written right next to the word.
      rewritten += " NET(L" + std::to_string(known - out.labels.begin()) + ") ";
      at += word->first.size();
      continue;
    }
    // A wide operator spelling is replaced by its ASCII form, and its byte length is skipped.
    if (const auto wide = wide_operator_at(t, at); wide.length) {
      rewritten += wide.ascii;
      term = at += wide.length;
      continue;
    }
    // Scans on to the next separator, so the message quotes the whole term from term to end,
    // including any label glued to its front.
    std::size_t end = at;
    while (end < t.size() && !std::isspace(static_cast<unsigned char>(t[end])) && !is_ascii_operator(t[end]) && !wide_operator_at(t, end).length)
      ++end;
    return invalid(tr("公式中的“", "The formula names \"") + std::string(t.substr(term, end - term)) +
                   tr("”既不是系统标签，也不是自定义费用项", "\", which is neither a system label nor a custom fee item"));
  }

  const accounting::ReportLineDef line{.code = "profit", .name = "", .parent_code = "", .rule = rewritten, .kind = ItemKind::expression};
  const std::size_t label_count = out.labels.size();
  // Only codes made of L followed by digits, with an index below the label count, are accepted.
  // With two labels, L0 and L1 pass and L2 is refused.
  auto compiled = accounting::compile_report(std::span(&line, 1), Measure::net, [label_count](std::string_view code) {
    return code.size() > 1 && code[0] == 'L' && std::all_of(code.begin() + 1, code.end(), [](char d) { return std::isdigit(static_cast<unsigned char>(d)); }) &&
           std::stoul(std::string(code.substr(1))) < label_count;
  });
  // The engine's message is turned into a reason a user can read.
  if (!compiled) return invalid(tr("公式有误：", "The formula is not valid: ") + formula_error_reason(compiled.error().message));
  out.compiled = std::move(*compiled);
  return out;
}

Result<void> refuse_words_without_amounts(const ProfitFormula& formula) {
  for (const auto& label : formula.labels)
    if (label == kVat || label == kOtherCost || label == kEstimatedShipping)
      return invalid(tr("公式中的“", "The formula names \"") + label +
                     tr("”在账上没有金额来源，不能用于毛利润公式", "\", for which the books hold no amounts; it cannot be used in the gross-profit formula"));
  return {};
}

Result<Money> evaluate_profit_formula(const ProfitFormula& formula, const LabelValues& values) {
  // Each code reaching here passed the compile check, so substr(1) is the index into labels; a
  // label absent from values leaves net at its default.
  auto amounts = accounting::evaluate_report(formula.compiled, [&](std::string_view code) {
    accounting::SubjectFigures f;
    const auto& label = formula.labels.at(std::stoul(std::string(code.substr(1))));
    if (auto it = values.find(label); it != values.end()) f.net = it->second;
    return f;
  });
  if (!amounts) {
    const std::string reason = formula_error_reason(amounts.error().message);
    // Division by zero is recognised by finding that phrase in the reason text, in the current
    // language.
    const bool by_zero = reason.find(tr("除数为零", "division by zero")) != std::string::npos;
    return make_error(by_zero ? std::string(kUndefinedProfit) : std::string("invalid"),
                      tr("毛利润公式无法计算：", "The gross-profit formula cannot be worked out: ") + reason);
  }
  // The one line's amount; an empty result becomes zero.
  return amounts->front().value_or(Money{});
}

}  // namespace tovrel::profit

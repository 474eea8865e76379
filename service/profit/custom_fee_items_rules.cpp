#include "profit/custom_fee_items_rules.h"

#include "common/text.h"
#include "errors.h"
#include "i18n.h"

namespace tovrel::profit {

namespace {

// What separates the terms of a formula: its operators and brackets, ASCII and full-width. Blanks
// around a term are not part of it; blanks inside one are ("Sea freight").
constexpr std::string_view kAsciiSeparators = "+-*/()%^=<>,;";
const std::vector<std::string_view> kWideSeparators = {"（", "）", "＋", "－", "×", "÷"};

std::size_t characters(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// The length of the separator that starts at i, 0 when none does.
std::size_t separator_at(std::string_view text, std::size_t i) {
  if (kAsciiSeparators.find(text[i]) != std::string_view::npos) return 1;
  for (auto wide : kWideSeparators)
    if (text.substr(i, wide.size()) == wide) return wide.size();
  return 0;
}

}  // namespace

const std::vector<std::string_view>& system_formula_labels() {
  static const std::vector<std::string_view> labels = {"结算收入", "SKU结算收入", "采购成本", "广告费用", "VAT税费",
                                                       "仓储费",   "长期仓储费",  "其他成本", "预估运费", "利润"};
  return labels;
}

Result<std::string> checked_fee_item_name(std::string_view name) {
  std::string trimmed = trim(name);
  if (trimmed.empty()) return invalid(tr("名字不能为空", "Name cannot be empty"));
  if (characters(trimmed) > kMaxFeeItemNameChars) return invalid(tr("长度不能大于10个字符", "Name must be 10 characters or fewer"));
  for (auto label : system_formula_labels())
    if (trimmed == label) return invalid(tr("不可与系统字段重名：", "The name is a system field: ") + trimmed);
  for (std::size_t i = 0; i < trimmed.size(); ++i)
    if (separator_at(trimmed, i) != 0)
      return invalid(tr("名称不能包含运算符或括号，否则公式无法引用：", "A name cannot hold operators or brackets, or no formula could use it: ") +
                     trimmed);
  return trimmed;
}

bool formula_uses(std::string_view formula, std::string_view item_name) {
  if (item_name.empty()) return false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= formula.size();) {
    const std::size_t sep = i < formula.size() ? separator_at(formula, i) : 1;
    if (sep == 0) {
      ++i;
      continue;
    }
    if (trim(formula.substr(start, i - start)) == item_name) return true;
    i += sep;
    start = i;
  }
  return false;
}

}  // namespace tovrel::profit

/*
 * Checks template and item fields before they are saved, and works out each item's level and line
 * from its parent_code links. check_item_fields parses an item's rule with parse_formula; for
 * direct items, a bare subject code is read as the measure bare_measure picks for the statement
 * type. place_items builds a tree from the flat list and numbers it depth first. line_defs hands
 * the items to the formula engine in the order they arrive.
 */
#include "accounting/reports/report_rules.h"

#include <algorithm>
#include <map>

#include "i18n.h"

namespace tovrel::accounting {

// Exact, case-sensitive match against the four accepted type strings.
bool is_template_type(std::string_view type) {
  return type == "BALANCE_SHEET" || type == "INCOME_STATEMENT" || type == "CASH_FLOW" || type == "EQUITY_CHANGE";
}

// A balance sheet reads a bare subject code as its ending balance; every other type reads it as
// net movement.
Measure bare_measure(std::string_view template_type) {
  return template_type == "BALANCE_SHEET" ? Measure::end : Measure::net;
}

// The checks run in this order and return the first failure, so a template with neither name nor
// code reports only the name.
Result<void> check_template_fields(const ReportTemplate& t) {
  if (t.name.empty()) return make_error("invalid", tr("请输入模板名称", "Please enter a template name"));
  if (t.code.empty()) return make_error("invalid", tr("请输入模板编码", "Please enter a template code"));
  if (!is_template_type(t.type))
    return make_error("invalid", tr("模板类型应为 BALANCE_SHEET、INCOME_STATEMENT、CASH_FLOW 或 EQUITY_CHANGE",
                                    "The template type must be BALANCE_SHEET, INCOME_STATEMENT, CASH_FLOW or EQUITY_CHANGE"));
  if (t.status != 0 && t.status != 1) return make_error("invalid", tr("状态应为 1 或 0", "The status must be 1 or 0"));
  return {};
}

// Direct items give the parser the template's bare measure. Other non-group kinds pass none, so
// how a bare code reads in them is left to parse_formula.
Result<void> check_item_fields(const ReportItem& item, std::string_view template_type) {
  if (item.code.empty()) return make_error("invalid", tr("项目编码不能为空", "Item code is required"));
  if (item.name.empty()) return make_error("invalid", tr("项目名称不能为空", "Item name is required"));
  if (item.code.find_first_of("[]") != std::string::npos)
    return make_error("invalid", tr("项目编码不能含有方括号", "An item code cannot contain square brackets"));
  if (item.data_type != "GROUP" && item.data_type != "DIRECT" && item.data_type != "FORMULA")
    return make_error("invalid", tr("数据类型应为 GROUP、DIRECT 或 FORMULA", "The data type must be GROUP, DIRECT or FORMULA"));
  if (item.formula_type != "DIRECT" && item.formula_type != "FORMULA" && item.formula_type != "CUSTOM" &&
      item.formula_type != "CALCULATED")
    return make_error("invalid", tr("公式类型应为 DIRECT、FORMULA、CUSTOM 或 CALCULATED",
                                    "The formula type must be DIRECT, FORMULA, CUSTOM or CALCULATED"));
  if (item.status != 0 && item.status != 1) return make_error("invalid", tr("状态应为 1 或 0", "The status must be 1 or 0"));
  const ItemKind kind = item_kind(item.data_type, item.formula_type);
  // A group line has no rule to check, so its rule is not parsed.
  if (kind == ItemKind::group) return {};
  auto parsed = parse_formula(item.rule, kind == ItemKind::direct ? std::optional{bare_measure(template_type)} : std::nullopt);
  if (!parsed) return make_error("invalid", tr("项目 ", "Item ") + item.code + tr("：", ": ") + parsed.error().message);
  // An empty parse result passes, so a direct line may have no rule. Otherwise the root must be a
  // single measure: END(1001) passes, while END(1001)+END(1002) is refused.
  if (kind == ItemKind::direct && !parsed->empty() &&
      parsed->nodes[static_cast<std::size_t>(parsed->root)].kind != FormulaNode::Kind::measure)
    return make_error("invalid", tr("项目 ", "Item ") + item.code +
                                     tr("：直接取值只能是一个科目取数，如 END(1001)；多个科目请用公式计算",
                                        ": a direct value takes one subject measure, such as END(1001); use a formula for more"));
  return {};
}

Result<std::vector<Placement>> place_items(std::span<const ReportItem> items) {
  // If a code appears more than once, emplace keeps its first index, so children naming that code
  // attach to its first occurrence.
  std::map<std::string, std::size_t, std::less<>> by_code;
  for (std::size_t i = 0; i < items.size(); ++i) by_code.emplace(items[i].code, i);
  std::vector<std::vector<std::size_t>> children(items.size());
  std::vector<std::size_t> roots;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].parent_code.empty()) {
      roots.push_back(i);
      continue;
    }
    auto p = by_code.find(items[i].parent_code);
    if (p == by_code.end())
      return make_error("invalid", tr("项目 ", "Item ") + items[i].code + tr(" 的父级项目 ", ": the parent item ") +
                                       items[i].parent_code + tr(" 不存在", " does not exist"));
    children[p->second].push_back(i);
  }
  // Roots and siblings are ordered by id, whatever order the items arrived in.
  auto made_first = [&](std::size_t a, std::size_t b) { return items[a].id < items[b].id; };
  std::sort(roots.begin(), roots.end(), made_first);
  for (auto& c : children) std::sort(c.begin(), c.end(), made_first);

  std::vector<Placement> out;
  std::vector<bool> placed(items.size(), false);
  // Iterative, so a long chain cannot exhaust the stack before the level check refuses it.
  std::vector<std::pair<std::size_t, int>> stack;
  // Roots are pushed in reverse so the smallest id is popped first. This gives pre-order: a
  // parent, then its whole subtree, then the next sibling.
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.emplace_back(*it, 1);
  while (!stack.empty()) {
    auto [i, level] = stack.back();
    stack.pop_back();
    // Depth is checked as each item is popped, so a tree that is too deep is refused at its first
    // item on level 5.
    if (level > kMaxItemLevel)
      return make_error("invalid", tr("项目 ", "Item ") + items[i].code + tr(" 的级别将超过 4 级", " would be deeper than level 4"));
    placed[i] = true;
    // Given A (id 1, root), B (id 2, under A), C (id 3, root) and D (id 4, under A), the result as
    // level/line is A 1/1, B 2/2, D 2/3, C 1/4.
    out.push_back({items[i].id, level, static_cast<int>(out.size()) + 1});
    for (auto it = children[i].rbegin(); it != children[i].rend(); ++it) stack.emplace_back(*it, level + 1);
  }
  // What no root reaches hangs in a loop of parents.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!placed[i])
      return make_error("invalid", tr("项目 ", "Item ") + items[i].code +
                                       tr(" 的父级链形成循环", " would be its own ancestor"));
  return out;
}

// There is one definition per item, in input order, so index i of the result, and of any report
// compiled from it, refers to items[i].
std::vector<ReportLineDef> line_defs(std::span<const ReportItem> items) {
  std::vector<ReportLineDef> out;
  for (const auto& i : items) out.push_back({i.code, i.name, i.parent_code, i.rule, item_kind(i.data_type, i.formula_type)});
  return out;
}

}  // namespace tovrel::accounting

#pragma once
// Report templates and items as plain records, and the checks on them that need no database:
// the fields a save may hold, and where each item sits on the statement (its level and line).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/reports/report_formula.h"
#include "common/result.h"

namespace tovrel::accounting {

struct ReportTemplate {
  std::int64_t id = 0;
  std::string code, name, type, description;
  int status = 1;
  // Set on the templates seeded for an accounting standard: the standard, and the comparison its
  // printed form carries (YEAR_OPENING, YEAR_TO_DATE). A company's own templates leave both empty.
  std::string standard{}, compare_type{};
};

struct ReportItem {
  std::int64_t id = 0, template_id = 0;
  std::string code, name, parent_code;
  int level = 1;
  std::string data_type = "DIRECT", formula_type = "DIRECT", rule;
  int status = 1;
  bool is_leaf = false, is_show_zero = true;
  int line_number = 0;
};

inline constexpr int kMaxItemLevel = 4;

bool is_template_type(std::string_view type);
// The measure a bare subject code of a direct item stands for on this kind of statement.
Measure bare_measure(std::string_view template_type);

// Codes are compared trimmed: a code saved with blanks around it could never be referenced.
Result<void> check_template_fields(const ReportTemplate& t);
// Also parses the formula (of a line that has one), so a typing error is caught at once with its
// position; references are checked when the template is validated or a statement generated.
Result<void> check_item_fields(const ReportItem& item, std::string_view template_type);

// Where an item sits: level (its parent's + 1) and line number (1, 2, … over the whole template in
// tree order: a parent, then its children and their subtrees, siblings in the order they were
// made).
struct Placement {
  std::int64_t id = 0;
  int level = 1, line_number = 0;
};
// Refused (code invalid, naming the item) for a parent that is not in the template, an item that
// would be its own ancestor, or a level beyond kMaxItemLevel.
Result<std::vector<Placement>> place_items(std::span<const ReportItem> items);

// The lines the formula engine evaluates, in line order.
std::vector<ReportLineDef> line_defs(std::span<const ReportItem> items);

}  // namespace tovrel::accounting

#pragma once
// Custom metric definitions without a database: what a metric may say, and its formula over other
// metrics' codes, read by the report-template formula engine so it is worked out in exact
// fractions like a statement line.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/reports/report_formula.h"
#include "common/result.h"
#include "money.h"

namespace tovrel::report_center {

struct CustomMetric {
  std::int64_t id = 0;
  std::string name, code, description;
  std::string metric_type = "manual";  // "manual" or "system"
  std::string aggregation = "sum";     // "sum", "avg", "count", "max" or "min"
  std::string formula, unit;           // formula "" for a metric without one
  std::int64_t created_at_ms = 0;
};

// The fields as sent, trimmed and checked: a name and a code are required; a code is what a
// formula names, so it is letters, digits and "_", beginning with a letter; the type and the
// aggregation are one of their values. Refused (code invalid) with the field's reason.
Result<CustomMetric> checked_metric(CustomMetric sent);

struct MetricFormula {
  std::string text;                // trimmed, as saved
  std::vector<std::string> codes;  // the metric codes it names, each once, in order of first use
  accounting::CompiledReport compiled;
};

// The metric codes a formula names, each once, without checking them: what a saved formula
// depends on, even one saved before another metric was renamed.
std::vector<std::string> formula_codes(std::string_view text);

// Refused (code invalid) with a message a user can act on: a word that is not the code of another
// metric of `known_codes`, the metric's own code, or an expression that does not parse.
Result<MetricFormula> compile_metric_formula(std::string_view text, std::string_view own_code,
                                             const std::vector<std::string>& known_codes);

// The formula's amount from the amounts of the metrics it names (a code missing from values counts
// as 0), rounded to cents half away from zero once, at the end. Refused on division by zero or an
// amount beyond Money's range.
using MetricValues = std::map<std::string, Money, std::less<>>;
Result<Money> evaluate_metric_formula(const MetricFormula& formula, const MetricValues& values);

// The code of a metric whose formula would, through the formulas of others, come back to `code`
// with `formula` saved for it; "" when there is no such cycle. formulas: every other metric's code
// and formula text.
std::string formula_cycle(std::string_view code, std::string_view formula,
                          const std::map<std::string, std::string, std::less<>>& formulas);

}  // namespace tovrel::report_center

#pragma once
// Custom report definitions without a database: a data source and lists of dimensions and metrics.
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "report_center/custom_metric_rules.h"

namespace tovrel::report_center {

struct CustomReport {
  std::int64_t id = 0;
  std::string name, description;
  std::string data_source = "settlement";  // "settlement", "advertising" or "commerce"
  std::vector<std::string> dimensions, metrics;
  std::int64_t created_at_ms = 0;
};

// Trimmed and checked: a name is required, the data source is one of its values, list entries are
// trimmed with blank ones dropped. Refused (code invalid) with the field's reason.
Result<CustomReport> checked_report(CustomReport sent);

// A report names a metric by its name or by its code.
bool report_uses_metric(const CustomReport& report, const CustomMetric& metric);

}  // namespace tovrel::report_center

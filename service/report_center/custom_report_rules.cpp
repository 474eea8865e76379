/*
 * Trims and checks custom report definitions, and tells whether a report names a metric.
 * checked_list drops blank entries before counting them against the limit of 50.
 */
#include "report_center/custom_report_rules.h"

#include <algorithm>

#include "common/text.h"
#include "errors.h"
#include "i18n.h"

namespace tovrel::report_center {

namespace {

constexpr std::size_t kMaxListEntries = 50;

// Example: 60 entries of which 15 are blank leave 45, which passes. The caller passes the limit
// message, so each list names itself.
Result<std::vector<std::string>> checked_list(const std::vector<std::string>& sent, std::string (*too_many)()) {
  std::vector<std::string> out;
  for (const auto& entry : sent)
    if (auto trimmed = trim(entry); !trimmed.empty()) out.push_back(std::move(trimmed));
  if (out.size() > kMaxListEntries) return invalid(too_many());
  return out;
}

}  // namespace

Result<CustomReport> checked_report(CustomReport sent) {
  sent.name = trim(sent.name);
  sent.description = trim(sent.description);
  if (sent.name.empty()) return invalid(tr("请填写报表名称", "Please fill in the report name"));
  if (sent.data_source != "settlement" && sent.data_source != "advertising" && sent.data_source != "commerce")
    return invalid(tr("数据源只能是 settlement、advertising 或 commerce", "The data source must be settlement, advertising or commerce"));
  auto dimensions = checked_list(sent.dimensions, [] { return tr("维度最多 50 个", "A report has at most 50 dimensions"); });
  if (!dimensions) return dimensions.error();
  auto metrics = checked_list(sent.metrics, [] { return tr("指标最多 50 个", "A report has at most 50 metrics"); });
  if (!metrics) return metrics.error();
  sent.dimensions = std::move(*dimensions);
  sent.metrics = std::move(*metrics);
  return sent;
}

// Matching is exact text equality against the metric's name or its code, with no trimming or case
// folding.
bool report_uses_metric(const CustomReport& report, const CustomMetric& metric) {
  return std::any_of(report.metrics.begin(), report.metrics.end(),
                     [&](const std::string& named) { return named == metric.name || named == metric.code; });
}

}  // namespace tovrel::report_center

#pragma once
// Custom metric and custom report definitions in the database, every call scoped to one
// organisation. Records arrive already checked (custom_metric_rules.h, custom_report_rules.h).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/db.h"
#include "db/list_query.h"
#include "report_center/custom_report_rules.h"

namespace tovrel::report_center {

template <typename T>
struct DefinitionPage {
  std::vector<T> rows;
  std::int64_t total = 0;
};

class CustomMetricsRepository {
 public:
  explicit CustomMetricsRepository(db::Sql& sql) : sql_(sql) {}

  // Newest first, so a metric just added shows on the first page; search matches name or code.
  Result<DefinitionPage<CustomMetric>> page(std::int64_t org_id, const std::optional<std::string>& search, const db::Paging& paging);
  // Every metric of the organisation: formulas and reports are checked against all of them.
  Result<std::vector<CustomMetric>> all(std::int64_t org_id);
  // A code another metric has is a conflict.
  Result<std::int64_t> add(std::int64_t org_id, const CustomMetric& metric, std::int64_t now_ms);
  Result<void> update(std::int64_t org_id, const CustomMetric& metric, std::int64_t now_ms);
  Result<void> remove(std::int64_t org_id, std::int64_t id);

 private:
  Result<void> check_code_free(std::int64_t org_id, const std::string& code, std::int64_t except_id);
  db::Sql& sql_;
};

class CustomReportsRepository {
 public:
  explicit CustomReportsRepository(db::Sql& sql) : sql_(sql) {}

  // Newest first; search matches the name.
  Result<DefinitionPage<CustomReport>> page(std::int64_t org_id, const std::optional<std::string>& search, const db::Paging& paging);
  Result<std::vector<CustomReport>> all(std::int64_t org_id);
  Result<std::optional<CustomReport>> find(std::int64_t org_id, std::int64_t id);
  Result<std::int64_t> add(std::int64_t org_id, const CustomReport& report, std::int64_t now_ms);
  Result<void> update(std::int64_t org_id, const CustomReport& report, std::int64_t now_ms);
  Result<void> remove(std::int64_t org_id, std::int64_t id);

 private:
  db::Sql& sql_;
};

}  // namespace tovrel::report_center

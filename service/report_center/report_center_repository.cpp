/*
 * Stores custom metrics and custom reports per organisation in SQL tables through the repository's
 * sql_ handle. Every statement here is bound to org_id, and update and remove report not found
 * when no row of that organisation matches. Rows become structs by position, so the SELECT column
 * lists fix the order that metric_of and report_of read. Report dimension and metric lists are
 * stored as JSON text. Each metric insert or update first checks that no other metric of the
 * organisation holds the code.
 */
#include "report_center/report_center_repository.h"

#include <nlohmann/json.hpp>

#include "errors.h"
#include "i18n.h"

namespace tovrel::report_center {

namespace {

// The column order must match CustomMetric's field order, because metric_of fills the struct by
// index.
constexpr std::string_view kMetricColumns =
    "SELECT id, name, code, description, metric_type, aggregation, formula, unit, created_at FROM custom_metrics";
constexpr std::string_view kReportColumns =
    "SELECT id, name, description, data_source, dimensions_json, metrics_json, created_at FROM custom_reports";

CustomMetric metric_of(const db::Row& r) {
  // Indexes 0 and 8 are integers (id and created_at), and 1 to 7 are the texts in struct order.
  return {r.integer(0), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5), r.text(6), r.text(7), r.integer(8)};
}

// The lists are written only by this file, as JSON arrays of texts; anything else reads as empty.
std::vector<std::string> list_of(const std::string& text) {
  // Parsing with exceptions off yields a discarded value on bad text, and that is not an array, so
  // the result is empty. Non-string entries are skipped.
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  std::vector<std::string> out;
  if (parsed.is_array())
    for (const auto& entry : parsed)
      if (entry.is_string()) out.push_back(entry.get<std::string>());
  return out;
}

// Written as a JSON array of strings, the form that list_of reads back.
std::string list_text(const std::vector<std::string>& list) { return nlohmann::json(list).dump(); }

CustomReport report_of(const db::Row& r) {
  return {r.integer(0), r.text(1), r.text(2), r.text(3), list_of(r.text(4)), list_of(r.text(5)), r.integer(6)};
}

Error metric_not_found() { return not_found(tr("指标不存在", "Metric not found")); }
Error report_not_found() { return not_found(tr("报表不存在", "Report not found")); }

}  // namespace

Result<DefinitionPage<CustomMetric>> CustomMetricsRepository::page(std::int64_t org_id, const std::optional<std::string>& search,
                                                                   const db::Paging& paging) {
  db::ListQuery q("org_id", org_id);
  // Metrics are searched in name and code, while reports are searched only in name.
  if (search) q.where_any_contains({"name", "code"}, *search);
  // The count uses the same filters as the page, so total agrees with what paging walks through.
  auto total = q.count(sql_, "FROM custom_metrics");
  if (!total) return total.error();
  // id DESC breaks ties in created_at, so pages keep a fixed order.
  auto rows = q.page(sql_, kMetricColumns, "created_at DESC, id DESC", paging);
  if (!rows) return rows.error();
  DefinitionPage<CustomMetric> out{.rows = {}, .total = *total};
  for (const auto& r : *rows) out.rows.push_back(metric_of(r));
  return out;
}

Result<std::vector<CustomMetric>> CustomMetricsRepository::all(std::int64_t org_id) {
  // Unpaged and ordered by id; the handlers' conflict checks report the first match in this order.
  auto rows = sql_.query(std::string(kMetricColumns) + " WHERE org_id = ? ORDER BY id", org_id);
  if (!rows) return rows.error();
  std::vector<CustomMetric> out;
  for (const auto& r : *rows) out.push_back(metric_of(r));
  return out;
}

Result<void> CustomMetricsRepository::check_code_free(std::int64_t org_id, const std::string& code, std::int64_t except_id) {
  // id <> except_id leaves out the row being updated. add passes 0, so it excludes only a row
  // whose id is 0.
  auto same = sql_.query_one("SELECT name FROM custom_metrics WHERE org_id = ? AND code = ? AND id <> ?", org_id, code, except_id);
  if (!same) return same.error();
  if (*same)
    return conflict(tr("编码“", "The code \"") + code + tr("”已被指标「", "\" is already used by the metric \"") + (*same)->text(0) +
                    tr("」使用", "\""));
  return {};
}

Result<std::int64_t> CustomMetricsRepository::add(std::int64_t org_id, const CustomMetric& m, std::int64_t now_ms) {
  if (auto free = check_code_free(org_id, m.code, 0); !free) return free.error();
  // created_at and updated_at both get now_ms. update later changes only updated_at, so created_at
  // keeps the insert time.
  auto row = sql_.query_one(
      "INSERT INTO custom_metrics (org_id, name, code, description, metric_type, aggregation, formula, unit, created_at, updated_at)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
      org_id, m.name, m.code, m.description, m.metric_type, m.aggregation, m.formula, m.unit, now_ms, now_ms);
  if (!row) return row.error();
  return (*row)->integer(0);
}

Result<void> CustomMetricsRepository::update(std::int64_t org_id, const CustomMetric& m, std::int64_t now_ms) {
  if (auto free = check_code_free(org_id, m.code, m.id); !free) return free.error();
  auto changed = sql_.execute(
      "UPDATE custom_metrics SET name = ?, code = ?, description = ?, metric_type = ?, aggregation = ?, formula = ?, unit = ?,"
      " updated_at = ? WHERE org_id = ? AND id = ?",
      m.name, m.code, m.description, m.metric_type, m.aggregation, m.formula, m.unit, now_ms, org_id, m.id);
  if (!changed) return changed.error();
  // No changed row means the id is not a metric of this organisation.
  if (*changed == 0) return metric_not_found();
  return {};
}

Result<void> CustomMetricsRepository::remove(std::int64_t org_id, std::int64_t id) {
  auto changed = sql_.execute("DELETE FROM custom_metrics WHERE org_id = ? AND id = ?", org_id, id);
  if (!changed) return changed.error();
  // As in update, deleting an id of another organisation is not found.
  if (*changed == 0) return metric_not_found();
  return {};
}

Result<DefinitionPage<CustomReport>> CustomReportsRepository::page(std::int64_t org_id, const std::optional<std::string>& search,
                                                                   const db::Paging& paging) {
  db::ListQuery q("org_id", org_id);
  // The optional search goes to where_contains as it is.
  q.where_contains("name", search);
  auto total = q.count(sql_, "FROM custom_reports");
  if (!total) return total.error();
  auto rows = q.page(sql_, kReportColumns, "created_at DESC, id DESC", paging);
  if (!rows) return rows.error();
  DefinitionPage<CustomReport> out{.rows = {}, .total = *total};
  for (const auto& r : *rows) out.rows.push_back(report_of(r));
  return out;
}

Result<std::vector<CustomReport>> CustomReportsRepository::all(std::int64_t org_id) {
  auto rows = sql_.query(std::string(kReportColumns) + " WHERE org_id = ? ORDER BY id", org_id);
  if (!rows) return rows.error();
  std::vector<CustomReport> out;
  for (const auto& r : *rows) out.push_back(report_of(r));
  return out;
}

Result<std::optional<CustomReport>> CustomReportsRepository::find(std::int64_t org_id, std::int64_t id) {
  // A missing row gives an empty optional, not an error; only a failed query is an error.
  auto row = sql_.query_one(std::string(kReportColumns) + " WHERE org_id = ? AND id = ?", org_id, id);
  if (!row) return row.error();
  if (!*row) return std::optional<CustomReport>{};
  return std::optional<CustomReport>{report_of(**row)};
}

Result<std::int64_t> CustomReportsRepository::add(std::int64_t org_id, const CustomReport& r, std::int64_t now_ms) {
  auto row = sql_.query_one(
      "INSERT INTO custom_reports (org_id, name, description, data_source, dimensions_json, metrics_json, created_at, updated_at)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
      org_id, r.name, r.description, r.data_source, list_text(r.dimensions), list_text(r.metrics), now_ms, now_ms);
  if (!row) return row.error();
  return (*row)->integer(0);
}

Result<void> CustomReportsRepository::update(std::int64_t org_id, const CustomReport& r, std::int64_t now_ms) {
  auto changed = sql_.execute(
      "UPDATE custom_reports SET name = ?, description = ?, data_source = ?, dimensions_json = ?, metrics_json = ?, updated_at = ?"
      " WHERE org_id = ? AND id = ?",
      r.name, r.description, r.data_source, list_text(r.dimensions), list_text(r.metrics), now_ms, org_id, r.id);
  if (!changed) return changed.error();
  // No changed row means the id is not a report of this organisation.
  if (*changed == 0) return report_not_found();
  return {};
}

Result<void> CustomReportsRepository::remove(std::int64_t org_id, std::int64_t id) {
  auto changed = sql_.execute("DELETE FROM custom_reports WHERE org_id = ? AND id = ?", org_id, id);
  if (!changed) return changed.error();
  if (*changed == 0) return report_not_found();
  return {};
}

}  // namespace tovrel::report_center

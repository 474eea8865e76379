// Custom metrics: the list, save (add or edit) with the formula checked against the other metrics,
// and delete, refused while a formula or a saved report names the metric (it would stop meaning
// anything there).
#include "clock.h"
#include "date.h"
#include "errors.h"
#include "http/body.h"
#include "http/reply.h"
#include "http/with_db.h"
#include "i18n.h"
#include "report_center/report_center_json.h"
#include "report_center/report_center_repository.h"
#include "report_center/report_center_routes.h"

namespace tovrel::report_center {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

// Route prefix; register_custom_metrics_routes appends list, save and delete to it.
const std::string kBase = "finance/erp/custom-metrics/";

// The id goes out as a JSON string, and created_at as local time text.
json metric_json(const CustomMetric& m) {
  return {{"id", std::to_string(m.id)},       {"name", m.name},
          {"code", m.code},                   {"description", m.description},
          {"metricType", m.metric_type},      {"aggregation", m.aggregation},
          {"formula", m.formula},             {"unit", m.unit},
          {"createdAt", local_time_text(m.created_at_ms)}};
}

// The metric as sent; absent texts are empty and absent choices take the form's defaults.
Result<CustomMetric> sent_metric(const json& body) {
  CustomMetric m;
  struct Field {
    std::string_view key;
    std::string* into;
    std::size_t max_bytes;
  };
  // Byte caps are checked here, before trimming. The 200-byte cap on code is wider than the 64
  // bytes that checked_metric enforces afterwards.
  for (const auto& [key, into, max_bytes] : {Field{"name", &m.name, 200}, Field{"code", &m.code, 200}, Field{"description", &m.description, 1000},
                                             Field{"metricType", &m.metric_type, 20}, Field{"aggregation", &m.aggregation, 20},
                                             Field{"formula", &m.formula, 1000}, Field{"unit", &m.unit, 40}}) {
    auto text = http::optional_text(body, key, max_bytes);
    if (!text) return text.error();
    // A missing key keeps the struct default, so an absent metricType stays 'manual' and an absent
    // aggregation stays 'sum'.
    if (*text) *into = **text;
  }
  auto id = http::optional_id(body, "id");
  if (!id) return id.error();
  // A missing id becomes 0, which handle_save treats as a new metric.
  m.id = id->value_or(0);
  return checked_metric(std::move(m));
}

// Linear search. The pointer refers into `metrics` and is valid only while that vector lives.
const CustomMetric* by_id(const std::vector<CustomMetric>& metrics, std::int64_t id) {
  for (const auto& m : metrics)
    if (m.id == id) return &m;
  return nullptr;
}

// The first other metric whose formula names `code`.
const CustomMetric* formula_user(const std::vector<CustomMetric>& metrics, const std::string& code, std::int64_t except_id) {
  // repo.all returns metrics ordered by id, so the lowest-id user is the one reported. Saved
  // formulas are read with formula_codes rather than compiled, so a formula still counts even if
  // it names a code that no longer exists.
  for (const auto& m : metrics) {
    if (m.id == except_id) continue;
    const auto named = formula_codes(m.formula);
    if (std::find(named.begin(), named.end(), code) != named.end()) return &m;
  }
  return nullptr;
}

// The formula against every other metric of the organisation: codes it names, and no way back to
// itself through their formulas.
Result<void> check_formula(const CustomMetric& metric, const std::vector<CustomMetric>& metrics) {
  // A metric without a formula has nothing to check.
  if (metric.formula.empty()) return {};
  std::vector<std::string> codes;
  std::map<std::string, std::string, std::less<>> formulas;
  // The metric's own row is left out by id. Its stored code is therefore not a known code, and its
  // stored formula does not stand in for the new one during the cycle search.
  for (const auto& m : metrics)
    if (m.id != metric.id) codes.push_back(m.code), formulas.emplace(m.code, m.formula);
  // Compilation runs before the cycle search, so unknown codes and parse errors are reported
  // before any cycle.
  auto compiled = compile_metric_formula(metric.formula, metric.code, codes);
  if (!compiled) return compiled.error();
  if (auto via = formula_cycle(metric.code, metric.formula, formulas); !via.empty())
    return invalid(tr("公式经指标 ", "The formula leads back to this metric through ") + via +
                   tr(" 又引用回本指标", ", so it could never be worked out"));
  return {};
}

void handle_list(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto list = read_list_request(*body);
  if (!list) return http::reply_error(res, list.error());
  auto page = CustomMetricsRepository(db).page(caller.org_id, list->search, list->paging);
  if (!page) return http::reply_error(res, page.error());
  json records = json::array();
  for (const auto& m : page->rows) records.push_back(metric_json(m));
  http::reply_json(res, 200, list_answer(std::move(records), page->total));
}

void handle_save(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto metric = sent_metric(*body);
  if (!metric) return http::reply_error(res, metric.error());
  std::int64_t saved_id = metric->id;
  // The reads, all checks and the write share one transaction callback. saved_id is captured by
  // reference and changes only on add.
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    CustomMetricsRepository repo(tx);
    auto metrics = repo.all(caller.org_id);
    if (!metrics) return metrics.error();
    const CustomMetric* before = nullptr;
    // An id that is not among this organisation's metrics is refused, not inserted as a new row.
    if (metric->id) {
      before = by_id(*metrics, metric->id);
      if (!before) return not_found(tr("指标不存在", "Metric not found"));
    }
    if (auto checked = check_formula(*metric, *metrics); !checked) return checked.error();
    if (!before) {
      auto made = repo.add(caller.org_id, *metric, now_ms());
      if (!made) return made.error();
      saved_id = *made;
      return {};
    }
    // Renaming what a formula or a report names would silently leave them naming nothing.
    if (before->code != metric->code)
      if (const auto* user = formula_user(*metrics, before->code, before->id))
        return conflict(tr("指标「", "The metric \"") + before->name + tr("」的编码已被指标「", "\" is named by the formula of \"") + user->name +
                        tr("」的公式引用，请先修改该公式", "\"; change that formula first"));
    // This runs on every edit, not only on renames: a report that matched the old name or code
    // must still match the new name or code. Example: a report lists 'Revenue', and metric
    // 'Revenue' (code rev) is renamed 'Sales'. The report now matches neither 'Sales' nor 'rev',
    // so the save is refused.
    auto reports = CustomReportsRepository(tx).all(caller.org_id);
    if (!reports) return reports.error();
    for (const auto& report : *reports)
      if (report_uses_metric(report, *before) && !report_uses_metric(report, *metric))
        return conflict(tr("指标「", "The metric \"") + before->name + tr("」已被自定义报表「", "\" is used by the custom report \"") + report.name +
                        tr("」使用，请先修改该报表", "\"; change that report first"));
    // update checks again that no other metric of the organisation holds the code.
    return repo.update(caller.org_id, *metric, now_ms());
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_json(res, 200, {{"id", std::to_string(saved_id)}});
}

void handle_delete(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto id = http::optional_id(*body, "id");
  if (!id) return http::reply_error(res, id.error());
  // An absent id is refused with 400 before any database work.
  if (!*id) return http::reply_error(res, 400, tr("缺少指标 id", "Missing metric id"));
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    CustomMetricsRepository repo(tx);
    auto metrics = repo.all(caller.org_id);
    if (!metrics) return metrics.error();
    const CustomMetric* metric = by_id(*metrics, **id);
    if (!metric) return not_found(tr("指标不存在", "Metric not found"));
    // Deletion is blocked first by another metric's formula naming this code, then by any report
    // naming this name or code. The message names the first user found.
    if (const auto* user = formula_user(*metrics, metric->code, metric->id))
      return conflict(tr("指标「", "The metric \"") + metric->name + tr("」已被指标「", "\" is named by the formula of \"") + user->name +
                      tr("」的公式引用，不能删除", "\" and cannot be deleted"));
    auto reports = CustomReportsRepository(tx).all(caller.org_id);
    if (!reports) return reports.error();
    for (const auto& report : *reports)
      if (report_uses_metric(report, *metric))
        return conflict(tr("指标「", "The metric \"") + metric->name + tr("」已被自定义报表「", "\" is used by the custom report \"") + report.name +
                        tr("」使用，不能删除", "\" and cannot be deleted"));
    return repo.remove(caller.org_id, **id);
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

}  // namespace

// All three are POST routes, and each handler gets the database through with_db.
void register_custom_metrics_routes(http::Router& router, db::Db& db) {
  router.post(kBase + "list", http::with_db(db, handle_list));
  router.post(kBase + "save", http::with_db(db, handle_save));
  router.post(kBase + "delete", http::with_db(db, handle_delete));
}

}  // namespace tovrel::report_center

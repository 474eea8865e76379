// Custom reports: the list, save (add or edit) and delete of report definitions.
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

// Route prefix; register_custom_reports_routes appends list, save and delete to it.
const std::string kBase = "finance/erp/custom-reports/";
constexpr std::size_t kMaxEntryBytes = 200;

// Dimensions and metrics go out as JSON arrays, and the id as a string.
json report_json(const CustomReport& r) {
  return {{"id", std::to_string(r.id)},   {"name", r.name},       {"description", r.description}, {"dataSource", r.data_source},
          {"dimensions", r.dimensions},   {"metrics", r.metrics}, {"createdAt", local_time_text(r.created_at_ms)}};
}

// A list of texts; absent or null is an empty list.
Result<std::vector<std::string>> text_list(const json& body, const char* key, std::string (*refusal)()) {
  // Here up to 200 entries of at most 200 bytes each pass. checked_report later drops blank
  // entries and allows at most 50. A single non-string entry refuses the whole list.
  std::vector<std::string> out;
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return out;
  if (!it->is_array() || it->size() > 200) return invalid(refusal());
  for (const auto& entry : *it) {
    if (!entry.is_string() || entry.get_ref<const std::string&>().size() > kMaxEntryBytes) return invalid(refusal());
    out.push_back(entry.get<std::string>());
  }
  return out;
}

// The report as sent; absent texts are empty and an absent data source is settlement.
Result<CustomReport> sent_report(const json& body) {
  CustomReport r;
  // Each key is read with its own byte cap. A missing key keeps the default, so the data source
  // stays 'settlement'.
  for (const auto& [key, into, max_bytes] : {std::tuple<const char*, std::string*, std::size_t>{"name", &r.name, 200},
                                             {"description", &r.description, 1000}, {"dataSource", &r.data_source, 20}}) {
    auto text = http::optional_text(body, key, max_bytes);
    if (!text) return text.error();
    if (*text) *into = **text;
  }
  auto dimensions = text_list(body, "dimensions", [] { return tr("维度须为文本列表，每项最多 200 字节", "Dimensions must be a list of texts of at most 200 bytes each"); });
  if (!dimensions) return dimensions.error();
  auto metrics = text_list(body, "metrics", [] { return tr("指标须为文本列表，每项最多 200 字节", "Metrics must be a list of texts of at most 200 bytes each"); });
  if (!metrics) return metrics.error();
  r.dimensions = std::move(*dimensions);
  r.metrics = std::move(*metrics);
  auto id = http::optional_id(body, "id");
  if (!id) return id.error();
  // An id of 0 means handle_save adds a new report.
  r.id = id->value_or(0);
  return checked_report(std::move(r));
}

void handle_list(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto list = read_list_request(*body);
  if (!list) return http::reply_error(res, list.error());
  auto page = CustomReportsRepository(db).page(caller.org_id, list->search, list->paging);
  if (!page) return http::reply_error(res, page.error());
  json records = json::array();
  for (const auto& r : page->rows) records.push_back(report_json(r));
  http::reply_json(res, 200, list_answer(std::move(records), page->total));
}

void handle_save(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto report = sent_report(*body);
  if (!report) return http::reply_error(res, report.error());
  std::int64_t saved_id = report->id;
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    CustomReportsRepository repo(tx);
    // A non-zero id updates. update returns not found when no row of this organisation has that
    // id, so an unknown id never creates a row.
    if (report->id) return repo.update(caller.org_id, *report, now_ms());
    auto made = repo.add(caller.org_id, *report, now_ms());
    if (!made) return made.error();
    // saved_id is set only after an insert, through the captured reference.
    saved_id = *made;
    return {};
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
  if (!*id) return http::reply_error(res, 400, tr("缺少报表 id", "Missing report id"));
  // A single delete outside a transaction. An id belonging to another organisation changes no row,
  // so it is reported as not found.
  auto done = CustomReportsRepository(db).remove(caller.org_id, **id);
  if (!done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

}  // namespace

// All three are POST routes, and each handler gets the database through with_db.
void register_custom_reports_routes(http::Router& router, db::Db& db) {
  router.post(kBase + "list", http::with_db(db, handle_list));
  router.post(kBase + "save", http::with_db(db, handle_save));
  router.post(kBase + "delete", http::with_db(db, handle_delete));
}

}  // namespace tovrel::report_center

// The calls of the data migration page: catalogue, inspect, preview, batch history, commit and the
// downloads. The service does all reading and checking; a preview writes only the batch, never a
// business table, and only a commit with the preview's single-use token writes those.
#include "migration/migration_routes.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "errors.h"
#include "http/body.h"
#include "http/paging.h"
#include "http/reply.h"
#include "http/with_db.h"
#include "i18n.h"
#include "migration/dataset_rules.h"
#include "migration/dataset_store.h"
#include "migration/download_file.h"
#include "migration/migration_repository.h"
#include "migration/settlement_preview.h"
#include "notifications/notify.h"
#include "migration/tabular_file.h"
#include "xlsx/sheet_writer.h"

namespace tovrel::migration {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

// Path prefix shared by every route registered below.
const std::string kBase = "finance/migration/";

// Only the row cap is set; every other limit keeps ReadLimits' default.
ReadLimits read_limits() {
  ReadLimits limits;
  limits.max_rows = kMaxRows;
  return limits;
}

// Form fields are read through the multipart file API. A field missing from the form gives
// nullopt, which is distinct from an empty value.
std::optional<std::string> form_text(const Request& req, const char* name) {
  if (!req.raw().has_file(name)) return std::nullopt;
  return req.raw().get_file_value(name).content;
}

// The value is trimmed before both checks, so a field of spaces counts as missing; max_length
// counts the bytes of the trimmed text. zh and en name the field in both messages.
Result<std::string> required_form_text(const Request& req, const char* name, std::string_view zh, std::string_view en,
                                       std::size_t max_length) {
  auto value = form_text(req, name);
  const std::string text = value ? http::trim(*value) : std::string();
  if (text.empty()) return invalid(tr(std::string("请填写") + std::string(zh), std::string(en) + " is required"));
  if (text.size() > max_length)
    return invalid(tr(std::string(zh) + "过长", std::string(en) + " is too long"));
  return text;
}

// Holds what read_upload yields: the file name and raw bytes kept for the batch, the matched data
// set and the parsed table.
struct Upload {
  std::string file_name;
  std::string bytes;
  const DatasetDef* dataset = nullptr;
  Table table;
};

// The file and the data set of an inspect or preview form, with the file read into its table.
Result<Upload> read_upload(const Request& req) {
  // The cheaper checks run first: form shape, file name, extension, size, data set and sheet name.
  // Only then is the file parsed.
  if (!req.raw().is_multipart_form_data() || !req.raw().has_file("file"))
    return invalid(tr("请以 multipart 表单上传 file 字段", "Send the file as the file field of a multipart form"));
  const auto& part = req.raw().get_file_value("file");
  Upload up;
  up.file_name = part.filename;
  // A name that is empty, longer than 255 bytes, or holds a slash, backslash, CR or LF is refused,
  // because it is stored with the batch and returned in its history.
  if (up.file_name.empty() || up.file_name.size() > 255 || up.file_name.find_first_of("/\\\r\n") != std::string::npos)
    return invalid(tr("文件名无效", "The file name is not valid"));
  if (kind_of(up.file_name) == FileKind::unknown) return invalid(tr("请选择 .xlsx 或 .csv 文件", "Choose an .xlsx or .csv file"));
  if (part.content.size() > kMaxFileBytes) return too_large(tr("文件超过上传大小限制", "The file is larger than the upload limit"));
  const std::string dataset = form_text(req, "dataset").value_or("");
  up.dataset = find_dataset(dataset);
  // The echoed data set name is cut to 40 bytes, so the message stays short.
  if (!up.dataset) return invalid(tr("未知的迁移数据类型：" + dataset.substr(0, 40), "Unknown data set: " + dataset.substr(0, 40)));
  const std::string sheet = form_text(req, "sheet").value_or("");
  if (sheet.size() > 255) return invalid(tr("工作表名称过长", "The sheet name is too long"));
  auto table = read_table(up.file_name, part.content, read_limits(), sheet);
  if (!table) return table.error();
  up.table = std::move(*table);
  // For the settlement data set, v2_from_flat_settlement gives nothing when the table is not a
  // flat settlement, and the table stays as read. An error fails the upload; otherwise the
  // converted table replaces the one read.
  if (up.dataset->id == kSettlementDataset)
    if (auto v2 = v2_from_flat_settlement(up.table, read_limits())) {
      if (!*v2) return v2->error();
      up.table = std::move(**v2);
    }
  // The raw bytes are kept unchanged even when the table was converted, so the original download
  // returns exactly what was uploaded.
  up.bytes = part.content;
  return up;
}

// A data set with no store, or a store with no prepare step, needs nothing and succeeds.
Result<void> prepare_dataset(db::Db& db, const std::string& dataset, std::int64_t org_id) {
  const auto* store = find_store(dataset);
  if (!store || !store->prepare) return {};
  return store->prepare(db, org_id);
}

std::string iso_time(std::int64_t ms) { return format_utc_iso(ms); }

// Builds the wire form of a batch, with camelCase keys. batch_page adds the token, the rows and
// the paging fields around it.
json batch_json(const Batch& b) {
  json out = {{"id", b.id},
              {"dataset", b.dataset},
              {"status", b.status},
              {"fileName", b.file_name},
              {"source", b.source},
              {"sourceAccount", b.source_account},
              {"timezone", b.timezone},
              {"createdAt", iso_time(b.created_at)},
              {"summary",
               {{"total", b.summary.total},
                {"valid", b.summary.valid},
                {"invalid", b.summary.invalid},
                {"duplicate", b.summary.duplicate},
                {"conflict", b.summary.conflict},
                {"inserted", b.summary.inserted}}}};
  return out;
}

// The batch with one page of its rows, and its token when it may be committed. A settlement batch
// also carries its settlements and warnings, read over all its rows, on every page.
Result<json> batch_page(db::Db& db, MigrationRepository& repo, std::int64_t org_id, const std::string& id, http::Paging paging,
                        const std::optional<std::string>& token) {
  auto batch = repo.find(org_id, id);
  if (!batch) return batch.error();
  if (!*batch) return not_found(tr("迁移批次不存在", "No such migration batch"));
  std::optional<json> settlements;
  // Settlements and warnings are built from every row of the batch through each_row, not only from
  // the current page, so they are the same on every page.
  if ((*batch)->dataset == kSettlementDataset) {
    SettlementPreview preview;
    auto read = repo.each_row(org_id, id, false, [&](const BatchRow& row) -> Result<void> {
      preview.add(row.data);
      return {};
    });
    if (!read) return read.error();
    // finish receives the batch's source account, which for a settlement batch is the store name
    // checked at preview.
    auto finished = preview.finish(db, org_id, (*batch)->source_account);
    if (!finished) return finished.error();
    settlements = std::move(*finished);
  }
  auto rows = repo.rows(org_id, id, paging.offset(), paging.size);
  if (!rows) return rows.error();
  json out = batch_json(**batch);
  // The token appears only when the caller has just obtained one, at preview or on reopening a
  // ready batch.
  if (token) out["previewToken"] = *token;
  json list = json::array();
  for (const auto& r : *rows) {
    json row = {{"rowNumber", r.row_number}, {"status", r.status}, {"data", r.data}, {"errors", r.errors}};
    // Target ids are sent as strings.
    if (r.target_id) row["targetId"] = std::to_string(*r.target_id);
    list.push_back(std::move(row));
  }
  out["rows"] = std::move(list);
  if (settlements) {
    // Only these two keys of the finished preview are copied into the answer.
    out["settlements"] = std::move((*settlements)["settlements"]);
    out["warnings"] = std::move((*settlements)["warnings"]);
  }
  // totalRows is the batch's full row count from its summary, not the length of this page.
  out["totalRows"] = (*batch)->summary.total;
  out["page"] = paging.page;
  out["pageSize"] = paging.size;
  return out;
}

Result<DownloadFormat> format_query(const Request& req) {
  // Without a format query the download is xlsx; any value other than xlsx or csv is refused.
  const auto format = req.query("format").value_or("xlsx");
  if (format == "xlsx") return DownloadFormat::xlsx;
  if (format == "csv") return DownloadFormat::csv;
  return invalid(tr("下载格式须是 xlsx 或 csv", "The download format must be xlsx or csv"));
}

// Money, integer, day and time fields keep their kind in the file; every other kind is written as
// text.
ColumnKind column_kind(FieldKind kind) {
  switch (kind) {
    case FieldKind::money: return ColumnKind::money;
    case FieldKind::integer: return ColumnKind::integer;
    case FieldKind::day: return ColumnKind::day;
    case FieldKind::time: return ColumnKind::time;
    default: return ColumnKind::text;
  }
}

std::vector<ColumnKind> field_kinds(const DatasetDef& dataset) {
  std::vector<ColumnKind> kinds;
  for (const auto& f : dataset.fields) kinds.push_back(column_kind(f.kind));
  return kinds;
}

std::vector<std::string> field_headers(const DatasetDef& dataset) {
  std::vector<std::string> headers;
  // Data sets whose headers are keys get the field keys as column names; the others get each
  // field's label in the caller's language.
  for (const auto& f : dataset.fields)
    headers.push_back(dataset.headers_are_keys ? f.key : tr(f.zh, f.en));
  return headers;
}

void send(Response& res, Result<std::unique_ptr<DownloadFile>>& file, const std::string& name) {
  // finish gives the path of the written file. The download is named with the given base plus the
  // file's own extension, so a template becomes "<dataset id>-template.xlsx" or ".csv".
  auto path = (*file)->finish();
  if (!path) return http::reply_error(res, path.error());
  http::reply_file(res, *path, (*file)->content_type(), name + "." + std::string((*file)->extension()));
}

void handle_catalog(const Request&, Response& res, const Caller&) {
  // Reads no database: it lists the data sets with their fields, the source systems and the upload
  // limits, all labelled in the caller's language.
  json datasets = json::array();
  for (const auto& d : dataset_defs()) {
    json fields = json::array();
    for (const auto& f : d.fields) fields.push_back({{"key", f.key}, {"label", tr(f.zh, f.en)}, {"required", f.required}});
    datasets.push_back({{"id", d.id}, {"label", tr(d.zh, d.en)}, {"description", tr(d.description_zh, d.description_en)},
                        {"fields", std::move(fields)}});
  }
  json sources = json::array();
  for (const auto& s : source_defs()) sources.push_back({{"id", s.id}, {"label", tr(s.zh, s.en)}});
  http::reply_json(res, 200, {{"datasets", std::move(datasets)}, {"sources", std::move(sources)},
                              {"limits", {{"maxBytes", kMaxFileBytes}, {"maxRows", kMaxRows}}}});
}

// The organisation's Amazon stores, and the one the file names (a seller id or store column
// holding a store's name, or the name in the file name), for the settlement store picker.
Result<json> settlement_stores(db::Db& db, std::int64_t org_id, const Upload& up) {
  // Only Amazon stores are listed, sorted by name; that order also decides which store wins when
  // several match the file name below.
  auto shops = db.query("SELECT shop_name FROM shops WHERE org_id = ? AND platform_type = 'amazon' ORDER BY shop_name", org_id);
  if (!shops) return shops.error();
  std::vector<std::string> names;
  for (const auto& r : *shops) names.push_back(r.text(0));
  std::string proposed;
  std::vector<std::size_t> columns;
  for (std::size_t c = 0; c < up.table.headers.size(); ++c) {
    // Headers are reduced to lower-case letters and digits, keeping bytes at or above 0x80 so
    // Chinese headers survive. For example, "Seller ID" becomes "sellerid", and "店铺名称" stays as it
    // is.
    std::string h;
    for (unsigned char ch : up.table.headers[c])
      if (std::isalnum(ch) || ch >= 0x80) h += static_cast<char>(std::tolower(ch));
    if (h == "sellerid" || h == "merchantid" || h == "merchanttoken" || h == "store" || h == "storename" || h == "店铺" ||
        h == "店铺名称")
      columns.push_back(c);
  }
  // Looks at the first 50 rows at most. The first trimmed cell in a store column that equals a
  // store name exactly becomes the proposal. The break ends only the column loop; the row loop
  // stops on its proposed.empty() test.
  for (std::size_t r = 0; r < up.table.rows.size() && r < 50 && proposed.empty(); ++r)
    for (auto c : columns)
      if (std::find(names.begin(), names.end(), http::trim(up.table.cell(r, c))) != names.end()) {
        proposed = http::trim(up.table.cell(r, c));
        break;
      }
  // Failing a cell match, the first store in name order whose name occurs in the file name is
  // proposed; a store with an empty name never matches.
  for (const auto& n : names)
    if (proposed.empty() && !n.empty() && up.file_name.find(n) != std::string::npos) proposed = n;
  json out = {{"stores", names}};
  // Without a match, the answer holds the store list and no proposedStore.
  if (!proposed.empty()) out["proposedStore"] = proposed;
  return out;
}

void handle_inspect(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  // Reads and parses the upload without keeping anything, so inspecting writes nothing to the
  // database.
  auto up = read_upload(req);
  if (!up) return http::reply_error(res, up.error());
  // A report that opens with a header-only row (a settlement's summary fills 6 columns, its lines
  // 8 or 9) would sample mostly blanks: rows filling under three quarters of what the fullest early
  // row fills are passed over.
  const auto& rows = up->table.rows;
  std::size_t fullest = 0;
  auto filled = [](const std::vector<std::string>& row) {
    return static_cast<std::size_t>(std::count_if(row.begin(), row.end(), [](const std::string& c) { return !c.empty(); }));
  };
  // fullest is the largest count of filled cells in the first 50 rows.
  for (std::size_t r = 0; r < rows.size() && r < 50; ++r) fullest = std::max(fullest, filled(rows[r]));
  json samples = json::array();
  for (std::size_t r = 0; r < rows.size() && samples.size() < 5; ++r) {
    // Integer arithmetic stands in for the three-quarters test. With fullest 9, a 6-cell row is
    // skipped (24 < 27) and a 7-cell row is sampled (28 ≥ 27). Up to five rows are sampled,
    // searching the whole table.
    if (filled(rows[r]) * 4 < fullest * 3) continue;
    json sample = json::object();
    // Columns with an empty header are left out of the samples and the header list, though
    // suggest_mapping still gets every header.
    for (std::size_t c = 0; c < up->table.headers.size(); ++c)
      if (!up->table.headers[c].empty()) sample[up->table.headers[c]] = up->table.cell(r, c);
    samples.push_back(std::move(sample));
  }
  json headers = json::array();
  for (const auto& h : up->table.headers)
    if (!h.empty()) headers.push_back(h);
  json out = {{"headers", std::move(headers)}, {"sampleRows", std::move(samples)},
              {"rowCount", up->table.rows.size()}, {"sheets", up->table.sheets}, {"sheet", up->table.sheet},
              {"suggestedMapping", suggest_mapping(*up->dataset, up->table.headers)}};
  if (up->dataset->id == kSettlementDataset) {
    auto stores = settlement_stores(db, caller.org_id, *up);
    if (!stores) return http::reply_error(res, stores.error());
    // For settlements, the store list and any proposed store are merged into the answer.
    out.update(*stores);
  }
  http::reply_json(res, 200, out);
}

void handle_preview(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto up = read_upload(req);
  if (!up) return http::reply_error(res, up.error());
  // source must name a known source system; the account and the time zone are required texts of at
  // most 100 and 64 bytes.
  const std::string source = form_text(req, "source").value_or("");
  if (!is_source(source)) return http::reply_error(res, 400, tr("请选择来源系统", "Choose the source system"));
  auto account = required_form_text(req, "sourceAccount", "来源账号标识", "The source account", 100);
  if (!account) return http::reply_error(res, account.error());
  auto zone_name = required_form_text(req, "timezone", "源数据时区", "The source time zone", 64);
  if (!zone_name) return http::reply_error(res, zone_name.error());
  // The zone is loaded before anything uses it, so an unknown zone fails the request before any
  // work is done.
  auto zone = SourceZone::load(*zone_name);
  if (!zone) return http::reply_error(res, zone.error());
  // A form without a mapping field sends an empty JSON object to read_mapping.
  const std::string mapping_text = form_text(req, "mapping").value_or("{}");
  // The mapping text is capped at 65536 bytes before it is parsed.
  if (mapping_text.size() > 65536) return http::reply_error(res, 400, tr("字段映射过长", "The mapping is too long"));
  auto sent = http::parse_json(mapping_text);
  if (!sent) return http::reply_error(res, sent.error());
  auto mapping = read_mapping(*up->dataset, *sent, up->table.headers);
  if (!mapping) return http::reply_error(res, mapping.error());

  if (up->dataset->id == kSettlementDataset) {
    // A settlement stored under a name that is no store belongs to no store for good: a later
    // import under the right name is refused as a clash, so the name is checked before anything is kept.
    auto shop = db.query_one("SELECT id FROM shops WHERE org_id = ? AND shop_name = ? AND platform_type = 'amazon'", caller.org_id,
                             *account);
    if (!shop) return http::reply_error(res, shop.error());
    if (!*shop)
      return http::reply_error(res, 400,
                               tr("本企业没有名为「" + *account + "」的 Amazon 店铺，请从本企业的店铺中选择",
                                  "The organisation has no Amazon store named \"" + *account + "\"; choose one of its stores"));
  }
  // The data set's prepare step runs before rows are classified and saved.
  if (auto ready = prepare_dataset(db, up->dataset->id, caller.org_id); !ready) return http::reply_error(res, ready.error());
  // Classification here looks only at the file; save_preview then adds the verdicts that need the
  // database.
  auto rows = classify_rows(*up->dataset, up->table, *mapping, *zone);
  // The upload bytes are moved into the batch and stored as its original file.
  NewBatch batch{up->dataset->id, source, *account, *zone_name, up->file_name, json(*mapping), std::move(up->bytes)};
  MigrationRepository repo(db);
  auto saved = repo.save_preview(caller.org_id, caller.user_id, batch, rows);
  if (!saved) return http::reply_error(res, saved.error());
  // The answer is the first page of 20 rows, carrying the token when the batch came out ready.
  auto page = batch_page(db, repo, caller.org_id, saved->first, {1, 20}, saved->second);
  if (!page) return http::reply_error(res, page.error());
  http::reply_json(res, 200, *page);
}

void handle_list(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  // History pages default to 10 batches and allow up to 100.
  auto paging = http::read_paging(req, {.page_key = "page", .size_key = "pageSize", .default_size = 10, .max_size = 100});
  if (!paging) return http::reply_error(res, paging.error());
  MigrationRepository repo(db);
  // The total and the page come from two separate reads.
  auto total = repo.count(caller.org_id);
  if (!total) return http::reply_error(res, total.error());
  auto page = repo.page(caller.org_id, paging->offset(), paging->size);
  if (!page) return http::reply_error(res, page.error());
  json data = json::array();
  for (const auto& b : *page) data.push_back(batch_json(b));
  http::reply_json(res, 200, {{"data", std::move(data)}, {"total", *total}, {"pageSize", paging->size}});
}

void handle_batch(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  // Batch rows page by 20 by default, and by 200 at most.
  auto paging = http::read_paging(req, {.page_key = "page", .size_key = "pageSize", .default_size = 20, .max_size = 200});
  if (!paging) return http::reply_error(res, paging.error());
  const std::string id = req.param("batchId");
  MigrationRepository repo(db);
  auto batch = repo.find(caller.org_id, id);
  if (!batch) return http::reply_error(res, batch.error());
  if (!*batch) return http::reply_error(res, 404, tr("迁移批次不存在", "No such migration batch"));
  // A batch reopened from the history can still be committed: it gets a fresh token, and the one
  // given before stops working, so only the newest answer can commit it.
  std::optional<std::string> token;
  // Only a ready batch that still holds a token hash is renewed. A failed renewal leaves the page
  // without a token instead of failing the request.
  if ((*batch)->status == "ready" && (*batch)->has_token) {
    auto renewed = repo.renew_token(caller.org_id, id);
    if (renewed) token = *renewed;
  }
  auto page = batch_page(db, repo, caller.org_id, id, *paging, token);
  if (!page) return http::reply_error(res, page.error());
  http::reply_json(res, 200, *page);
}

void handle_commit(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  // The token is required text of at most 100 bytes. Any failure to read it gets the same request
  // to preview again.
  auto token = http::required_text(*body, "previewToken", 100);
  if (!token) return http::reply_error(res, 400, tr("缺少预检令牌，请重新预检", "The preview token is missing; run the preview again"));
  const std::string id = req.param("batchId");
  MigrationRepository repo(db);
  // The batch is looked up first, so a missing one gets 404 rather than the token conflict that
  // commit would give.
  auto batch = repo.find(caller.org_id, id);
  if (!batch) return http::reply_error(res, batch.error());
  if (!*batch) return http::reply_error(res, 404, tr("迁移批次不存在", "No such migration batch"));
  // The data set's prepare step runs again before the commit, as it did at preview.
  if (auto ready = prepare_dataset(db, (*batch)->dataset, caller.org_id); !ready) return http::reply_error(res, ready.error());
  if (auto done = repo.commit(caller.org_id, caller.user_id, id, *token); !done) return http::reply_error(res, done.error());
  // Notification happens only after commit succeeded, and the reply does not depend on its
  // outcome.
  notifications::notify_import_committed(db, caller, id);
  // The answer is the batch's first page, now without a token.
  auto page = batch_page(db, repo, caller.org_id, id, {1, 20}, std::nullopt);
  if (!page) return http::reply_error(res, page.error());
  http::reply_json(res, 200, *page);
}

void handle_undo(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  const std::string id = req.param("batchId");
  MigrationRepository repo(db);
  // Looking the batch up first answers a missing batch with 404; undo itself answers a batch that
  // is not committed with a conflict.
  auto batch = repo.find(caller.org_id, id);
  if (!batch) return http::reply_error(res, batch.error());
  if (!*batch) return http::reply_error(res, 404, tr("迁移批次不存在", "No such migration batch"));
  if (auto done = repo.undo(caller.org_id, caller.user_id, id); !done) return http::reply_error(res, done.error());
  auto page = batch_page(db, repo, caller.org_id, id, {1, 20}, std::nullopt);
  if (!page) return http::reply_error(res, page.error());
  http::reply_json(res, 200, *page);
}

void handle_template(const Request& req, Response& res, const Caller&) {
  auto format = format_query(req);
  if (!format) return http::reply_error(res, format.error());
  const auto* dataset = find_dataset(req.param("dataset"));
  if (!dataset) return http::reply_error(res, 404, tr("未知的迁移数据类型", "Unknown data set"));
  // A template is the header row alone, with no column kinds and no database read.
  auto file = DownloadFile::create(*format, dataset->id, field_headers(*dataset));
  if (!file) return http::reply_error(res, file.error());
  send(res, file, dataset->id + "-template");
}

void handle_export(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto format = format_query(req);
  if (!format) return http::reply_error(res, format.error());
  const auto* dataset = find_dataset(req.param("dataset"));
  if (!dataset) return http::reply_error(res, 404, tr("未知的迁移数据类型", "Unknown data set"));
  // The export passes column kinds, so money, numbers, days and times are written as such.
  // each_current turns each record into one row, and any add_row error is handed back to it.
  auto file = DownloadFile::create(*format, dataset->id, field_headers(*dataset), field_kinds(*dataset));
  if (!file) return http::reply_error(res, file.error());
  auto written = MigrationRepository(db).each_current(caller.org_id, *dataset, [&](const std::vector<std::string>& cells) {
    return (*file)->add_row(cells);
  });
  if (!written) return http::reply_error(res, written.error());
  send(res, file, dataset->id + "-export");
}

void handle_references(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto format = format_query(req);
  if (!format) return http::reply_error(res, format.error());
  auto rows = MigrationRepository(db).references(caller.org_id);
  if (!rows) return http::reply_error(res, rows.error());
  // These five headers line up with the five columns of each references row.
  auto file = DownloadFile::create(*format, "references",
                                   {tr("类别", "Kind"), tr("名称 / 编码", "Name or code"), tr("站点 / 名称", "Marketplace or name"),
                                    tr("国家 / 类型 / 分类", "Country, type or category"), tr("币种", "Currency")});
  if (!file) return http::reply_error(res, file.error());
  for (const auto& r : *rows)
    if (auto added = (*file)->add_row({r.text(0), r.text(1), r.text(2), r.text(3), r.text(4)}); !added)
      return http::reply_error(res, added.error());
  send(res, file, "migration-references");
}

void handle_download(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  const std::string id = req.param("batchId");
  const std::string kind = req.query("kind").value_or("");
  MigrationRepository repo(db);
  auto batch = repo.find(caller.org_id, id);
  if (!batch) return http::reply_error(res, batch.error());
  if (!*batch) return http::reply_error(res, 404, tr("迁移批次不存在", "No such migration batch"));
  // The original bytes go back as stored, without passing through DownloadFile.
  if (kind == "original") {
    auto bytes = repo.original_file(caller.org_id, id);
    if (!bytes) return http::reply_error(res, bytes.error());
    // The original goes back under its own extension: a .txt report is still a .txt.
    const std::string& name = (*batch)->file_name;
    const bool text = kind_of(name) == FileKind::delimited;
    const auto dot = name.rfind('.');
    // The extension is taken after the last dot and lower-cased, so "Report.TXT" gives "txt"; a
    // name with no dot falls back to csv. The download is named by batch id, not by the uploaded
    // name.
    std::string extension = dot == std::string::npos ? std::string("csv") : name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    res.set_header("Content-Disposition", "attachment; filename=\"" + id + "-original." + extension + "\"");
    // Delimited files are sent as text/csv, and every other file with the xlsx content type.
    res.set_content(*bytes, text ? "text/csv" : std::string(xlsx::kContentType));
    return;
  }
  if (kind != "normalized" && kind != "errors")
    return http::reply_error(res, 400, tr("下载类型须是 original、normalized 或 errors", "kind must be original, normalized or errors"));
  auto format = format_query(req);
  if (!format) return http::reply_error(res, format.error());
  const auto* dataset = find_dataset((*batch)->dataset);
  if (!dataset) return http::reply_error(res, make_error("internal", "batch of an unknown data set"));
  // Four fixed columns come before one column per field key. kinds gets the same four kinds first
  // and then the field kinds, so headers and kinds stay aligned.
  std::vector<std::string> headers{tr("原行号", "Row"), tr("状态", "Status"), tr("问题说明", "Problems"), tr("目标 ID", "Target ID")};
  for (const auto& f : dataset->fields) headers.push_back(f.key);
  std::vector<ColumnKind> kinds{ColumnKind::integer, ColumnKind::text, ColumnKind::text, ColumnKind::integer};
  for (auto k : field_kinds(*dataset)) kinds.push_back(k);
  auto file = DownloadFile::create(*format, kind, headers, std::move(kinds));
  if (!file) return http::reply_error(res, file.error());
  // The errors kind reads only invalid and conflict rows; normalized reads every row.
  auto written = repo.each_row(caller.org_id, id, kind == "errors", [&](const BatchRow& row) -> Result<void> {
    std::string problems;
    // Problems are joined with a full-width semicolon.
    for (const auto& e : row.errors) problems += (problems.empty() ? "" : "；") + e;
    std::vector<std::string> cells{std::to_string(row.row_number), row.status, problems,
                                   row.target_id ? std::to_string(*row.target_id) : ""};
    // A field missing from the row's data becomes an empty cell.
    for (const auto& f : dataset->fields) cells.push_back(row.data.value(f.key, ""));
    return (*file)->add_row(cells);
  });
  if (!written) return http::reply_error(res, written.error());
  send(res, file, id + "-" + kind);
}

}  // namespace

void register_migration_routes(http::Router& router, db::Db& db) {
  // Uploads may be as large as the catalogue says, plus the form around the file.
  const http::RouteOptions upload{.max_body_bytes = kMaxFileBytes + 1024 * 1024};
  router.get(kBase + "catalog", handle_catalog);
  router.post(kBase + "inspect", http::with_db(db, handle_inspect), upload);
  router.post(kBase + "preview", http::with_db(db, handle_preview), upload);
  router.get(kBase + "batches", http::with_db(db, handle_list));
  router.get(kBase + "batches/{batchId}/download", http::with_db(db, handle_download));
  router.post(kBase + "batches/{batchId}/commit", http::with_db(db, handle_commit));
  router.post(kBase + "batches/{batchId}/undo", http::with_db(db, handle_undo));
  router.get(kBase + "batches/{batchId}", http::with_db(db, handle_batch));
  // Templates read no database, so, like catalog, this handler is registered without with_db.
  router.get(kBase + "templates/{dataset}", handle_template);
  router.get(kBase + "export/{dataset}", http::with_db(db, handle_export));
  router.get(kBase + "references", http::with_db(db, handle_references));
}

}  // namespace tovrel::migration

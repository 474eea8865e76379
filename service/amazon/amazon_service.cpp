/*
 * Connects an organisation's Amazon stores to their seller accounts and pulls Amazon's reports
 * into the migration pipeline. The routes list, create, edit and delete connections, whose
 * credentials are stored sealed with settings_.credentials_key and opened only by fetch. fetch
 * authorises an SpApiClient, runs fetch_settlements and then fetch_requested, and writes the
 * outcome onto the connection through leave_outcome. Both steps claim a row in
 * amazon_fetched_reports before take_report downloads a report, turns it into a table and hands it
 * to import_document for preview and commit. The schedule thread calls run_due each tick; run_due
 * wins each due connection by moving its next_fetch_at, and stop() wakes and joins that thread.
 */
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <thread>

#include "amazon/amazon.h"
#include "amazon/performance_report.h"
#include "auth/crypto.h"
#include "auth/token_secret.h"
#include "clock.h"
#include "errors.h"
#include "http/body.h"
#include "http/reply.h"
#include "i18n.h"
#include "log.h"
#include "migration/dataset_rules.h"
#include "migration/datasets/datasets.h"
#include "migration/dataset_store.h"
#include "migration/migration_repository.h"
#include "migration/migration_routes.h"
#include "migration/source_time.h"
#include "migration/tabular_file.h"
#include "notifications/notify.h"
#include "settlement/zone_days.h"

namespace tovrel::amazon {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

const std::string kBase = "finance/amazon/connections";

// The fields follow kSelect's column order, which read_connection depends on. marketplaces holds
// the ids joined by commas.
struct Connection {
  std::int64_t id = 0, shop_id = 0, created_by = 0;
  std::string shop_name, region, marketplaces;
  std::string client_id, client_secret, refresh_token;  // sealed
  bool schedule_on = false, needs_reauth = false;
  std::optional<std::int64_t> last_fetch_at;
  std::string last_error, last_error_code, last_error_params;
};

// The select ends in a space so that a WHERE clause can be appended. The join also matches org_id,
// so a connection whose shop belongs to another organisation is never returned.
const char* kSelect =
    "SELECT c.id, c.shop_id, c.created_by, s.shop_name, c.region, c.marketplace_ids, c.client_id_sealed, "
    "c.client_secret_sealed, c.refresh_token_sealed, c.schedule_on, c.needs_reauth, c.last_fetch_at, c.last_error, "
    "c.last_error_code, c.last_error_params "
    "FROM amazon_connections c JOIN shops s ON s.id = c.shop_id AND s.org_id = c.org_id ";

// The column indexes 0 to 14 are kSelect's order. Adding or moving a column in one means changing
// the other. The flags are stored as integers and read as true when not 0.
Connection read_connection(const db::Row& r) {
  return {r.integer(0), r.integer(1), r.integer(2), r.text(3), r.text(4), r.text(5), r.text(6), r.text(7), r.text(8),
          r.integer(9) != 0, r.integer(10) != 0, r.optional_integer(11), r.text(12), r.text(13), r.text(14)};
}

Result<std::optional<Connection>> find_connection(db::Sql& sql, std::int64_t org_id, std::int64_t id) {
  auto row = sql.query_one(std::string(kSelect) + "WHERE c.org_id = ? AND c.id = ?", org_id, id);
  if (!row) return row.error();
  if (!*row) return std::optional<Connection>{};
  return std::optional<Connection>{read_connection(**row)};
}

// Appending a comma flushes the last item. Spaces are dropped wherever they stand, and empty items
// are skipped, so "A1, ,B2" gives A1 and B2.
std::vector<std::string> split_marketplaces(const std::string& text) {
  std::vector<std::string> out;
  std::string item;
  for (char c : text + ",") {
    if (c == ',') {
      if (!item.empty()) out.push_back(item);
      item.clear();
    } else if (c != ' ') {
      item += c;
    }
  }
  return out;
}

// What went wrong on a connection, as a code and its values: the schedule's thread has no caller,
// so the text is made when someone reads it, in their language. An empty code is a fetch that
// ended well.
struct Problem {
  std::string code;
  json params = json::object();
};

Problem problem(std::string code, json params = json::object()) { return {std::move(code), std::move(params)}; }

// Amazon's own messages (and a failing import's) are passed on as they came.
Problem detail_problem(const std::string& code, const Error& error) { return problem(code, {{"detail", error.message}}); }

// param gives "" when params is not an object or lacks the key. An empty code gives "", so a fetch
// that ended well clears the stored text. Any code not named here, such as "amazon", falls through
// to the last line with its detail.
std::string problem_text(const Problem& p) {
  auto param = [&](const char* key) { return p.params.is_object() ? p.params.value(key, "") : std::string(); };
  if (p.code.empty()) return "";
  if (p.code == "stand_in_off")
    return tr("本服务未启用 Amazon 模拟接口（TOVREL_AMAZON_STAND_IN）", "This service does not run the Amazon stand-in (TOVREL_AMAZON_STAND_IN)");
  if (p.code == "credentials")
    return tr("无法解开已保存的凭据（密钥已更换？），请重新填写", "The stored credentials cannot be opened (was the key changed?); enter them again");
  if (p.code == "reauth")
    return tr("需要重新授权：Amazon 拒绝了此店铺的 Refresh Token，定时获取已停止",
              "Needs re-authorising: Amazon refused this store's refresh token; scheduled fetching stopped");
  if (p.code == "review") {
    const std::string count = std::to_string(p.params.value("count", 0));
    return tr("有 " + count + " 份报告存在错误或冲突，请在数据迁移中核对批次",
              count + " report(s) have errors or conflicts; review their batches in data migration");
  }
  if (p.code == "unreadable")
    return tr("报告 " + param("report") + " 无法读取：", "Report " + param("report") + " cannot be read: ") + param("detail");
  if (p.code == "report_failed")
    return tr("Amazon 未能生成报告 " + param("report") + "（" + param("reportType") + "），下次获取时重新申请",
              "Amazon could not make report " + param("report") + " (" + param("reportType") + "); the next fetch asks again");
  if (p.code == "import") return tr("导入失败：", "The import failed: ") + param("detail");
  return tr("Amazon 接口出错：", "Amazon answered with an error: ") + param("detail");
}

// The stored params are parsed with exceptions off. Text that is not valid JSON, or not an object,
// gives empty params, so problem_text still runs and only its details come out blank.
Problem stored_problem(const Connection& c) {
  if (c.last_error_code.empty()) return {};
  auto params = json::parse(c.last_error_params, nullptr, false);
  return problem(c.last_error_code, params.is_object() ? params : json::object());
}

// The credentials leave the service only as "set" or "not set".
json connection_json(const Connection& c) {
  // Ids are sent as strings. The error text is rebuilt from the stored code in the reader's
  // language on each read, so the text written by the schedule's thread is only shown for rows
  // that have no code.
  json out = {{"id", std::to_string(c.id)},
              {"shopId", std::to_string(c.shop_id)},
              {"shopName", c.shop_name},
              {"region", c.region},
              {"marketplaceIds", split_marketplaces(c.marketplaces)},
              {"clientId", c.client_id.empty() ? "not set" : "set"},
              {"clientSecret", c.client_secret.empty() ? "not set" : "set"},
              {"refreshToken", c.refresh_token.empty() ? "not set" : "set"},
              {"scheduleOn", c.schedule_on},
              {"needsReauth", c.needs_reauth},
              // Rows written before the code was kept have only their text.
              {"lastError", c.last_error_code.empty() ? c.last_error : problem_text(stored_problem(c))}};
  // null for a connection that has never been fetched.
  out["lastFetchAt"] = c.last_fetch_at ? json(migration::format_utc_iso(*c.last_fetch_at)) : json(nullptr);
  return out;
}

// An absent field is nullopt. On an edit this means the stored value is kept, and the PUT route
// applies that with value_or.
struct Input {
  std::optional<std::string> region, marketplaces, client_id, client_secret, refresh_token;
  std::optional<bool> schedule_on;
};

// When creating, the region, the marketplaces and all three credentials must be present, which is
// why the POST route dereferences them without checks. On an edit every field may be absent.
Result<Input> read_input(const json& body, bool creating) {
  Input in;
  static const std::regex marketplace("[A-Z0-9]{5,20}");
  if (body.contains("region")) {
    if (!body["region"].is_string()) return invalid(tr("区域无效", "The region is not valid"));
    const std::string region = body["region"].get<std::string>();
    if (region != "na" && region != "eu" && region != "fe" && region != "stand-in")
      return invalid(tr("区域须是 na、eu、fe 或 stand-in", "The region must be na, eu, fe or stand-in"));
    in.region = region;
  } else if (creating) {
    return invalid(tr("请选择区域", "Choose the region"));
  }
  if (body.contains("marketplaceIds")) {
    // Between 1 and 30 ids are accepted. Each id must be 5 to 20 capital letters or digits, and
    // they are stored joined by bare commas, which split_marketplaces reads back.
    if (!body["marketplaceIds"].is_array() || body["marketplaceIds"].empty() || body["marketplaceIds"].size() > 30)
      return invalid(tr("请填写站点 ID", "Give the marketplace ids"));
    std::string joined;
    for (const auto& m : body["marketplaceIds"]) {
      if (!m.is_string() || !std::regex_match(m.get<std::string>(), marketplace))
        return invalid(tr("站点 ID 无效", "A marketplace id is not valid"));
      joined += (joined.empty() ? "" : ",") + m.get<std::string>();
    }
    in.marketplaces = joined;
  } else if (creating) {
    return invalid(tr("请填写站点 ID", "Give the marketplace ids"));
  }
  // A blank secret field on an edit keeps the stored value: the page never has it to send back.
  auto secret = [&](const char* key, std::optional<std::string>& into, std::string_view zh, std::string_view en) -> Result<void> {
    auto text = http::optional_text(body, key, 2048);
    if (!text) return text.error();
    // The value is stored trimmed. A field that is absent or blank is refused only when creating.
    if (*text && !http::trim(**text).empty()) into = http::trim(**text);
    else if (creating) return invalid(tr(std::string("请填写") + std::string(zh), std::string(en) + " is required"));
    return {};
  };
  if (auto ok = secret("clientId", in.client_id, "应用 Client ID", "The client id"); !ok) return ok.error();
  if (auto ok = secret("clientSecret", in.client_secret, "应用 Client Secret", "The client secret"); !ok) return ok.error();
  if (auto ok = secret("refreshToken", in.refresh_token, "授权 Refresh Token", "The refresh token"); !ok) return ok.error();
  if (body.contains("scheduleOn")) {
    if (!body["scheduleOn"].is_boolean()) return invalid(tr("定时获取须是 true 或 false", "scheduleOn must be true or false"));
    in.schedule_on = body["scheduleOn"].get<bool>();
  }
  return in;
}

// When id_from_text yields no id, the answer is not found rather than a malformed request.
Result<std::int64_t> id_param(const Request& req) {
  auto id = http::id_from_text(req.param("id"), "id");
  if (!id) return id.error();
  if (!*id) return not_found(tr("店铺连接不存在", "No such store connection"));
  return **id;
}

// last_fetch_at is set whatever the outcome, success included. A reauth also sets needs_reauth and
// turns the schedule off, which keeps the connection out of run_due's query until an edit brings
// new credentials.
Result<void> leave_outcome(db::Sql& sql, std::int64_t org_id, std::int64_t id, const Problem& p, bool reauth) {
  const std::string text = problem_text(p), params = p.params.dump();
  auto done = reauth ? sql.execute(
                           "UPDATE amazon_connections SET last_fetch_at = ?, last_error = ?, last_error_code = ?, last_error_params = ?, "
                           "needs_reauth = 1, schedule_on = 0 WHERE org_id = ? AND id = ?",
                           now_ms(), text, p.code, params, org_id, id)
                     : sql.execute(
                           "UPDATE amazon_connections SET last_fetch_at = ?, last_error = ?, last_error_code = ?, last_error_params = ? "
                           "WHERE org_id = ? AND id = ?",
                           now_ms(), text, p.code, params, org_id, id);
  if (!done) return done.error();
  return {};
}

enum class Imported { imported, skipped, review };

// One document through the same preview and commit as an uploaded file, as the work of whoever
// connected the store. Rows the organisation already holds come out as duplicates, so a report
// imported by hand before is not doubled either.
Result<std::pair<Imported, std::string>> import_document(db::Db& db, std::int64_t org_id, const Connection& c, std::string_view dataset_id,
                                                         const std::string& file_name, const migration::Table& table, const std::string& text) {
  // The import runs in UTC, with the column mapping guessed from the table's headers. A data set
  // that has a store with a prepare hook runs that hook before its rows are classified.
  const auto* dataset = migration::find_dataset(dataset_id);
  if (!dataset) return make_error("internal", "no data set " + std::string(dataset_id));
  auto zone = migration::SourceZone::load("UTC");
  if (!zone) return zone.error();
  const auto mapping = migration::suggest_mapping(*dataset, table.headers);
  if (const auto* store = migration::find_store(dataset_id); store && store->prepare)
    if (auto ready = store->prepare(db, org_id); !ready) return ready.error();
  auto rows = migration::classify_rows(*dataset, table, mapping, *zone);
  migration::NewBatch batch{std::string(dataset_id), "amazon", c.shop_name, "UTC", file_name, json(mapping), text};
  migration::MigrationRepository repo(db);
  // The preview is saved as the work of the user who created the connection, and the commit and
  // the notification below are made in that user's name too.
  auto saved = repo.save_preview(org_id, c.created_by, batch, rows);
  if (!saved) return saved.error();
  auto found = repo.find(org_id, saved->first);
  if (!found) return found.error();
  if (!*found) return make_error("internal", "the batch just saved is gone");
  const auto& summary = (*found)->summary;
  // With no valid, invalid or conflicting row there is nothing new to bring in, for example when
  // every row is one the organisation already holds. The batch is kept but nothing is committed.
  if (summary.valid == 0 && summary.invalid == 0 && summary.conflict == 0)
    return std::pair{Imported::skipped, saved->first};
  // Any invalid or conflicting row, or a preview that gives no commit value, leaves the batch for
  // someone to review in data migration instead of committing part of it.
  if (summary.invalid > 0 || summary.conflict > 0 || !saved->second) return std::pair{Imported::review, saved->first};
  if (auto done = repo.commit(org_id, c.created_by, saved->first, *saved->second); !done) return done.error();
  Caller caller;
  caller.user_id = c.created_by;
  caller.org_id = org_id;
  notifications::notify_import_committed(db, caller, saved->first);
  return std::pair{Imported::imported, saved->first};
}

// A report this service asks Amazon to make on each fetch, and the data set that reads it.
struct RequestedKind {
  std::string_view report_type, dataset, file_stem;
  bool per_marketplace;  // made for one marketplace at a time
};

// The inventory report is asked for once per marketplace. The coupon and promotion reports are
// each asked for once, covering all of the connection's marketplaces.
const RequestedKind kRequested[] = {
    {kInventoryReport, "amazon_fba_inventory", "amazon-fba-inventory", true},
    {kCouponReport, migration::kCouponDataset, "amazon-coupons", false},
    {kPromotionReport, migration::kPromotionDataset, "amazon-promotions", false},
};

bool has_header(const migration::Table& table, const std::string& name) {
  return std::find(table.headers.begin(), table.headers.end(), name) != table.headers.end();
}

// Each row is first padded or cut to the old header count, so the new value lands exactly under
// the new header. With three headers becoming four, a row of two cells gets a blank third cell and
// the value as its fourth.
void add_column(migration::Table& table, const std::string& name, const std::string& value) {
  table.headers.push_back(name);
  for (auto& row : table.rows) {
    row.resize(table.headers.size() - 1);
    row.push_back(value);
  }
}

// Amazon's inventory report names neither its day nor its marketplace: they are the day Amazon
// made it and the marketplace it was asked for, which the inventory data set needs on every row.
void complete_inventory(migration::Table& table, const ReportInfo& report, const std::string& marketplace) {
  // A creation time that starts like a day gives its first ten characters. Otherwise the day is
  // today's in UTC. A column the report already has is left alone, and the marketplace column is
  // only added when the marketplace is known.
  static const std::regex day("\\d{4}-\\d{2}-\\d{2}.*");
  if (!has_header(table, "snapshot-date"))
    add_column(table, "snapshot-date",
               std::regex_match(report.created_time, day) ? report.created_time.substr(0, 10) : migration::format_utc_iso(now_ms()).substr(0, 10));
  if (!has_header(table, "marketplace") && !marketplace.empty()) add_column(table, "marketplace", marketplace);
}

// The state of one fetch: the connection, its client and what it has done so far.
struct FetchRun {
  db::Db& db;
  std::int64_t org_id;
  const Connection& c;
  SpApiClient& client;
  const RetryPolicy& retry;
  FetchOutcome& outcome;
};

struct Failure {
  Problem problem;
  bool reauth = false;
  bool unreadable = false;  // asking for the same document again cannot help
};

// Only the client's "reauth" code stops the schedule. Every other error from Amazon is kept with
// its message as the detail.
Failure amazon_failure(const Error& e) {
  if (e.code == "reauth") return {problem("reauth"), true};
  return {detail_problem("amazon", e)};
}

void count(FetchOutcome& outcome, Imported imported, const std::string& batch) {
  outcome.batches.push_back(batch);
  if (imported == Imported::imported) ++outcome.imported;
  else if (imported == Imported::skipped) ++outcome.skipped;
  else ++outcome.review;
}

// The first non-blank cell under a "settlement-id" header is returned, with columns searched in
// order. A table without one gives "", which makes the settlement file name
// "amazon-settlement-.txt".
std::string settlement_id_of(const migration::Table& table) {
  for (std::size_t c = 0; c < table.headers.size(); ++c)
    if (table.headers[c] == "settlement-id")
      for (std::size_t r = 0; r < table.rows.size(); ++r)
        if (!http::trim(table.cell(r, c)).empty()) return http::trim(table.cell(r, c));
  return "";
}

// The day of an instant on the calendar of each marketplace of the store, as Amazon's reports for
// that marketplace date it; one the store does not list goes by UTC.
Result<MarketplaceDay> marketplace_days(db::Db& db, std::int64_t org_id, std::int64_t shop_id) {
  auto rows = db.query("SELECT marketplace_code, country_code FROM shop_marketplaces WHERE org_id = ? AND shop_id = ?", org_id, shop_id);
  if (!rows) return rows.error();
  // The map is held by a shared pointer so each copy of the returned function shares one map
  // instead of copying it. Each marketplace code maps to the day in the time zone of its country
  // code.
  auto zones = std::make_shared<std::map<std::string, std::function<Date(std::int64_t)>>>();
  for (const auto& r : *rows) zones->emplace(r.text(0), settlement::day_in_zone(settlement::marketplace_zone(r.text(1))));
  return MarketplaceDay([zones, utc = settlement::day_in_zone("")](const std::string& marketplace, std::int64_t at) {
    const auto zone = zones->find(marketplace);
    return zone == zones->end() ? utc(at) : zone->second(at);
  });
}

// Downloads a claimed report and imports it; the claim's row is then marked with what came of it.
// On failure the caller gives the claim back. Database errors are the Result's; Amazon's and the
// import's are the Failure.
Result<std::optional<Failure>> take_report(FetchRun& f, const ReportInfo& report, std::string_view dataset,
                                           const std::function<std::string(const migration::Table&)>& file_name,
                                           const std::function<void(migration::Table&)>& complete) {
  // A download failure is an Amazon failure, so the claim is given back and the report is asked
  // for again on a later fetch.
  auto text = f.client.document(report.document_id);
  if (!text) return std::optional{amazon_failure(text.error())};
  // Amazon writes the coupon and promotion reports as JSON; the rest, and those reports as a seller
  // downloads them, are tab-separated.
  const bool json_document = is_json_document(*text);
  // The marketplace calendars are only loaded for JSON reports, which are the only ones that use
  // them.
  MarketplaceDay days;
  if (json_document) {
    auto found = marketplace_days(f.db, f.org_id, f.c.shop_id);
    if (!found) return found.error();
    days = std::move(*found);
  }
  migration::ReadLimits limits;
  limits.max_rows = migration::kMaxRows;
  auto table = json_document ? performance_report_table(dataset, *text, days, limits.max_rows)
                             : migration::read_table("report.txt", *text, limits, "");
  // A table that cannot be read is marked unreadable, which fetch_requested uses to mark the
  // report failed instead of asking for it again.
  if (!table)
    return std::optional{Failure{problem("unreadable", {{"report", report.report_id}, {"detail", table.error().message}}), false, true}};
  if (complete) complete(*table);
  std::string name = file_name(*table);
  // A JSON document keeps its stem and takes the .json extension, so "amazon-coupons-7.txt"
  // becomes "amazon-coupons-7.json".
  if (json_document) name = name.substr(0, name.rfind('.')) + ".json";
  auto imported = import_document(f.db, f.org_id, f.c, dataset, name, *table, *text);
  if (!imported) return std::optional{Failure{detail_problem("import", imported.error())}};
  const char* status = imported->first == Imported::imported ? "imported" : imported->first == Imported::skipped ? "skipped" : "review";
  const std::string settlement_id = dataset == migration::kSettlementDataset ? settlement_id_of(*table) : "";
  // The claim row, still marked fetching, now records the result and the batch. The settlement id
  // is only filled in for settlement reports.
  auto kept = f.db.execute(
      "UPDATE amazon_fetched_reports SET status = ?, settlement_id = ?, batch_id = ? WHERE org_id = ? AND connection_id = ? AND report_id = ?",
      std::string(status), settlement_id, imported->second, f.org_id, f.c.id, report.report_id);
  if (!kept) return kept.error();
  count(f.outcome, imported->first, imported->second);
  return std::optional<Failure>{};
}

// Every settlement report Amazon lists that this connection has not taken yet, oldest first so
// settlements come in the order Amazon paid them.
Result<std::optional<Failure>> fetch_settlements(FetchRun& f) {
  auto reports = f.client.list_reports(std::string(kSettlementReport), split_marketplaces(f.c.marketplaces));
  if (!reports) return std::optional{amazon_failure(reports.error())};
  std::reverse(reports->begin(), reports->end());
  for (const auto& report : *reports) {
    // A report that is not DONE, or that has no document yet, is not claimed, so a later fetch
    // sees it again.
    if (report.status != "DONE" || report.document_id.empty()) continue;
    // The claim keeps a second fetch (the schedule, another instance) off a report this one takes.
    auto claimed = f.db.execute(
        "INSERT INTO amazon_fetched_reports (org_id, connection_id, report_id, report_type, status, fetched_at) "
        "VALUES (?, ?, ?, ?, 'fetching', ?) ON CONFLICT DO NOTHING",
        f.org_id, f.c.id, report.report_id, std::string(kSettlementReport), now_ms());
    if (!claimed) return claimed.error();
    // No row inserted means this connection already holds a row for this report, whatever its
    // status, so each settlement report is imported at most once while its row stays.
    if (*claimed == 0) continue;
    auto taken = take_report(
        f, report, migration::kSettlementDataset,
        [](const migration::Table& t) { return "amazon-settlement-" + settlement_id_of(t) + ".txt"; }, {});
    // On any failure the claim is deleted, so a later fetch takes the report again. The status
    // guard leaves a finished row alone. Returning here also leaves the later reports in the list
    // for that next fetch.
    if (!taken || *taken) {
      (void)f.db.execute("DELETE FROM amazon_fetched_reports WHERE org_id = ? AND connection_id = ? AND report_id = ? AND status = 'fetching'",
                         f.org_id, f.c.id, report.report_id);
      return taken;
    }
  }
  return std::optional<Failure>{};
}

// Asks for each requested kind of report unless one Amazon is still making is remembered, then
// waits a little (doubling, within the retry's bound) for them all together. One not ready by
// then stays remembered for the next fetch, so nothing asked for is lost.
Result<std::optional<Failure>> fetch_requested(FetchRun& f) {
  struct Pending {
    const RequestedKind* kind;
    std::string report_id, marketplace;
  };
  std::vector<Pending> pending;
  const auto marketplaces = split_marketplaces(f.c.marketplaces);
  for (const auto& kind : kRequested) {
    // Reports asked for earlier and still marked requested are polled instead of asking again, so
    // a kind is asked for anew only when none of its reports is outstanding.
    auto known = f.db.query(
        "SELECT report_id, marketplace_id FROM amazon_fetched_reports WHERE org_id = ? AND connection_id = ? AND report_type = ? "
        "AND status = 'requested' ORDER BY id",
        f.org_id, f.c.id, std::string(kind.report_type));
    if (!known) return known.error();
    for (const auto& r : *known) pending.push_back({&kind, r.text(0), r.text(1)});
    if (!known->empty()) continue;
    std::vector<std::vector<std::string>> asks;
    // With no marketplaces, a per-marketplace kind makes no request at all, while the other kinds
    // make one request with an empty list.
    if (kind.per_marketplace)
      for (const auto& m : marketplaces) asks.push_back({m});
    else
      asks.push_back(marketplaces);
    for (const auto& ask : asks) {
      auto id = f.client.create_report(std::string(kind.report_type), ask);
      if (!id) return std::optional{amazon_failure(id.error())};
      const std::string marketplace = kind.per_marketplace ? ask.front() : "";
      auto kept = f.db.execute(
          "INSERT INTO amazon_fetched_reports (org_id, connection_id, report_id, report_type, marketplace_id, status, fetched_at) "
          "VALUES (?, ?, ?, ?, ?, 'requested', ?) ON CONFLICT DO NOTHING",
          f.org_id, f.c.id, *id, std::string(kind.report_type), marketplace, now_ms());
      if (!kept) return kept.error();
      // The report is polled even when its row already existed and the insert added nothing.
      pending.push_back({&kind, *id, marketplace});
    }
  }

  // Only a row still marked requested is settled, so a row that another fetch has already claimed
  // is left alone.
  auto settle = [&](const Pending& p, const std::string& status) -> Result<void> {
    auto done = f.db.execute(
        "UPDATE amazon_fetched_reports SET status = ? WHERE org_id = ? AND connection_id = ? AND report_id = ? AND status = 'requested'",
        status, f.org_id, f.c.id, p.report_id);
    if (!done) return done.error();
    return {};
  };
  std::optional<Failure> failure;
  std::int64_t waited = 0;
  // Every pending report is polled on each round, and the sleeps double from one second. With
  // max_wait_ms at 10000 the sleeps are 1, 2 and 4 seconds, because adding 8 more would pass
  // 10000; that makes four rounds of polling.
  for (std::int64_t wait = 1000; !pending.empty();) {
    std::vector<Pending> later;
    for (const auto& p : pending) {
      auto info = f.client.report(p.report_id);
      if (!info) return std::optional{amazon_failure(info.error())};
      if (info->status == "IN_QUEUE" || info->status == "IN_PROGRESS") {
        later.push_back(p);
        continue;
      }
      // CANCELLED is Amazon's word for a report with no data; FATAL is a report it failed to make.
      if (info->status != "DONE" || info->document_id.empty()) {
        if (auto ok = settle(p, info->status == "FATAL" ? "failed" : "empty"); !ok) return ok.error();
        if (info->status == "FATAL" && !failure)
          failure = Failure{problem("report_failed", {{"report", p.report_id}, {"reportType", std::string(p.kind->report_type)}})};
        continue;
      }
      auto claimed = f.db.execute(
          "UPDATE amazon_fetched_reports SET status = 'fetching', fetched_at = ? WHERE org_id = ? AND connection_id = ? AND report_id = ? "
          "AND status = 'requested'",
          now_ms(), f.org_id, f.c.id, p.report_id);
      if (!claimed) return claimed.error();
      // The claim moves a requested row to fetching. It changes no row when another fetch has
      // already claimed the report.
      if (*claimed == 0) continue;  // another fetch took it meanwhile
      const RequestedKind& kind = *p.kind;
      auto taken = take_report(
          f, *info, kind.dataset, [&](const migration::Table&) { return std::string(kind.file_stem) + "-" + p.report_id + ".txt"; },
          kind.per_marketplace ? std::function<void(migration::Table&)>([&](migration::Table& t) { complete_inventory(t, *info, p.marketplace); })
                               : std::function<void(migration::Table&)>());
      if (!taken || *taken) {
        // Given back to be fetched again, unless it cannot be read: that one would stop every later fetch of its kind.
        const std::string back = taken && (*taken)->unreadable ? "failed" : "requested";
        (void)f.db.execute(
            "UPDATE amazon_fetched_reports SET status = ? WHERE org_id = ? AND connection_id = ? AND report_id = ? AND status = 'fetching'",
            back, f.org_id, f.c.id, p.report_id);
        // Returning here leaves the reports not yet handled in this round marked requested, so the
        // next fetch polls them.
        return taken;
      }
    }
    pending = std::move(later);
    if (pending.empty() || waited + wait > f.retry.max_wait_ms) break;
    f.retry.sleep ? f.retry.sleep(wait) : std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    waited += wait;
    wait *= 2;
  }
  // These reports are still being made; their rows stay requested for a later fetch.
  f.outcome.pending = static_cast<int>(pending.size());
  return failure;
}

}  // namespace

Result<std::string> load_credentials_key(const std::filesystem::path& data_dir) {
  // An environment key shorter than auth::kMinSecretLength is ignored, and the key file in the
  // data folder is used instead.
  if (const char* key = std::getenv("TOVREL_AMAZON_KEY"); key && std::string_view(key).size() >= auth::kMinSecretLength)
    return std::string(key);
  return auth::load_or_create_token_secret(data_dir / "amazon-key");
}

Result<Endpoints> AmazonService::endpoints_for(const std::string& region) const {
  if (region == "stand-in") {
    if (settings_.stand_in_dir.empty()) return make_error("stand_in_off", "the stand-in is not served");
    const std::string base = settings_.public_url + "/api/v1/amazon-stand-in";
    return Endpoints{base + "/auth/o2/token", base};
  }
  if (auto real = region_endpoints(region)) return *real;
  return invalid(tr("未知的区域：" + region, "Unknown region: " + region));
}

Result<FetchOutcome> AmazonService::fetch(std::int64_t org_id, std::int64_t connection_id, RetryPolicy retry) {
  auto found = find_connection(db_, org_id, connection_id);
  if (!found) return found.error();
  if (!*found) return not_found(tr("店铺连接不存在", "No such store connection"));
  const Connection c = **found;
  FetchOutcome outcome;
  // Every answer after the connection is found goes through leave, so the connection always
  // records its last fetch. Database errors are the exception: they return without recording
  // anything.
  auto leave = [&](const Failure& failure) -> Result<FetchOutcome> {
    outcome.error = problem_text(failure.problem);
    if (auto left = leave_outcome(db_, org_id, connection_id, failure.problem, failure.reauth); !left) return left.error();
    return outcome;
  };
  auto endpoints = endpoints_for(c.region);
  if (!endpoints)
    return leave({endpoints.error().code == "stand_in_off" ? problem("stand_in_off") : detail_problem("amazon", endpoints.error())});
  auto id = auth::open_sealed(settings_.credentials_key, c.client_id);
  auto secret = auth::open_sealed(settings_.credentials_key, c.client_secret);
  auto token = auth::open_sealed(settings_.credentials_key, c.refresh_token);
  // Credentials that cannot be opened are treated like a refused token, so the schedule stops
  // until new ones are entered.
  if (!id || !secret || !token) return leave({problem("credentials"), true});
  SpApiClient client(*endpoints, {*id, *secret, *token}, retry);
  if (auto ok = client.authorise(); !ok) return leave(amazon_failure(ok.error()));

  FetchRun run{db_, org_id, c, client, retry, outcome};
  // Settlements first: they are what the seller waits for, and a failure of the other reports
  // must not hold them back.
  for (auto step : {fetch_settlements, fetch_requested}) {
    auto failed = step(run);
    if (!failed) return failed.error();
    if (*failed) return leave(**failed);
  }
  // A fetch that ended well still reports how many batches are waiting for review, and otherwise
  // clears the stored error with an empty problem.
  return leave({outcome.review > 0 ? problem("review", {{"count", outcome.review}}) : Problem{}});
}

// The list of due connections is read once, at the time of the run. Between connections, stopping_
// is checked so that stop() does not wait for the whole list.
Result<void> AmazonService::run_due() {
  const std::int64_t now = now_ms();
  auto due = db_.query(
      "SELECT org_id, id, next_fetch_at FROM amazon_connections WHERE schedule_on = 1 AND needs_reauth = 0 AND next_fetch_at <= ? "
      "ORDER BY next_fetch_at, id",
      now);
  if (!due) return due.error();
  for (const auto& r : *due) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return {};
    }
    // Another instance on the same database may be looking at the same row: whoever moves its time wins it.
    auto won = db_.execute("UPDATE amazon_connections SET next_fetch_at = ? WHERE id = ? AND next_fetch_at = ?",
                           now + settings_.schedule_interval_ms, r.integer(1), r.integer(2));
    if (!won) return won.error();
    if (*won == 0) continue;
    RetryPolicy retry;
    retry.max_wait_ms = 30'000;
    // A failure is logged and the loop goes on to the next connection. Amazon's own errors were
    // already recorded on the connection by fetch.
    auto fetched = fetch(r.integer(0), r.integer(1), retry);
    if (!fetched) service::log_line("amazon: scheduled fetch of connection " + std::to_string(r.integer(1)) + " failed: " + fetched.error().message);
  }
  return {};
}

void AmazonService::start_schedule(std::int64_t tick_ms) {
  // The lock is released while run_due works, so stop() can set stopping_ in the meantime. The
  // first run starts at once, without waiting a tick.
  scheduler_ = std::thread([this, tick_ms] {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      lock.unlock();
      if (auto ran = run_due(); !ran) service::log_line("amazon: schedule: " + ran.error().message);
      lock.lock();
      // The predicate ends the wait as soon as stop() sets the flag, instead of at the end of the
      // tick.
      wake_.wait_for(lock, std::chrono::milliseconds(tick_ms), [this] { return stopping_; });
    }
  });
}

void AmazonService::stop() {
  {
    std::lock_guard lock(mutex_);
    // The flag is set under the mutex, so the scheduler cannot miss the notify between checking
    // the flag and starting to wait.
    stopping_ = true;
  }
  wake_.notify_all();
  // Called again by the destructor. It only joins a thread that was started and not yet joined.
  if (scheduler_.joinable()) scheduler_.join();
}

void AmazonService::register_routes(http::Router& router) {
  router.get(kBase, [this](const Request&, Response& res, const Caller& caller) {
    // Every Amazon store of the organisation is listed, with null for a store that has no
    // connection. Each connection is then read in full with kSelect.
    auto stores = db_.query(
        "SELECT s.id, s.shop_name, c.id FROM shops s LEFT JOIN amazon_connections c ON c.shop_id = s.id AND c.org_id = s.org_id "
        "WHERE s.org_id = ? AND s.platform_type = 'amazon' ORDER BY s.shop_name",
        caller.org_id);
    if (!stores) return http::reply_error(res, stores.error());
    json data = json::array();
    for (const auto& s : *stores) {
      json item = {{"shopId", std::to_string(s.integer(0))}, {"shopName", s.text(1)}, {"connection", nullptr}};
      if (auto cid = s.optional_integer(2)) {
        auto c = find_connection(db_, caller.org_id, *cid);
        if (!c) return http::reply_error(res, c.error());
        if (*c) item["connection"] = connection_json(**c);
      }
      data.push_back(std::move(item));
    }
    http::reply_json(res, 200, {{"data", std::move(data)}, {"standIn", !settings_.stand_in_dir.empty()}});
  });

  router.post(kBase, [this](const Request& req, Response& res, const Caller& caller) {
    auto body = http::json_body(req);
    if (!body) return http::reply_error(res, body.error());
    auto shop = http::optional_id(*body, "shopId");
    if (!shop) return http::reply_error(res, shop.error());
    if (!*shop) return http::reply_error(res, 400, tr("请选择店铺", "Choose the store"));
    auto in = read_input(*body, true);
    if (!in) return http::reply_error(res, in.error());
    // The store must be an Amazon store of the caller's organisation.
    auto known = db_.query_one("SELECT id FROM shops WHERE org_id = ? AND id = ? AND platform_type = 'amazon'", caller.org_id, **shop);
    if (!known) return http::reply_error(res, known.error());
    if (!*known) return http::reply_error(res, 404, tr("本企业没有此 Amazon 店铺", "The organisation has no such Amazon store"));
    const auto& key = settings_.credentials_key;
    auto added = db_.execute(
        "INSERT INTO amazon_connections (org_id, shop_id, region, marketplace_ids, client_id_sealed, client_secret_sealed, "
        "refresh_token_sealed, schedule_on, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING",
        caller.org_id, **shop, *in->region, *in->marketplaces, auth::seal(key, *in->client_id), auth::seal(key, *in->client_secret),
        auth::seal(key, *in->refresh_token), std::int64_t{in->schedule_on.value_or(true) ? 1 : 0}, caller.user_id, now_ms());
    if (!added) return http::reply_error(res, added.error());
    // An insert that adds no row is answered as the store already being connected. The schedule is
    // on unless the body turns it off.
    if (*added == 0) return http::reply_error(res, 409, tr("此店铺已有连接，请编辑它", "The store is connected already; edit its connection"));
    // The new row is read back by store rather than by id, since the insert returns only a count.
    auto row = db_.query_one(std::string(kSelect) + "WHERE c.org_id = ? AND c.shop_id = ?", caller.org_id, **shop);
    if (!row) return http::reply_error(res, row.error());
    if (!*row) return http::reply_error(res, 500, "connection vanished");
    http::reply_json(res, 201, connection_json(read_connection(**row)));
  });

  router.put(kBase + "/{id}", [this](const Request& req, Response& res, const Caller& caller) {
    auto id = id_param(req);
    if (!id) return http::reply_error(res, id.error());
    auto body = http::json_body(req);
    if (!body) return http::reply_error(res, body.error());
    auto in = read_input(*body, false);
    if (!in) return http::reply_error(res, in.error());
    const auto& key = settings_.credentials_key;
    // A new refresh token is a new authorisation: the connection may fetch again.
    auto changed = db_.transaction([&](db::Sql& sql) -> Result<void> {
      auto c = find_connection(sql, caller.org_id, *id);
      if (!c) return c.error();
      if (!*c) return not_found(tr("店铺连接不存在", "No such store connection"));
      // Sending any one of the credentials counts as a new authorisation. This clears needs_reauth
      // and the stored error. If needs_reauth was set, it also turns the schedule back on, unless
      // the body sets scheduleOn.
      const bool reauthorised = in->refresh_token || in->client_id || in->client_secret;
      bool schedule = (*c)->schedule_on;
      if ((*c)->needs_reauth && reauthorised) schedule = true;  // stopped only because the token was refused
      if (in->schedule_on) schedule = *in->schedule_on;
      auto done = sql.execute(
          "UPDATE amazon_connections SET region = ?, marketplace_ids = ?, client_id_sealed = ?, client_secret_sealed = ?, "
          "refresh_token_sealed = ?, schedule_on = ?, needs_reauth = ?, last_error = ?, last_error_code = ?, last_error_params = ? "
          "WHERE org_id = ? AND id = ?",
          in->region.value_or((*c)->region), in->marketplaces.value_or((*c)->marketplaces),
          in->client_id ? auth::seal(key, *in->client_id) : (*c)->client_id,
          in->client_secret ? auth::seal(key, *in->client_secret) : (*c)->client_secret,
          in->refresh_token ? auth::seal(key, *in->refresh_token) : (*c)->refresh_token,
          std::int64_t{schedule ? 1 : 0},
          std::int64_t{(*c)->needs_reauth && !reauthorised ? 1 : 0},
          reauthorised ? std::string() : (*c)->last_error, reauthorised ? std::string() : (*c)->last_error_code,
          reauthorised ? std::string() : (*c)->last_error_params, caller.org_id, *id);
      if (!done) return done.error();
      return {};
    });
    if (!changed) return http::reply_error(res, changed.error());
    auto c = find_connection(db_, caller.org_id, *id);
    if (!c) return http::reply_error(res, c.error());
    http::reply_json(res, 200, connection_json(**c));
  });

  // The reports it took go with it; what they imported stays, and is undone from data migration.
  router.del(kBase + "/{id}", [this](const Request& req, Response& res, const Caller& caller) {
    auto id = id_param(req);
    if (!id) return http::reply_error(res, id.error());
    bool found = false;
    auto removed = db_.transaction([&](db::Sql& sql) -> Result<void> {
      // The report rows are deleted first and the connection second, in one transaction. found
      // comes from the connection's own delete and decides between 404 and no content.
      auto reports = sql.execute("DELETE FROM amazon_fetched_reports WHERE org_id = ? AND connection_id = ?", caller.org_id, *id);
      if (!reports) return reports.error();
      auto gone = sql.execute("DELETE FROM amazon_connections WHERE org_id = ? AND id = ?", caller.org_id, *id);
      if (!gone) return gone.error();
      found = *gone > 0;
      return {};
    });
    if (!removed) return http::reply_error(res, removed.error());
    if (!found) return http::reply_error(res, 404, tr("店铺连接不存在", "No such store connection"));
    http::reply_no_content(res);
  });

  router.post(kBase + "/{id}/fetch", [this](const Request& req, Response& res, const Caller& caller) {
    auto id = id_param(req);
    if (!id) return http::reply_error(res, id.error());
    RetryPolicy retry;
    // Problems from Amazon or the import come back as 200 with their text in error. Only database
    // and lookup errors are answered as errors.
    retry.max_wait_ms = 10'000;  // someone is waiting on the answer
    auto outcome = fetch(caller.org_id, *id, retry);
    if (!outcome) return http::reply_error(res, outcome.error());
    // The connection is read again so the answer shows the outcome that fetch has just written.
    auto c = find_connection(db_, caller.org_id, *id);
    if (!c) return http::reply_error(res, c.error());
    json out = {{"imported", outcome->imported}, {"skipped", outcome->skipped}, {"review", outcome->review}, {"pending", outcome->pending},
                {"batches", outcome->batches}, {"error", outcome->error}, {"connection", connection_json(**c)}};
    http::reply_json(res, 200, out);
  });

  if (!settings_.stand_in_dir.empty()) register_stand_in_routes(router, settings_);
}

}  // namespace tovrel::amazon

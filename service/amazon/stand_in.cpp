// A local stand-in for Amazon's token endpoint and Reports API, which this machine cannot reach.
// It answers in the shapes Amazon documents, from files in one folder:
//   reports/<reportId>.txt   settlement reports (GET_V2_SETTLEMENT_REPORT_DATA_FLAT_FILE_V2), listed
//                            newest name first, two to a page so that paging is always exercised
//   inventory.txt            the document of every FBA inventory report requested (Amazon's own
//                            columns, which name neither the day nor the marketplace), unless
//   inventory-<id>.txt       answers for the marketplace with that id
//   demo-store               the name of a demo company's store to connect to the stand-in at start
//   coupons.json             the document of every coupon performance report requested, and
//   promotions.json          of every promotion performance report, in the JSON shape Amazon
//                            documents for them; coupons.txt and promotions.txt stand in for them
//                            in the tab-separated layout a seller downloads. Neither file makes the
//                            report CANCELLED, Amazon's answer for no data
//   refused-tokens           refresh tokens answered with invalid_grant, one per line
//   throttle-once            when present, the next Reports call answers 429 with Retry-After: 1
//                            and the file is removed
//   expire-once              when present, the next document download answers 403 (an expired
//                            address) and the file is removed
//   gzip                     when present, documents are served gzip-compressed
// Any client id and secret are accepted; the access tokens it hands out are checked on every call.
#include <zlib.h>

#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>

#include "amazon/amazon.h"
#include "auth/crypto.h"
#include "clock.h"
#include "http/reply.h"
#include "migration/source_time.h"

namespace tovrel::amazon {

namespace {

using http::Request;
using http::Response;
using nlohmann::json;

constexpr std::size_t kPageSize = 2;

struct StandIn {
  std::filesystem::path dir;
  std::string base;  // the stand-in's own address, for download URLs
  std::mutex mutex;
  std::set<std::string> access_tokens;
  struct Requested {
    std::string_view type;
    std::string document;  // the file that answers it
    std::string created;
    int polls = 0;
  };
  std::map<std::string, Requested> requested;  // report id → what was asked for
  int next_report = 1;
};

// The report types the stand-in makes on request, and the file of each.
struct Made {
  std::string_view type;
  const char* document;
};
constexpr Made kMade[] = {{kInventoryReport, "inventory"}, {kCouponReport, "coupons"}, {kPromotionReport, "promotions"}};

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The file that answers a document: "<name>.json" before "<name>.txt".
std::optional<std::filesystem::path> document_file(const std::filesystem::path& dir, const std::string& name) {
  for (const char* extension : {".json", ".txt"})
    if (std::filesystem::exists(dir / (name + extension))) return dir / (name + extension);
  return std::nullopt;
}

// Present once: the marker is taken away by whoever sees it first.
bool take_marker(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::remove(path, ec);
}

std::string gzip(const std::string& text) {
  z_stream stream{};
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, text.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

void amazon_error(Response& res, int status, const std::string& code, const std::string& message) {
  http::reply_json(res, status, {{"errors", json::array({{{"code", code}, {"message", message}}})}});
}

bool allowed(StandIn& s, const Request& req, Response& res) {
  const std::string token = req.header("x-amz-access-token");
  std::lock_guard lock(s.mutex);
  if (!token.empty() && s.access_tokens.count(token)) return true;
  amazon_error(res, 403, "Unauthorized", "Access to requested resource is denied.");
  return false;
}

bool throttled(StandIn& s, Response& res) {
  if (!take_marker(s.dir / "throttle-once")) return false;
  res.set_header("Retry-After", "1");
  res.set_header("x-amzn-RateLimit-Limit", "0.0222");
  amazon_error(res, 429, "QuotaExceeded", "You exceeded your quota for the requested resource.");
  return true;
}

bool safe_id(const std::string& id) {
  static const std::regex pattern("[A-Za-z0-9_-]{1,64}");
  return std::regex_match(id, pattern);
}

std::vector<std::string> settlement_ids(const StandIn& s) {
  std::vector<std::string> ids;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(s.dir / "reports", ec))
    if (entry.path().extension() == ".txt" && safe_id(entry.path().stem().string())) ids.push_back(entry.path().stem().string());
  std::sort(ids.rbegin(), ids.rend());
  return ids;
}

json settlement_report(const std::string& id) {
  return {{"reportId", id},
          {"reportType", std::string(kSettlementReport)},
          {"processingStatus", "DONE"},
          {"reportDocumentId", "settlement-" + id},
          {"createdTime", "2026-01-01T00:00:00Z"}};
}

}  // namespace

void register_stand_in_routes(http::Router& router, const Settings& settings) {
  auto s = std::make_shared<StandIn>();
  s->dir = settings.stand_in_dir;
  s->base = settings.public_url + "/api/v1/amazon-stand-in";
  const std::string base = "amazon-stand-in/";

  router.public_post(base + "auth/o2/token", [s](const Request& req, Response& res) {
    const std::string grant = req.query("grant_type").value_or("");
    const std::string token = req.query("refresh_token").value_or("");
    if (grant != "refresh_token" || token.empty() || req.query("client_id").value_or("").empty() ||
        req.query("client_secret").value_or("").empty())
      return http::reply_json(res, 400, {{"error", "invalid_request"}, {"error_description", "The request is missing a parameter"}});
    std::istringstream refused(read_file(s->dir / "refused-tokens").value_or(""));
    for (std::string line; std::getline(refused, line);)
      if (line == token)
        return http::reply_json(res, 400,
                                {{"error", "invalid_grant"}, {"error_description", "The request has an invalid grant parameter : refresh_token"}});
    const std::string access = "Atza|" + auth::random_hex(24);
    {
      std::lock_guard lock(s->mutex);
      s->access_tokens.insert(access);
    }
    http::reply_json(res, 200, {{"access_token", access}, {"token_type", "bearer"}, {"expires_in", 3600}});
  });

  router.public_get(base + "reports/2021-06-30/reports", [s](const Request& req, Response& res) {
    if (!allowed(*s, req, res) || throttled(*s, res)) return;
    std::size_t offset = 0;
    if (auto next = req.query("nextToken")) {
      try {
        offset = std::stoul(*next);
      } catch (const std::exception&) {
        return amazon_error(res, 400, "InvalidInput", "The nextToken is not valid.");
      }
    } else if (req.query("reportTypes").value_or("").find(kSettlementReport) == std::string::npos) {
      return http::reply_json(res, 200, {{"reports", json::array()}});
    }
    const auto ids = settlement_ids(*s);
    json reports = json::array();
    for (std::size_t i = offset; i < ids.size() && i < offset + kPageSize; ++i) reports.push_back(settlement_report(ids[i]));
    json out = {{"reports", std::move(reports)}};
    if (offset + kPageSize < ids.size()) out["nextToken"] = std::to_string(offset + kPageSize);
    http::reply_json(res, 200, out);
  });

  router.public_post(base + "reports/2021-06-30/reports", [s](const Request& req, Response& res) {
    if (!allowed(*s, req, res) || throttled(*s, res)) return;
    auto body = json::parse(req.body(), nullptr, false);
    const std::string type = body.is_object() ? body.value("reportType", "") : "";
    const auto made = std::find_if(std::begin(kMade), std::end(kMade), [&](const Made& m) { return m.type == type; });
    if (made == std::end(kMade) || !body.contains("marketplaceIds") || !body["marketplaceIds"].is_array() || body["marketplaceIds"].empty())
      return amazon_error(res, 400, "InvalidInput", "The stand-in makes the FBA inventory, coupon and promotion reports, for given marketplaces.");
    std::lock_guard lock(s->mutex);
    const std::string id = std::string(made->document) + "-" + std::to_string(s->next_report++);
    // An inventory report is per marketplace: "inventory-<marketplace id>.txt" answers before "inventory.txt".
    std::string document = made->document;
    if (made->type == kInventoryReport && body["marketplaceIds"][0].is_string()) {
      const std::string own = document + "-" + body["marketplaceIds"][0].get<std::string>();
      if (safe_id(own) && document_file(s->dir, own)) document = own;
    }
    s->requested[id] = {made->type, document, migration::format_utc_iso(now_ms())};
    http::reply_json(res, 202, {{"reportId", id}});
  });

  router.public_get(base + "reports/2021-06-30/reports/{reportId}", [s](const Request& req, Response& res) {
    if (!allowed(*s, req, res) || throttled(*s, res)) return;
    const std::string id = req.param("reportId");
    std::lock_guard lock(s->mutex);
    if (auto it = s->requested.find(id); it != s->requested.end()) {
      // A requested report is still being made the first time it is asked about.
      const bool done = it->second.polls++ > 0;
      const bool has_data = document_file(s->dir, it->second.document).has_value();
      json out = {{"reportId", id},
                  {"reportType", std::string(it->second.type)},
                  {"processingStatus", !done ? "IN_PROGRESS" : has_data ? "DONE" : "CANCELLED"},
                  {"createdTime", it->second.created}};
      if (done && has_data) out["reportDocumentId"] = it->second.document;
      return http::reply_json(res, 200, out);
    }
    const auto ids = settlement_ids(*s);
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) return amazon_error(res, 404, "NotFound", "No such report.");
    http::reply_json(res, 200, settlement_report(id));
  });

  router.public_get(base + "reports/2021-06-30/documents/{documentId}", [s](const Request& req, Response& res) {
    if (!allowed(*s, req, res) || throttled(*s, res)) return;
    const std::string id = req.param("documentId");
    if (!safe_id(id)) return amazon_error(res, 404, "NotFound", "No such document.");
    json out = {{"reportDocumentId", id}, {"url", s->base + "/download/" + id}};
    if (std::filesystem::exists(s->dir / "gzip")) out["compressionAlgorithm"] = "GZIP";
    http::reply_json(res, 200, out);
  });

  router.public_get(base + "download/{documentId}", [s](const Request& req, Response& res) {
    const std::string id = req.param("documentId");
    if (take_marker(s->dir / "expire-once")) {
      res.status = 403;
      return res.set_content("<Error><Code>AccessDenied</Code><Message>Request has expired</Message></Error>", "application/xml");
    }
    std::optional<std::string> text;
    const bool made = std::any_of(std::begin(kMade), std::end(kMade), [&](const Made& m) { return id.starts_with(m.document); });
    if (made && safe_id(id)) {
      if (auto file = document_file(s->dir, id)) text = read_file(*file);
    } else if (id.starts_with("settlement-") && safe_id(id)) {
      text = read_file(s->dir / "reports" / (id.substr(11) + ".txt"));
    }
    if (!text) {
      res.status = 404;
      return res.set_content("<Error><Code>NoSuchKey</Code></Error>", "application/xml");
    }
    res.status = 200;
    if (std::filesystem::exists(s->dir / "gzip")) res.set_content(gzip(*text), "application/octet-stream");
    else res.set_content(*text, "text/plain; charset=utf-8");
  });
}

}  // namespace tovrel::amazon

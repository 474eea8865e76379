/*
 * Fetches Amazon Selling Partner reports over plain HTTP. authorise trades the refresh token for
 * an access token, and call sends every Reports request with it. call fetches the token on first
 * use, refreshes it once when Amazon says it is unauthorised, and waits out 429 answers.
 * list_reports, create_report, report and document sit on top of call. document then downloads the
 * pre-signed address directly and unpacks it with gunzip. The client keeps its access token and
 * its throttle counters between calls.
 */
#include "amazon/sp_api_client.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "http/body.h"

namespace tovrel::amazon {

namespace {

using nlohmann::json;

// Settlement reports are a few MB; a document many times larger is not one of ours.
constexpr std::size_t kMaxDocumentBytes = 200u * 1024 * 1024;

// origin is the scheme and host (with any port) handed to httplib; path is everything from the
// first slash after the host, query included.
struct Url {
  std::string origin, path;
};

Result<Url> split_url(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos || (url.compare(0, scheme, "https") != 0 && url.compare(0, scheme, "http") != 0))
    return make_error("amazon", "not an http(s) address");
  const auto slash = url.find('/', scheme + 3);
  if (slash == std::string::npos) return Url{url, "/"};
  return Url{url.substr(0, slash), url.substr(slash)};
}

// Comma-joins without a trailing separator: {"A","B"} gives "A,B" and an empty list gives "".
std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& i : items) out += (out.empty() ? "" : ",") + i;
  return out;
}

// Each request gets a fresh client with these timeouts in seconds. With redirects not followed, a
// 3xx comes back as its own status and fails the caller's 200 check.
std::unique_ptr<httplib::Client> client_for(const std::string& origin) {
  auto client = std::make_unique<httplib::Client>(origin);
  client->set_connection_timeout(10, 0);
  client->set_read_timeout(60, 0);
  client->set_write_timeout(30, 0);
  client->set_follow_location(false);
  return client;
}

// Amazon's error list names what went wrong; its first message is the one worth keeping.
std::string amazon_message(int status, const std::string& body) {
  // Parsing without exceptions turns a body that is not JSON into a discarded value, so it falls
  // through to the bare status text.
  auto parsed = json::parse(body, nullptr, false);
  if (parsed.is_object()) {
    if (parsed.contains("errors") && parsed["errors"].is_array() && !parsed["errors"].empty() &&
        parsed["errors"][0].is_object())
      return parsed["errors"][0].value("message", "") + " (HTTP " + std::to_string(status) + ")";
    // The token endpoint reports errors in OAuth form, error plus error_description, rather than
    // an errors list.
    if (parsed.contains("error_description") && parsed["error_description"].is_string())
      return parsed["error_description"].get<std::string>() + " (HTTP " + std::to_string(status) + ")";
  }
  return "HTTP " + std::to_string(status);
}

}  // namespace

// Only the three known regions are accepted, and the region is spliced into the API host name.
std::optional<Endpoints> region_endpoints(const std::string& region) {
  if (region != "na" && region != "eu" && region != "fe") return std::nullopt;
  return Endpoints{"https://api.amazon.com/auth/o2/token", "https://sellingpartnerapi-" + region + ".amazon.com"};
}

SpApiClient::SpApiClient(Endpoints endpoints, Credentials credentials, RetryPolicy retry)
    : endpoints_(std::move(endpoints)), credentials_(std::move(credentials)), retry_(std::move(retry)) {
  // Without an injected sleep, the thread really blocks for the wait.
  if (!retry_.sleep)
    retry_.sleep = [](std::int64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

// The form fields are percent-encoded so that characters such as '|' or '&' in a token cannot
// break the body.
Result<void> SpApiClient::authorise() {
  auto url = split_url(endpoints_.token_url);
  if (!url) return url.error();
  const std::string body = "grant_type=refresh_token&refresh_token=" + http::percent_encode(credentials_.refresh_token) +
                           "&client_id=" + http::percent_encode(credentials_.client_id) +
                           "&client_secret=" + http::percent_encode(credentials_.client_secret);
  auto client = client_for(url->origin);
  auto res = client->Post(url->path, body, "application/x-www-form-urlencoded");
  if (!res) return make_error("amazon", "the token endpoint did not answer (" + httplib::to_string(res.error()) + ")");
  // LWA answers a refresh token that was revoked or never valid (and an unknown client) with 400
  // invalid_grant / invalid_client, or 401: retrying cannot help, the seller must authorise again.
  if (res->status == 400 || res->status == 401) {
    auto parsed = json::parse(res->body, nullptr, false);
    // value() yields "" when error is absent. A 400 with any other error, such as invalid_request,
    // then fails below as "amazon", not "reauth".
    const std::string error = parsed.is_object() ? parsed.value("error", "") : "";
    if (res->status == 401 || error == "invalid_grant" || error == "invalid_client" || error == "unauthorized_client")
      return make_error("reauth", "the refresh token was refused: " + amazon_message(res->status, res->body));
  }
  if (res->status != 200) return make_error("amazon", "token refresh failed: " + amazon_message(res->status, res->body));
  auto parsed = json::parse(res->body, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("access_token") || !parsed["access_token"].is_string())
    return make_error("amazon", "the token endpoint answered without an access token");
  // This replaces the token used by every later call, including the one retried after a 403.
  access_token_ = parsed["access_token"].get<std::string>();
  return {};
}

Result<SpApiClient::Answer> SpApiClient::call(const std::string& method, const std::string& path_and_query,
                                             const std::string& body) {
  // The token is fetched lazily, so constructing the client makes no network request.
  if (access_token_.empty())
    if (auto ok = authorise(); !ok) return ok.error();
  auto base = split_url(endpoints_.api_base);
  if (!base) return base.error();
  // An api_base of bare origin has path "/", which is dropped to avoid a double slash before
  // "/reports/...".
  const std::string path = (base->path == "/" ? "" : base->path) + path_and_query;
  bool refreshed = false;
  // The loop ends only by return. refreshed allows one token refresh per call, and 429s are
  // bounded by max_attempts. A refresh also uses up an attempt number: with max_attempts 4, a
  // refresh then three 429s ends in "throttled" on attempt 4.
  for (int attempt = 1;; ++attempt) {
    auto client = client_for(base->origin);
    httplib::Headers headers{{"x-amz-access-token", access_token_}, {"Accept", "application/json"}};
    auto res = method == "POST" ? client->Post(path, headers, body, "application/json") : client->Get(path, headers);
    if (!res) return make_error("amazon", "Amazon did not answer (" + httplib::to_string(res.error()) + ")");
    // An access token lives an hour; a long fetch may outlive it.
    if (res->status == 403 && !refreshed && res->body.find("Unauthorized") != std::string::npos) {
      refreshed = true;
      if (auto ok = authorise(); !ok) return ok.error();
      continue;
    }
    if (res->status == 429) {
      if (attempt >= retry_.max_attempts)
        return make_error("throttled", "Amazon kept throttling the call after " + std::to_string(attempt) + " attempts");
      // Retry-After is read as seconds, so "2" becomes 2000 ms. Without it, a rate of "0.5" calls
      // per second gives 1000/0.5 + 1 = 2001 ms.
      std::int64_t wait_ms = 1000;
      const std::string hint = res->get_header_value("Retry-After");
      const std::string rate = res->get_header_value("x-amzn-RateLimit-Limit");
      try {
        if (!hint.empty()) wait_ms = std::stoll(hint) * 1000;
        else if (!rate.empty() && std::stod(rate) > 0) wait_ms = static_cast<std::int64_t>(1000.0 / std::stod(rate)) + 1;
      } catch (const std::exception&) {
        // A hint that is no number (an HTTP date, say) gets the default wait.
      }
      // With max_wait_ms 60,000, a Retry-After of 120 still waits only 60,000 ms, and a negative
      // hint waits 0.
      wait_ms = std::clamp<std::int64_t>(wait_ms, 0, retry_.max_wait_ms);
      // These totals keep growing over the client's whole life, across every call.
      ++throttled_;
      waited_ms_ += wait_ms;
      retry_.sleep(wait_ms);
      continue;
    }
    // Every other status, error or not, goes back to the caller to judge.
    return Answer{res->status, res->body, res->get_header_value("Retry-After"), res->get_header_value("x-amzn-RateLimit-Limit")};
  }
}

Result<std::vector<ReportInfo>> SpApiClient::list_reports(const std::string& report_type,
                                                        const std::vector<std::string>& marketplaces) {
  std::vector<ReportInfo> out;
  std::string next;
  // The 100-page cap stops a server that keeps returning nextToken from looping for ever.
  for (int page = 0; page < 100; ++page) {
    // With a nextToken Amazon wants no other parameter: the token carries the query.
    std::string query = next.empty() ? "reportTypes=" + http::percent_encode(report_type) + "&pageSize=100" +
                                           (marketplaces.empty() ? "" : "&marketplaceIds=" + http::percent_encode(joined(marketplaces)))
                                     : "nextToken=" + http::percent_encode(next);
    // Each page is a separate call, so a page can be throttled or trigger a refresh on its own.
    auto answer = call("GET", "/reports/2021-06-30/reports?" + query, "");
    if (!answer) return answer.error();
    if (answer->status != 200) return make_error("amazon", "listing reports failed: " + amazon_message(answer->status, answer->body));
    auto parsed = json::parse(answer->body, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("reports") || !parsed["reports"].is_array())
      return make_error("amazon", "the report list has no reports");
    for (const auto& r : parsed["reports"]) {
      // Non-object entries are skipped, and missing fields read as "".
      if (!r.is_object()) continue;
      out.push_back({r.value("reportId", ""), r.value("reportType", ""), r.value("processingStatus", ""),
                     r.value("reportDocumentId", ""), r.value("createdTime", "")});
    }
    // A missing or non-string nextToken ends the listing with the pages gathered so far.
    next = parsed.contains("nextToken") && parsed["nextToken"].is_string() ? parsed["nextToken"].get<std::string>() : "";
    if (next.empty()) return out;
  }
  return make_error("amazon", "the report list did not end after 100 pages");
}

Result<std::string> SpApiClient::create_report(const std::string& report_type, const std::vector<std::string>& marketplaces) {
  // marketplaces becomes a JSON array, so an empty vector is sent as [].
  const json body = {{"reportType", report_type}, {"marketplaceIds", marketplaces}};
  auto answer = call("POST", "/reports/2021-06-30/reports", body.dump());
  if (!answer) return answer.error();
  // Amazon accepts a report request with 202; 200 is accepted as well.
  if (answer->status != 202 && answer->status != 200)
    return make_error("amazon", "requesting the report failed: " + amazon_message(answer->status, answer->body));
  auto parsed = json::parse(answer->body, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("reportId")) return make_error("amazon", "the report request has no reportId");
  // A numeric reportId is kept as its JSON text, so 123 becomes "123".
  return parsed["reportId"].is_string() ? parsed["reportId"].get<std::string>() : parsed["reportId"].dump();
}

Result<ReportInfo> SpApiClient::report(const std::string& report_id) {
  // The id is percent-encoded because it becomes a path segment.
  auto answer = call("GET", "/reports/2021-06-30/reports/" + http::percent_encode(report_id), "");
  if (!answer) return answer.error();
  if (answer->status != 200) return make_error("amazon", "reading the report failed: " + amazon_message(answer->status, answer->body));
  auto r = json::parse(answer->body, nullptr, false);
  if (!r.is_object()) return make_error("amazon", "the report answer is not JSON");
  return ReportInfo{r.value("reportId", ""), r.value("reportType", ""), r.value("processingStatus", ""),
                    r.value("reportDocumentId", ""), r.value("createdTime", "")};
}

Result<std::string> SpApiClient::document(const std::string& document_id) {
  // Only a 403 or 400 from the first download leads to a second round, which asks again for a
  // fresh address.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto answer = call("GET", "/reports/2021-06-30/documents/" + http::percent_encode(document_id), "");
    if (!answer) return answer.error();
    if (answer->status != 200)
      return make_error("amazon", "reading the report document failed: " + amazon_message(answer->status, answer->body));
    auto doc = json::parse(answer->body, nullptr, false);
    if (!doc.is_object() || !doc.contains("url") || !doc["url"].is_string())
      return make_error("amazon", "the report document has no download address");
    auto url = split_url(doc["url"].get<std::string>());
    if (!url) return url.error();
    // The address is pre-signed: it carries its own permission, and the access token is not sent.
    auto client = client_for(url->origin);
    // No x-amz-access-token header is sent here, because the address is pre-signed.
    auto res = client->Get(url->path);
    if (!res) return make_error("amazon", "the report document did not download (" + httplib::to_string(res.error()) + ")");
    // A pre-signed address lasts five minutes; one that expired answers 403 and is asked for anew.
    if ((res->status == 403 || res->status == 400) && attempt == 0) continue;
    if (res->status != 200) return make_error("amazon", "the report document did not download (HTTP " + std::to_string(res->status) + ")");
    // This limit applies to the bytes as downloaded. gunzip separately limits the size once
    // unpacked.
    if (res->body.size() > kMaxDocumentBytes) return make_error("amazon", "the report document is too large");
    // Unpacking happens only when compressionAlgorithm is exactly "GZIP"; anything else is
    // returned as downloaded.
    if (doc.value("compressionAlgorithm", "") == "GZIP") return gunzip(res->body, kMaxDocumentBytes);
    return res->body;
  }
  // This is reached only when both rounds got a 403 or 400.
  return make_error("amazon", "the report document's address kept expiring");
}

Result<std::string> gunzip(const std::string& compressed, std::size_t max_bytes) {
  z_stream stream{};
  // A window of 16 + MAX_WBITS makes zlib expect a gzip header and trailer rather than a raw zlib
  // stream.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return make_error("amazon", "cannot unpack the report");
  // zlib declares next_in as non-const, but inflate only reads from it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  char buffer[64 * 1024];
  int status = Z_OK;
  // Each round refills the 64 KiB buffer. The loop stops at the stream's end or returns on an
  // error.
  while (status != Z_STREAM_END) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    // Any status but Z_OK or Z_STREAM_END counts as damage, and the stream is released before
    // returning.
    if (status != Z_OK && status != Z_STREAM_END) {
      inflateEnd(&stream);
      return make_error("amazon", "the report is not a valid gzip stream");
    }
    // The bytes produced this round are the buffer size minus what inflate left unused.
    out.append(buffer, sizeof buffer - stream.avail_out);
    // The limit is checked after each chunk, so at most max_bytes plus one buffer is ever held.
    if (out.size() > max_bytes) {
      inflateEnd(&stream);
      return make_error("amazon", "the report unpacks beyond the size limit");
    }
    // With all input used but the buffer not filled and no stream end, inflate has nothing left to
    // continue from, so the stream was cut short.
    if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
      inflateEnd(&stream);
      return make_error("amazon", "the report's gzip stream ends early");
    }
  }
  inflateEnd(&stream);
  return out;
}

}  // namespace tovrel::amazon

#pragma once
// The seller account's side of Amazon's Selling Partner API as this service uses it: an access
// token from the refresh token (Login with Amazon), the report list, report requests and their
// documents. Every call is a plain HTTP exchange; the caller holds no database lock meanwhile.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace tovrel::amazon {

struct Endpoints {
  std::string token_url;  // the LWA token endpoint
  std::string api_base;   // the regional API host, without a trailing slash
};

// The real endpoints of a region ("na", "eu", "fe"); nullopt for any other.
std::optional<Endpoints> region_endpoints(const std::string& region);

struct Credentials {
  std::string client_id, client_secret, refresh_token;
};

struct ReportInfo {
  std::string report_id, report_type, status, document_id, created_time;
};

// Waits taken on 429 (Retry-After, else the rate limit header) are bounded so that a scheduled
// fetch cannot hang on a long hint; sleep is replaceable so the wait is observable.
struct RetryPolicy {
  int max_attempts = 4;
  std::int64_t max_wait_ms = 60'000;
  std::function<void(std::int64_t ms)> sleep;
};

// Error codes: "reauth" when the token endpoint refuses the refresh token or the client (the
// connection needs authorising again), "throttled" when the retries ran out, "amazon" otherwise.
class SpApiClient {
 public:
  SpApiClient(Endpoints endpoints, Credentials credentials, RetryPolicy retry = {});

  Result<void> authorise();
  // Every report of the type, across all pages (nextToken), newest first as listed.
  Result<std::vector<ReportInfo>> list_reports(const std::string& report_type, const std::vector<std::string>& marketplaces);
  Result<std::string> create_report(const std::string& report_type, const std::vector<std::string>& marketplaces);
  Result<ReportInfo> report(const std::string& report_id);
  // The document's text, unzipped when Amazon compressed it. A download URL that has expired by the
  // time it is used is asked for again once.
  Result<std::string> document(const std::string& document_id);

  // How many 429 answers were waited out, and for how long in total.
  int throttled() const { return throttled_; }
  std::int64_t waited_ms() const { return waited_ms_; }

 private:
  struct Answer {
    int status = 0;
    std::string body;
    std::string retry_after, rate_limit;
  };
  Result<Answer> call(const std::string& method, const std::string& path_and_query, const std::string& body);
  Endpoints endpoints_;
  Credentials credentials_;
  RetryPolicy retry_;
  std::string access_token_;
  int throttled_ = 0;
  std::int64_t waited_ms_ = 0;
};

// Reads a gzip stream; refused when it is damaged or would unpack beyond max_bytes.
Result<std::string> gunzip(const std::string& compressed, std::size_t max_bytes);

}  // namespace tovrel::amazon

#pragma once
// What the route sweep needs around the service: its own list of routes (from --list-routes),
// requests sent through any method with the verdict every answer must meet, and the ids and record
// shapes an organisation's own lists reveal, to aim bad and foreign requests at real rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace tovrel::testing::sweep {

struct Route {
  std::string method, access, path;
  bool event_stream = false;
  std::size_t max_body_bytes = 0;
  std::vector<std::string> params;  // the names of its "{name}" segments, in order

  bool is_public() const { return access == "public"; }
  bool takes_body() const { return method != "GET"; }
  std::string name() const { return method + " " + path; }
};

// The "route …" lines of the service's --list-routes.
std::vector<Route> listed_routes(const std::string& service_stdout);

struct Listing {
  int exit_code = -1;  // -1: did not run or did not exit by itself
  std::string out;
};
// The service binary run with --list-routes and args in the folder cwd: what it printed and how
// it ended.
Listing run_list_routes(const std::vector<std::string>& args, const std::filesystem::path& cwd);

// The path with every "{name}" replaced by values.at(name) (URL-encoded), else by fallback.
std::string fill(const Route& route, const std::map<std::string, std::string>& values, const std::string& fallback);

struct Sent {
  int status = 0;  // 0: no answer
  std::string body;
  std::string content_type;
  nlohmann::json json;
};

// One client for the whole sweep, counting what it sends.
class Sender {
 public:
  explicit Sender(const std::string& base_url);
  Sent send(const std::string& method, const std::string& path_and_query, const httplib::Headers& headers,
            const std::string& body = {}, const std::string& content_type = "application/json");
  std::size_t sent() const { return sent_; }

 private:
  httplib::Client client_;
  std::size_t sent_ = 0;
};

// Every answer the sweep gets: one at all, never a fault of the service (5xx), and a refusal
// always says why: in "message", or in the title of a page meant for a browser (the stand-in
// sign-in provider's).
void expect_sound(const Sent& answer, const std::string& what);

// Ids and record shapes read from one organisation's GET lists.
struct Harvest {
  // Route path → the values of every "id" and "…Id" key of its answer, and the objects found in it.
  std::map<std::string, std::set<std::int64_t>> ids_by_path;
  std::map<std::string, std::vector<nlohmann::json>> records_by_path;
  std::set<std::string> id_keys;  // "id", "voucherId", …
  std::set<std::int64_t> all_ids() const;
  // The ids / records of the listed path sharing the longest leading run of segments with path.
  std::vector<std::int64_t> ids_near(const std::string& path, std::size_t most) const;
  std::vector<nlohmann::json> records_near(const std::string& path, std::size_t most) const;
};
void harvest(const nlohmann::json& answer, const std::string& path, Harvest& into);

// Sends a raw request on its own connection and returns the status line of the answer, or "" when
// none came within wait_ms. With chunk_bytes > 0 the body is sent chunked, up to total_bytes,
// stopping as soon as the service answers; bytes_sent tells how far it got.
std::string raw_exchange(int port, const std::string& head, std::size_t total_bytes, std::size_t chunk_bytes,
                         int wait_ms, std::size_t& bytes_sent, std::string* answer = nullptr);

}  // namespace tovrel::testing::sweep

#pragma once
// A small client for the service's JSON calls, for tests and the bench.
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace tovrel::testing {

struct Reply {
  int status = 0;  // 0: no answer at all
  std::string body;
  nlohmann::json json;  // parsed body, or null when it was not JSON
  httplib::Headers headers;
  std::string message() const { return json.is_object() ? json.value("message", "") : ""; }
};

struct Auth {
  std::string access_token;
  std::string enterprise_id;  // sent as X-Enterprise-Id when not empty
};

class ApiClient {
 public:
  explicit ApiClient(const std::string& base_url);

  // Paths are relative to "/api/v1/".
  Reply get(const std::string& path, const Auth& auth = {}, const httplib::Headers& extra = {});
  Reply post(const std::string& path, const nlohmann::json& body, const Auth& auth = {},
             const httplib::Headers& extra = {});
  Reply put(const std::string& path, const nlohmann::json& body, const Auth& auth = {});
  Reply patch(const std::string& path, const Auth& auth = {});
  Reply del(const std::string& path, const Auth& auth = {});
  Reply post_raw(const std::string& path, const std::string& body, const std::string& content_type,
                 const httplib::Headers& extra = {});
  Reply upload(const std::string& path, const std::string& field, const std::string& content,
               const std::string& file_name, const std::string& content_type, const Auth& auth);

  Reply sign_in(const std::string& company, const std::string& username, const std::string& password,
                const std::string& product_id = "finance");

  httplib::Client& raw() { return client_; }

 private:
  httplib::Client client_;
};

}  // namespace tovrel::testing

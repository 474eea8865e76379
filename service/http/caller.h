#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovrel::http {

// Who is calling, as proven by a verified access token. Business queries take org_id from here
// and never from the request, so no request can reach another organisation's rows.
struct Caller {
  std::int64_t user_id = 0;
  std::int64_t org_id = 0;
  std::int64_t session_id = 0;
  std::string username;
  std::vector<std::string> scopes;

  bool has_scope(std::string_view scope) const {
    return std::find(scopes.begin(), scopes.end(), scope) != scopes.end();
  }
  std::string org_id_text() const { return std::to_string(org_id); }
};

// A user may use a product when granted it ("launcher:<product>:read") or when a platform admin.
inline bool may_use_product(const std::vector<std::string>& scopes, std::string_view product_id) {
  const std::string grant = "launcher:" + std::string(product_id) + ":read";
  return std::any_of(scopes.begin(), scopes.end(),
                     [&](const std::string& s) { return s == "platform:admin" || s == grant; });
}

}  // namespace tovrel::http

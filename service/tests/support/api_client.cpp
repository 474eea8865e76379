/*
 * Wraps one httplib client for the service's JSON calls. Each method prefixes the path with
 * /api/v1/, adds the bearer token and enterprise header from an Auth when they are set, and passes
 * the result through to_reply, so every call gives a Reply. A body that is not JSON keeps its text
 * with a null json. A call that gets no answer keeps status 0, with the transport error in the
 * body.
 */
#include "tests/support/api_client.h"

namespace tovrel::testing {

namespace {

// The auth headers are appended to the extra ones; the headers are a multimap, so an Authorization
// passed in extra is sent alongside the bearer one, not replaced. An empty token or enterprise id
// adds nothing.
httplib::Headers headers_for(const Auth& auth, const httplib::Headers& extra) {
  httplib::Headers h = extra;
  if (!auth.access_token.empty()) h.emplace("Authorization", "Bearer " + auth.access_token);
  if (!auth.enterprise_id.empty()) h.emplace("X-Enterprise-Id", auth.enterprise_id);
  return h;
}

Reply to_reply(const httplib::Result& r) {
  Reply reply;
  // No answer: the body says why (connection refused, read timeout …), so a failure can name it.
  if (!r) {
    reply.body = "no answer: " + httplib::to_string(r.error());
    return reply;
  }
  reply.status = r->status;
  reply.body = r->body;
  reply.headers = r->headers;
  // Parsing without exceptions gives a discarded value on a non-JSON body; it is turned into null
  // so Reply::message and callers see null, not discarded.
  reply.json = nlohmann::json::parse(r->body, nullptr, false);
  if (reply.json.is_discarded()) reply.json = nullptr;
  return reply;
}

}  // namespace

// The 5 s connect and 10 s read timeouts bound how long a stalled service can hold a test.
// Keep-alive lets repeated calls reuse one connection.
ApiClient::ApiClient(const std::string& base_url) : client_(base_url) {
  client_.set_connection_timeout(5, 0);
  client_.set_read_timeout(10, 0);
  client_.set_keep_alive(true);
  client_.set_tcp_nodelay(true);
}

Reply ApiClient::get(const std::string& path, const Auth& auth, const httplib::Headers& extra) {
  return to_reply(client_.Get("/api/v1/" + path, headers_for(auth, extra)));
}

Reply ApiClient::post(const std::string& path, const nlohmann::json& body, const Auth& auth,
                      const httplib::Headers& extra) {
  return to_reply(client_.Post("/api/v1/" + path, headers_for(auth, extra), body.dump(), "application/json"));
}

Reply ApiClient::put(const std::string& path, const nlohmann::json& body, const Auth& auth) {
  return to_reply(client_.Put("/api/v1/" + path, headers_for(auth, {}), body.dump(), "application/json"));
}

Reply ApiClient::patch(const std::string& path, const Auth& auth) {
  // A PATCH with an empty body, still labelled as JSON.
  return to_reply(client_.Patch("/api/v1/" + path, headers_for(auth, {}), "", "application/json"));
}

Reply ApiClient::del(const std::string& path, const Auth& auth) {
  return to_reply(client_.Delete("/api/v1/" + path, headers_for(auth, {})));
}

Reply ApiClient::post_raw(const std::string& path, const std::string& body, const std::string& content_type,
                          const httplib::Headers& extra) {
  // Only the extra headers are sent: no Auth is taken, so any token must be put in extra.
  return to_reply(client_.Post("/api/v1/" + path, extra, body, content_type.c_str()));
}

Reply ApiClient::upload(const std::string& path, const std::string& field, const std::string& content,
                        const std::string& file_name, const std::string& content_type, const Auth& auth) {
  httplib::MultipartFormDataItems items = {{field, content, file_name, content_type}};
  return to_reply(client_.Post("/api/v1/" + path, headers_for(auth, {}), items));
}

// Posted with no auth. productId is left out only when product_id is empty; by default it is
// finance.
Reply ApiClient::sign_in(const std::string& company, const std::string& username, const std::string& password,
                         const std::string& product_id) {
  nlohmann::json body = {{"companyName", company}, {"username", username}, {"password", password}};
  if (!product_id.empty()) body["productId"] = product_id;
  return post("auth/headless-login", body);
}

}  // namespace tovrel::testing

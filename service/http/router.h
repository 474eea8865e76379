#pragma once
// Every route of the service goes through Router. Paths are written relative to "/api/v1/",
// with "{name}" for a path segment (read with req.param("name")).
//
// A route is protected unless it says otherwise:
//   Access::finance   (default) signed in, X-Enterprise-Id matching the token, and granted the
//                     finance product; the handler gets the verified Caller.
//   Access::signed_in signed in and X-Enterprise-Id matching, whatever the product grants.
//   public_get/public_post: no token at all (sign-in calls, the stand-in provider page).
//
// Handlers may throw (JSON, filesystem); the router turns that into a logged 500.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <httplib.h>

#include "common/result.h"
#include "http/caller.h"
#include "http/origin_policy.h"
#include "http/request.h"

namespace tovrel::http {

enum class Access { finance, signed_in };

struct RouteOptions {
  Access access = Access::finance;
  // Also accept the token as ?access_token=… . Only for event streams: a browser's EventSource
  // cannot send headers. The value is never logged.
  bool token_in_query = false;
  // A larger body limit for this route alone (file uploads); 0 keeps the router's limit. The
  // server's declared-length check follows the largest limit any route takes, and each route
  // still counts its own limit while the body arrives.
  std::size_t max_body_bytes = 0;
};

// One registered route, as the router keeps it: lets tests and the service's --list-routes walk
// every call the service answers without anyone keeping a second list.
struct RouteInfo {
  std::string method;  // "GET", "POST", "PUT", "PATCH", "DELETE"
  std::string path;    // as registered, relative to "/api/v1/", with its "{name}" segments
  std::string access;  // "finance", "signed-in" or "public"
  bool event_stream = false;  // answers with an open event stream (token_in_query)
  std::size_t max_body_bytes = 0;
};

using Handler = std::function<void(const Request&, Response&, const Caller&)>;
using PublicHandler = std::function<void(const Request&, Response&)>;
// Verifies a bearer token; an Error (code unauthorized) refuses the request.
using Authenticator = std::function<Result<Caller>(std::string_view token)>;

// The server keeps handlers that point back into the Router: it must live as long as the server
// serves.
class Router {
 public:
  // Request bodies larger than this are refused (413) while they are read, whatever their transfer
  // encoding: a chunked upload is counted as it arrives, never held whole first.
  static constexpr std::size_t kDefaultMaxBodyBytes = 16 * 1024 * 1024;

  Router(httplib::Server& server, Authenticator authenticate, OriginPolicy origins, bool tls,
         std::size_t max_body_bytes = kDefaultMaxBodyBytes);

  // Call once, after every route: a request with a body for a path no route takes is answered
  // without reading that body (the server would otherwise read it whole before its 404).
  void refuse_unknown_paths();

  void get(std::string_view path, Handler handler, RouteOptions options = {});
  void post(std::string_view path, Handler handler, RouteOptions options = {});
  void put(std::string_view path, Handler handler, RouteOptions options = {});
  void patch(std::string_view path, Handler handler, RouteOptions options = {});
  void del(std::string_view path, Handler handler, RouteOptions options = {});

  void public_get(std::string_view path, PublicHandler handler);
  void public_post(std::string_view path, PublicHandler handler);

  // Every route registered so far, in registration order.
  const std::vector<RouteInfo>& routes() const { return routes_; }

  // The product every Access::finance route requires.
  static constexpr std::string_view kProductId = "finance";

 private:
  using Inner = std::function<void(const Request&, Response&, const Caller*)>;
  enum class Method { get, post, put, patch, del };
  void add(Method method, std::string_view path, Inner inner, bool is_public, RouteOptions options);
  void install_hooks();
  // The methods some route takes at this path ("GET, POST"), empty when no route has the path.
  std::string allowed_methods(const std::string& path) const;
  // A path no route of the request's method takes: 405 naming the methods that do, else 404.
  void refuse_unrouted(const std::string& path, Response& res) const;

  httplib::Server& server_;
  Authenticator authenticate_;
  OriginPolicy origins_;
  bool tls_;
  std::size_t max_body_bytes_;
  std::size_t largest_body_limit_;
  std::vector<RouteInfo> routes_;
  std::vector<std::pair<std::regex, std::string>> patterns_;  // each route's path pattern and method
};

}  // namespace tovrel::http

#include "http/router.h"
#include "i18n.h"

#include <charconv>
#include <chrono>
#include <memory>
#include <regex>
#include <stdexcept>

#include "http/reply.h"
#include "log.h"

namespace tovrel::http {

namespace {

constexpr std::string_view kApiPrefix = "/api/v1/";

thread_local std::chrono::steady_clock::time_point request_started;

// "notifications/{id}/read" → "/api/v1/notifications/([^/]+)/read", names ["id"].
std::string to_pattern(std::string_view path, std::vector<std::string>& names) {
  static const std::string special = R"(.^$|()[]{}*+?\)";
  std::string pattern(kApiPrefix);
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '{') {
      const auto close = path.find('}', i);
      names.emplace_back(path.substr(i + 1, close - i - 1));
      pattern += "([^/]+)";
      i = close;
      continue;
    }
    if (special.find(path[i]) != std::string::npos) pattern += '\\';
    pattern += path[i];
  }
  return pattern;
}

std::string bearer_token(const Request& req, bool token_in_query) {
  const std::string header = req.header("Authorization");
  constexpr std::string_view scheme = "Bearer ";
  if (header.size() > scheme.size() && std::equal(scheme.begin(), scheme.end(), header.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
      }))
    return header.substr(scheme.size());
  if (token_in_query) return req.query("access_token").value_or("");
  return {};
}

enum class BodyRead { ok, too_large, unreadable };

// Reads the body through the server's content reader into a copy of the request, counting bytes
// as they arrive (after any decompression), so no encoding can make the service hold more than
// the limit. Multipart forms are read into files as the library would.
BodyRead read_body(const httplib::Request& raw, const httplib::ContentReader& reader, std::size_t limit,
                   const httplib::Response& res, httplib::Request& out) {
  std::size_t total = 0;
  bool over = false;
  auto count = [&](std::size_t n) {
    total += n;
    over = total > limit;
    return !over;
  };
  bool read = false;
  if (raw.is_multipart_form_data()) {
    auto current = out.files.end();
    read = reader(
        [&](const httplib::MultipartFormData& file) {
          current = out.files.emplace(file.name, file);
          return true;
        },
        [&](const char* data, std::size_t n) {
          if (!count(n) || current == out.files.end()) return false;
          current->second.content.append(data, n);
          return true;
        });
  } else {
    read = reader([&](const char* data, std::size_t n) {
      if (!count(n)) return false;
      out.body.append(data, n);
      return true;
    });
  }
  if (read) {
    // The library fills form fields in only for bodies it reads itself.
    if (out.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded"))
      httplib::detail::parse_query_text(out.body, out.params);
    return BodyRead::ok;
  }
  // A declared length above the server's limit is refused by the library before any byte is read.
  return over || res.status == 413 ? BodyRead::too_large : BodyRead::unreadable;
}

// After a refused body the rest of it may still be on its way; the connection cannot be reused.
void refuse_body(Response& res, int status, std::string_view message) {
  reply_error(res, status, message);
  res.set_header("Connection", "close");
}

}  // namespace

Router::Router(httplib::Server& server, Authenticator authenticate, OriginPolicy origins, bool tls,
               std::size_t max_body_bytes)
    : server_(server), authenticate_(std::move(authenticate)), origins_(std::move(origins)), tls_(tls),
      max_body_bytes_(max_body_bytes), largest_body_limit_(max_body_bytes) {
  server_.set_payload_max_length(max_body_bytes_);
  install_hooks();
}

std::string Router::allowed_methods(const std::string& path) const {
  std::string out;
  for (const auto& [pattern, method] : patterns_) {
    if (!std::regex_match(path, pattern) || out.find(method) != std::string::npos) continue;
    out += (out.empty() ? "" : ", ") + method;
  }
  return out;
}

void Router::refuse_unrouted(const std::string& path, Response& res) const {
  // A caller that knows the path but not its method (a call moved from GET to POST) is told which
  // method to use rather than that the call does not exist.
  const std::string allowed = allowed_methods(path);
  if (allowed.empty()) return refuse_body(res, 404, tr("未找到请求的接口", "No such call"));
  res.set_header("Allow", allowed);
  refuse_body(res, 405, tr("该接口不接受此请求方法，请使用 ", "This call does not take this method; use ") + allowed);
}

void Router::refuse_unknown_paths() {
  auto refuse = [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader&) {
    refuse_unrouted(req.path, res);
  };
  server_.Post(".*", refuse);
  server_.Put(".*", refuse);
  server_.Patch(".*", refuse);
  server_.Delete(".*", refuse);
}

void Router::get(std::string_view p, Handler h, RouteOptions o) {
  add(Method::get, p, [h](const Request& q, Response& r, const Caller* c) { h(q, r, *c); }, false, o);
}
void Router::post(std::string_view p, Handler h, RouteOptions o) {
  add(Method::post, p, [h](const Request& q, Response& r, const Caller* c) { h(q, r, *c); }, false, o);
}
void Router::put(std::string_view p, Handler h, RouteOptions o) {
  add(Method::put, p, [h](const Request& q, Response& r, const Caller* c) { h(q, r, *c); }, false, o);
}
void Router::patch(std::string_view p, Handler h, RouteOptions o) {
  add(Method::patch, p, [h](const Request& q, Response& r, const Caller* c) { h(q, r, *c); }, false, o);
}
void Router::del(std::string_view p, Handler h, RouteOptions o) {
  add(Method::del, p, [h](const Request& q, Response& r, const Caller* c) { h(q, r, *c); }, false, o);
}
void Router::public_get(std::string_view p, PublicHandler h) {
  add(Method::get, p, [h](const Request& q, Response& r, const Caller*) { h(q, r); }, true, {});
}
void Router::public_post(std::string_view p, PublicHandler h) {
  add(Method::post, p, [h](const Request& q, Response& r, const Caller*) { h(q, r); }, true, {});
}

void Router::add(Method method, std::string_view path, Inner inner, bool is_public, RouteOptions options) {
  auto names = std::make_shared<std::vector<std::string>>();
  const std::string pattern = to_pattern(path, *names);
  static constexpr const char* kMethodNames[] = {"GET", "POST", "PUT", "PATCH", "DELETE"};
  // Several pages share some calls; a second handler for one of them would never be reached, so
  // the pages that send it would silently get the first one's answer. Refuse it at start instead.
  for (const auto& known : routes_)
    if (known.method == kMethodNames[static_cast<int>(method)] && known.path == path)
      throw std::logic_error("route " + known.method + " " + std::string(path) +
                             " is registered twice: extend the handler that already answers it");
  routes_.push_back({.method = kMethodNames[static_cast<int>(method)],
                     .path = std::string(path),
                     .access = is_public ? "public" : options.access == Access::finance ? "finance" : "signed-in",
                     .event_stream = options.token_in_query,
                     .max_body_bytes = method == Method::get ? 0
                                       : options.max_body_bytes ? options.max_body_bytes
                                                                : max_body_bytes_});

  auto handler = [this, names, inner = std::move(inner), is_public, options](const httplib::Request& raw,
                                                                              httplib::Response& res) {
    Request req(raw, *names);
    try {
      if (is_public) return inner(req, res, nullptr);

      const std::string token = bearer_token(req, options.token_in_query);
      if (token.empty()) return reply_error(res, 401, tr("请先登录", "Please sign in"));
      auto caller = authenticate_(token);
      if (!caller) return reply_error(res, 401, tr("登录已过期，请重新登录", "Your sign-in has expired; please sign in again"));

      // The header names the organisation the interface believes it is working in; a mismatch
      // means a stale tab or a forged request, and neither may see this organisation's data.
      // Exports made outside the interface's client name it "x-org-id"; it is held to the same rule.
      for (const char* header : {"X-Enterprise-Id", "x-org-id"}) {
        const std::string enterprise = req.header(header);
        if (!enterprise.empty() && enterprise != caller->org_id_text())
          return reply_error(res, 403, tr("当前账号没有此企业的数据权限", "This account has no access to this company's data"));
      }
      if (options.access == Access::finance && !may_use_product(caller->scopes, kProductId))
        return reply_error(res, 403, tr("当前账号没有此数据的操作权限", "This account may not work with this data"));

      inner(req, res, &*caller);
    } catch (const std::exception& e) {
      reply_error(res, make_error("internal", std::string("unhandled exception: ") + e.what()));
    }
  };

  // Calls with a body read it here, through the limit, before the guard and the handler run.
  const std::size_t limit = options.max_body_bytes ? options.max_body_bytes : max_body_bytes_;
  if (limit > largest_body_limit_) {
    largest_body_limit_ = limit;
    server_.set_payload_max_length(limit);
  }
  auto with_body = [this, handler, limit](const httplib::Request& raw, httplib::Response& res,
                                          const httplib::ContentReader& reader) {
    httplib::Request whole = raw;
    // Without a length and without chunks a request has no body (HTTP/1.1); asking the reader
    // would wait for the caller to close the connection, holding a thread until the read timeout.
    if (!raw.has_header("Content-Length") && !raw.has_header("Transfer-Encoding"))
      return handler(whole, res);
    // The server refuses a declared length only above the largest limit of any route; this
    // route's own limit is known before a byte is read, so the caller need not send them all.
    const std::string declared = raw.get_header_value("Content-Length");
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(declared.data(), declared.data() + declared.size(), length);
    if (error == std::errc::result_out_of_range || (error == std::errc() && length > limit))
      return refuse_body(res, 413, tr("请求内容过大", "The request is too large"));
    switch (read_body(raw, reader, limit, res, whole)) {
      case BodyRead::ok: return handler(whole, res);
      case BodyRead::too_large: return refuse_body(res, 413, tr("请求内容过大", "The request is too large"));
      case BodyRead::unreadable: return refuse_body(res, 400, tr("请求内容无法读取", "The request could not be read"));
    }
  };

  patterns_.emplace_back(std::regex(pattern), kMethodNames[static_cast<int>(method)]);
  switch (method) {
    case Method::get: server_.Get(pattern, handler); break;
    case Method::post: server_.Post(pattern, with_body); break;
    case Method::put: server_.Put(pattern, with_body); break;
    case Method::patch: server_.Patch(pattern, with_body); break;
    case Method::del: server_.Delete(pattern, with_body); break;
  }
}

void Router::install_hooks() {
  server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    request_started = std::chrono::steady_clock::now();
    // Runs first for every request, on the thread that answers it: every message made while
    // answering (guards, rules, the error handler) is in the caller's language.
    set_request_language(language_from_accept(req.get_header_value("Accept-Language")));
    const std::string host = req.get_header_value("Host");
    if (!origins_.host_allowed(host)) {
      reply_error(res, 421, tr("未知的服务地址", "Unknown service address"));
      return httplib::Server::HandlerResponse::Handled;
    }
    const std::string origin = req.get_header_value("Origin");
    const bool cors = origins_.cors_allowed(origin);
    if (cors) {
      res.set_header("Access-Control-Allow-Origin", origin);
      res.set_header("Access-Control-Allow-Credentials", "true");
      res.set_header("Access-Control-Expose-Headers", "Content-Disposition, X-Has-Error, X-Error-Count");
    }
    if (!origin.empty()) res.set_header("Vary", "Origin");
    if (req.path.starts_with(kApiPrefix)) res.set_header("Cache-Control", "no-store");

    if (req.method == "OPTIONS") {
      if (!cors) {
        reply_error(res, 403, tr("请求来源不被允许", "Requests from this origin are not allowed"));
        return httplib::Server::HandlerResponse::Handled;
      }
      res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
      res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type, Accept, Accept-Language, X-Enterprise-Id, x-org-id");
      res.set_header("Access-Control-Max-Age", "600");
      res.status = 204;
      return httplib::Server::HandlerResponse::Handled;
    }
    const bool safe = req.method == "GET" || req.method == "HEAD";
    if (!safe && !origins_.may_change_state(origin, host, tls_)) {
      reply_error(res, 403, tr("请求来源不被允许", "Requests from this origin are not allowed"));
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  server_.set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request& req, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    if (res.status == 404) {
      // The connection stays usable here: a GET has no body left to arrive.
      const std::string allowed = req.path.starts_with(kApiPrefix) ? allowed_methods(req.path) : "";
      if (allowed.empty()) {
        reply_error(res, 404, tr("未找到请求的接口", "No such call"));
      } else {
        res.set_header("Allow", allowed);
        reply_error(res, 405, tr("该接口不接受此请求方法，请使用 ", "This call does not take this method; use ") + allowed);
      }
    } else if (res.status == 413) {
      reply_error(res, 413, tr("请求内容过大", "The request is too large"));
    } else {
      reply_error(res, res.status, tr("请求失败", "The request failed"));
    }
    return httplib::Server::HandlerResponse::Handled;
  }));

  server_.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    reply_error(res, 500, tr("服务器内部错误，请稍后重试", "The service failed; please try again later"));
  });

  // Method, path and status only: query strings (access_token) and bodies (passwords) stay out.
  server_.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    const auto ms = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                          request_started)
                        .count() /
                    1000.0;
    char took[32];
    std::snprintf(took, sizeof took, "%.1fms", ms);
    service::log_line(req.method + " " + req.path + " " + std::to_string(res.status) + " " + took);
  });
}

}  // namespace tovrel::http

/*
 * Answers three checks for incoming requests: whether a Host header names this service, whether an
 * Origin gets CORS headers, and whether a request may change state. Host checks compare a
 * lower-cased header against the stored list. Origins are compared exactly. hosts_for builds a
 * host list whose entries are already lower case.
 */
#include "http/origin_policy.h"

#include <algorithm>
#include <cctype>

namespace tovrel::http {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool contains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

bool OriginPolicy::host_allowed(std::string_view host) const {
  // HTTP/1.0 clients may omit Host; browsers never do, and rebinding needs a browser.
  if (host.empty()) return true;
  // The header is lower-cased but the list entries are compared as stored, so a list built by
  // hosts_for matches any letter case.
  return contains(hosts_, lower(host));
}

bool OriginPolicy::cors_allowed(std::string_view origin) const { return !origin.empty() && contains(origins_, origin); }

bool OriginPolicy::may_change_state(std::string_view origin, std::string_view host, bool tls) const {
  // No Origin: not a browser page (curl, the launcher, tests); CORS is a browser matter.
  if (origin.empty()) return true;
  if (cors_allowed(origin)) return true;
  const std::string own = std::string(tls ? "https://" : "http://") + lower(host);
  return !host.empty() && host_allowed(host) && lower(origin) == own;
}

std::vector<std::string> OriginPolicy::hosts_for(std::string_view listen_host, int port, std::string_view public_url) {
  const std::string p = ":" + std::to_string(port);
  std::vector<std::string> hosts = {"127.0.0.1" + p, "localhost" + p, "[::1]" + p};
  // An IPv6 listen address contains ':' and is bracketed as in a Host header, so "::1" becomes
  // "[::1]".
  const std::string listen = listen_host.find(':') != std::string_view::npos ? "[" + std::string(listen_host) + "]"
                                                                               : std::string(listen_host);
  // Wildcard listen addresses are not names a client sends, so they are left out.
  if (listen != "0.0.0.0" && listen != "[::]") hosts.push_back(lower(listen) + p);
  if (!public_url.empty()) {
    auto start = public_url.find("://");
    std::string_view rest = start == std::string_view::npos ? public_url : public_url.substr(start + 3);
    rest = rest.substr(0, rest.find('/'));
    if (!rest.empty()) {
      hosts.push_back(lower(rest));
      // Browsers leave out the default port in Host.
      const bool tls = public_url.starts_with("https://");
      const std::string default_port = tls ? ":443" : ":80";
      if (rest.ends_with(default_port)) hosts.push_back(lower(rest.substr(0, rest.size() - default_port.size())));
      else if (rest.find(':') == std::string_view::npos || rest.back() == ']') hosts.push_back(lower(rest) + default_port);
    }
  }
  return hosts;
}

}  // namespace tovrel::http

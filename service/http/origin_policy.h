#pragma once
// Which browsers' pages may call the service, and under which host names it answers.
//  - CORS: only the configured interface origins get Access-Control-Allow-Origin (with
//    credentials), so no other web page can read an answer.
//  - Forgery: a state-changing request whose Origin is neither configured nor the service's own
//    is refused, so another page cannot make a signed-in browser renew or sign out blindly.
//  - Rebinding: a request whose Host is not one of the service's names is refused, so a hostile
//    page that re-points its own domain at 127.0.0.1 cannot pass as same-origin.
#include <string>
#include <string_view>
#include <vector>

namespace tovrel::http {

class OriginPolicy {
 public:
  OriginPolicy(std::vector<std::string> allowed_origins, std::vector<std::string> allowed_hosts)
      : origins_(std::move(allowed_origins)), hosts_(std::move(allowed_hosts)) {}

  bool host_allowed(std::string_view host) const;
  // A configured interface origin: gets CORS headers.
  bool cors_allowed(std::string_view origin) const;
  // May send a state-changing request: a configured origin, or the service's own pages.
  bool may_change_state(std::string_view origin, std::string_view host, bool tls) const;

  // The Host names of a service listening on listen_host:port: the loopback names, the listen
  // address itself, and the host of the public address when one is set.
  static std::vector<std::string> hosts_for(std::string_view listen_host, int port, std::string_view public_url);

 private:
  std::vector<std::string> origins_;
  std::vector<std::string> hosts_;
};

}  // namespace tovrel::http

/*
 * Prints every route the service would serve, then exits. It builds the same router and
 * registrations as the running service, but on an in-memory SQLite with one connection, a fixed
 * secret and minimal limiters. It also adds Amazon's routes, writes one line per route with
 * method, access, stream flag, body limit and path, and returns 0 only if all output was written.
 */
#include "route_list.h"

#include <iostream>

#include <httplib.h>

#include "amazon/amazon.h"
#include "auth/auth_routes.h"
#include "auth/rate_limiter.h"
#include "auth/token_service.h"
#include "clock.h"
#include "db/sqlite_db.h"
#include "http/origin_policy.h"
#include "http/router.h"
#include "notifications/notification_hub.h"
#include "routes.h"

namespace tovrel::service {

int print_routes(const Config& config) noexcept {
  try {
    // Registration only keeps references to what it is handed; no handler runs, so a database in
    // memory and a throw-away secret stand in for the real ones.
    auto db = db::open_sqlite(":memory:", 1);
    if (!db) {
      std::cerr << "tovrel-finance-service: " << db.error().message << "\n";
      return 1;
    }
    httplib::Server server;
    auth::TokenService tokens(**db, auth::TokenSettings{.secret = "listing routes only", .access_ttl_s = 60}, now_ms);
    auth::FailureLimiter user_failures(1, 1), address_failures(1, 1);
    auth::AuthContext auth{**db, tokens, user_failures, address_failures, config.allowed_origins, config.tls()};
    notifications::NotificationHub hub(1);
    // Uses the configured origins, TLS setting and body limit, so each printed access and limit
    // matches what the service enforces.
    http::Router router(server, [&tokens](std::string_view token) { return tokens.verify_access_token(token); },
                        http::OriginPolicy(config.allowed_origins,
                                           http::OriginPolicy::hosts_for(config.listen_host, config.listen_port,
                                                                         config.public_url)),
                        config.tls(), static_cast<std::size_t>(config.max_body_bytes));
    AppContext app{**db, auth, hub, config.public_url};
    register_all_routes(router, app);
    // Amazon's routes are registered outside register_all_routes. Without this call the list would
    // miss them.
    amazon::AmazonService amazon_service(**db, {.credentials_key = "listing routes only", .public_url = config.public_url});
    amazon_service.register_routes(router);
    for (const auto& route : router.routes())
      std::cout << "route " << route.method << ' ' << route.access << (route.event_stream ? ",stream" : "") << ' '
                << route.max_body_bytes << ' ' << route.path << '\n';
    std::cout.flush();
    // Returns 1 when any write to standard output failed, so a reader never takes a cut-off list
    // for the whole one.
    return std::cout ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "tovrel-finance-service: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace tovrel::service

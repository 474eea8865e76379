#pragma once
#include <string>

#include "auth/auth_routes.h"
#include "db/db.h"
#include "http/router.h"
#include "notifications/notification_hub.h"

namespace tovrel::service {

// What route registration may hand to an area. Most areas need only db.
struct AppContext {
  db::Db& db;
  auth::AuthContext& auth;
  notifications::NotificationHub& notifications;
  std::string public_url;
};

// The one list of every area's routes.
void register_all_routes(http::Router& router, AppContext& app);

}  // namespace tovrel::service

#pragma once
#include <string>

#include "db/db.h"
#include "http/router.h"

namespace tovrel::users {

// The signed-in user's profile and avatar. public_url is the address callers use to reach the
// service, for the avatar addresses handed out.
void register_user_routes(http::Router& router, db::Db& db, std::string public_url);

}  // namespace tovrel::users

#pragma once
#include "db/db.h"
#include "http/router.h"
#include "platform/release_repository.h"

namespace tovrel::platform {

// Health, product access and the release train.
void register_platform_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::platform

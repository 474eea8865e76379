#pragma once
#include "db/db.h"
#include "http/router.h"

namespace tovrel::platform {

// Health, product access and the release train.
void register_platform_routes(http::Router& router, db::Db& db);

// Makes sure the stable channel offers at least the running version, so a fresh install shows
// no upgrade prompt; a published newer release is left alone.
Result<void> publish_running_version(db::Db& db, const std::string& version);

}  // namespace tovrel::platform

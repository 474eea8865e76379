#pragma once
#include <optional>
#include <string>

#include "db/db.h"
#include "http/router.h"

namespace tovrel::platform {

// Health, product access and the release train.
void register_platform_routes(http::Router& router, db::Db& db);

// Makes sure the stable channel offers at least the running version, so a fresh install shows
// no upgrade prompt; a published newer release is left alone.
Result<void> publish_running_version(db::Db& db, const std::string& version);

struct PublishedRelease {
  std::string channel, version;
  std::optional<std::string> min_version;
  std::string enforcement;
};
// What the channel offers the desktop from now on, replacing its earlier offer.
Result<void> publish_release(db::Db& db, const PublishedRelease& release);

}  // namespace tovrel::platform

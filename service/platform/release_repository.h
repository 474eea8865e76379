#pragma once
// The release train's rows: what each channel offers the desktop and the service.
#include <optional>
#include <string>
#include <vector>

#include "db/db.h"

namespace tovrel::platform {

struct ReleaseComponent {
  std::string component, component_type, version;
  std::optional<std::string> min_version, enforcement;
};

// The channel's components by name; empty when the channel is unknown.
Result<std::vector<ReleaseComponent>> channel_components(db::Sql& sql, const std::string& channel);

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

/*
 * Reads and writes the release_components table, which holds one row per channel and component.
 * channel_components lists a channel sorted by component. publish_running_version seeds the stable
 * channel's desktop and service rows only where they are absent. publish_release overwrites one
 * channel's desktop row.
 */
#include "platform/release_repository.h"

namespace tovrel::platform {

Result<std::vector<ReleaseComponent>> channel_components(db::Sql& sql, const std::string& channel) {
  auto rows = sql.query(
      "SELECT component, component_type, version, min_version, enforcement FROM release_components"
      " WHERE channel = ? ORDER BY component",
      channel);
  if (!rows) return rows.error();
  std::vector<ReleaseComponent> out;
  for (const auto& r : *rows)
    out.push_back({.component = r.text(0), .component_type = r.text(1), .version = r.text(2),
                   .min_version = r.optional_text(3), .enforcement = r.optional_text(4)});
  return out;
}

Result<void> publish_running_version(db::Db& db, const std::string& version) {
  // INSERT … SELECT … WHERE NOT EXISTS adds the finance desktop row only when stable has no
  // finance row, whatever version that row holds, and marks the new row optional.
  auto added = db.execute(
      "INSERT INTO release_components (channel, component, component_type, version, min_version, enforcement)"
      " SELECT 'stable', ?, ?, ?, NULL, 'optional' WHERE NOT EXISTS"
      " (SELECT 1 FROM release_components WHERE channel = 'stable' AND component = ?)",
      "finance", "desktop", version, "finance");
  if (!added) return added.error();
  // The same for the service row, which carries no enforcement.
  auto service = db.execute(
      "INSERT INTO release_components (channel, component, component_type, version, min_version, enforcement)"
      " SELECT 'stable', ?, ?, ?, NULL, NULL WHERE NOT EXISTS"
      " (SELECT 1 FROM release_components WHERE channel = 'stable' AND component = ?)",
      "finance-service", "service", version, "finance-service");
  if (!service) return service.error();
  return {};
}

Result<void> publish_release(db::Db& db, const PublishedRelease& release) {
  // This is an upsert. ON CONFLICT needs a unique key on (channel, component), and it replaces
  // every offered field, so a null min_version clears an earlier one.
  auto stored = db.execute(
      "INSERT INTO release_components (channel, component, component_type, version, min_version, enforcement)"
      " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (channel, component) DO UPDATE SET"
      " component_type = excluded.component_type, version = excluded.version,"
      " min_version = excluded.min_version, enforcement = excluded.enforcement",
      release.channel, "finance", "desktop", release.version, release.min_version, release.enforcement);
  if (!stored) return stored.error();
  return {};
}

}  // namespace tovrel::platform

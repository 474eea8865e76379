#pragma once
#include "config.h"

namespace tovrel::service {

// Prepares the data folder, secret, database and demo data, then serves until SIGINT or SIGTERM.
// Prints "listening on <url>" on standard output once requests are accepted. Returns the exit code.
int run_service(const Config& config) noexcept;

// migrate-data: every table of config.copy_from (SQLite) into the empty PostgreSQL database
// config.database_url, both brought to this build's schema first; prints each table's rows.
int run_migrate_data(const Config& config) noexcept;

// publish-release: the release config.release on its channel of this service's database, which is
// brought to this build's schema first; replaces what the channel offered for the desktop.
int run_publish_release(const Config& config) noexcept;

}  // namespace tovrel::service

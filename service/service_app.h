#pragma once
#include "config.h"

namespace tovrel::service {

// Prepares the data folder, secret, database and demo data, then serves until SIGINT or SIGTERM.
// Prints "listening on <url>" on standard output once requests are accepted. Returns the exit code.
int run_service(const Config& config) noexcept;

}  // namespace tovrel::service

#pragma once
#include "config.h"

namespace tovrel::service {

// --list-routes: prints "route METHOD ACCESS[,stream] BODY-LIMIT PATH" for every call the service
// answers and returns the exit code. Nothing is opened, created or listened on, so a tool reading
// the list never starts a second service on the default port and data folder.
int print_routes(const Config& config) noexcept;

}  // namespace tovrel::service

#pragma once
// What the host needs before any window exists: the embedded interface and the launch arguments.
#include <chrono>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "host/assets/asset_table.h"

namespace tovrel::host {

struct AppContext {
  std::vector<std::string> launch_args;       // program path first
  std::span<const EmbeddedAsset> assets;      // empty in development builds
  std::string start_url;                      // what the window loads
  std::string trusted_origin;                 // the only origin that gets the bridge
  std::chrono::steady_clock::time_point started_at;
};

/** Checks the embedded interface and settles where the window starts. */
Result<AppContext> build_app_context(std::vector<std::string> launch_args, std::chrono::steady_clock::time_point started_at,
                                     std::span<const EmbeddedAsset> assets) noexcept;

/**
 * Runs `build_app_context` on a thread with an 8 MiB stack and waits for it, so that deep parsing or
 * decompression never depends on the main thread's stack limit.
 */
Result<AppContext> build_app_context_on_thread(std::vector<std::string> launch_args,
                                               std::chrono::steady_clock::time_point started_at,
                                               std::span<const EmbeddedAsset> assets) noexcept;

}  // namespace tovrel::host

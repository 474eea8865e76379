#pragma once
// The interface's files, Brotli-compressed into the executable at build time and decompressed on demand.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tovrel::host {

struct EmbeddedAsset {
  std::string_view path;             // from the root of ui/dist, e.g. "/assets/index-abc.js"
  const unsigned char* data = nullptr;  // Brotli stream
  std::size_t size = 0;
  std::size_t original_size = 0;
};

struct ServedAsset {
  std::string path;       // the path actually served ("/index.html" for a fallback)
  std::string mime_type;
  std::string body;
};

/** The table generated at build time (see embed_tool.cpp). */
std::span<const EmbeddedAsset> embedded_assets() noexcept;

/** Finds a path in a table; nullptr when absent. */
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> table, std::string_view path) noexcept;

/**
 * Serves a request path (query and fragment ignored, "/" meaning "/index.html"). A path not in the
 * table answers "/index.html" so that a client-side route can be loaded directly.
 */
Result<ServedAsset> serve_asset(std::span<const EmbeddedAsset> table, std::string_view request_path) noexcept;

std::string_view mime_type_for(std::string_view path) noexcept;

Result<std::string> brotli_decompress(const unsigned char* data, std::size_t size, std::size_t expected_size) noexcept;

}  // namespace tovrel::host

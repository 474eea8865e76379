/*
 * Looks up, types and decompresses the files of the embedded interface. serve_asset strips the
 * query and fragment and maps "/" to the index page. It then finds the path with find_asset,
 * falling back to /index.html. Next it decompresses the body into a buffer of the recorded
 * original size with brotli_decompress, and finally labels the body with mime_type_for.
 */
#include "host/assets/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace tovrel::host {

// lower_bound needs the table sorted ascending by string_view comparison of path; an unsorted
// table can miss entries that are present.
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> table, std::string_view path) noexcept {
  // The generator sorts the table by path.
  auto it = std::lower_bound(table.begin(), table.end(), path,
                             [](const EmbeddedAsset& a, std::string_view p) { return a.path < p; });
  return (it != table.end() && it->path == path) ? &*it : nullptr;
}

std::string_view mime_type_for(std::string_view path) noexcept {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> types{{
      {".html", "text/html; charset=utf-8"},     {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json; charset=utf-8"}, {".map", "application/json; charset=utf-8"},
      {".svg", "image/svg+xml"},                  {".png", "image/png"},
      {".jpg", "image/jpeg"},                     {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},                      {".webp", "image/webp"},
      {".ico", "image/x-icon"},                   {".woff", "font/woff"},
      {".woff2", "font/woff2"},                   {".ttf", "font/ttf"},
      {".otf", "font/otf"},                       {".wasm", "application/wasm"},
      {".txt", "text/plain; charset=utf-8"},      {".webmanifest", "application/manifest+json"},
  }};
  // An extension counts only when its dot comes after the last slash. "/a.b/c" gets
  // application/octet-stream, and "/x/App.JS" lowers to ".js" and gets text/javascript. A suffix
  // not in the table, such as ".hidden", also gets application/octet-stream.
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "application/octet-stream";
  std::string ext(path.substr(dot));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  for (const auto& [suffix, type] : types)
    if (ext == suffix) return type;
  return "application/octet-stream";
}

Result<std::string> brotli_decompress(const unsigned char* data, std::size_t size, std::size_t expected_size) noexcept {
  try {
    // decoded goes in as the buffer's capacity and comes out as the bytes written. A stream that
    // needs more room fails, and one that yields fewer bytes fails the size check; both are
    // reported as "corrupt".
    std::string out(expected_size, '\0');
    std::size_t decoded = out.size();
    const auto status = BrotliDecoderDecompress(size, data, &decoded, reinterpret_cast<uint8_t*>(out.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != expected_size)
      return make_error("corrupt", "embedded asset does not decompress to its recorded size");
    return out;
  } catch (const std::exception& e) {
    return make_error("io", e.what());
  }
}

Result<ServedAsset> serve_asset(std::span<const EmbeddedAsset> table, std::string_view request_path) noexcept {
  // find_first_of returns npos when neither "?" nor "#" is present, which keeps the whole path.
  // "/app?x=1#y" becomes "/app".
  std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
  if (path.empty() || path == "/") path = "/index.html";
  const EmbeddedAsset* asset = find_asset(table, path);
  // Any path not in the table gets the index page, including a missing "/x.js". The served path
  // and type are then those of "/index.html", not of the request.
  if (!asset) asset = find_asset(table, "/index.html");
  if (!asset) return make_error("not_found", "the embedded interface has no index.html");
  auto body = brotli_decompress(asset->data, asset->size, asset->original_size);
  if (!body) return std::move(body).error();
  return ServedAsset{std::string(asset->path), std::string(mime_type_for(asset->path)), std::move(*body)};
}

}  // namespace tovrel::host

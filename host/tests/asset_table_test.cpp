/*
 * Tests the embedded asset table against the fixture dist folder. Each fixture file must be served
 * byte for byte. Paths missing from the table must fall back to index.html, MIME types must follow
 * the extension, and a corrupt compressed stream must give an error rather than a crash.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/assets/asset_table.h"

using namespace tovrel::host;
namespace fs = std::filesystem;

namespace {
std::string read_fixture(const fs::path& file) {
  // Binary mode, so bodies are compared byte for byte.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}
}  // namespace

TEST(AssetTable, EveryFileRoundTripsThroughTheCompressedTable) {
  const fs::path root = TOVREL_FIXTURE_DIST;
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    // For example, root/assets/app.js becomes "/assets/app.js", the form the table is looked up
    // by.
    const std::string path = "/" + fs::relative(entry.path(), root).generic_string();
    auto served = serve_asset(embedded_assets(), path);
    ASSERT_TRUE(served) << path;
    EXPECT_EQ(served->path, path);
    EXPECT_EQ(served->body, read_fixture(entry.path())) << path;
  }
  // An equal count means the table holds no entries beyond the fixture files, and the minimum of 4
  // guards against an empty fixture passing.
  EXPECT_EQ(files, embedded_assets().size());
  EXPECT_GE(files, 4u);
}

TEST(AssetTable, PathsNotInTheTableAnswerIndexHtml) {
  const std::string index = read_fixture(fs::path(TOVREL_FIXTURE_DIST) / "index.html");
  // Covers the root, an empty path, client routes, a query, a missing asset and a fragment; each
  // one gets index.html.
  for (const char* path : {"/", "", "/login", "/accounting/vouchers?page=2", "/assets/missing.js", "/index.html#x"}) {
    auto served = serve_asset(embedded_assets(), path);
    ASSERT_TRUE(served) << path;
    EXPECT_EQ(served->path, "/index.html") << path;
    EXPECT_EQ(served->mime_type, "text/html; charset=utf-8") << path;
    EXPECT_EQ(served->body, index) << path;
  }
}

TEST(AssetTable, MimeTypesFollowTheExtension) {
  // ".CSS" checks that the extension is matched regardless of case, and "/dir.v2/file" checks that
  // a dot in a folder name is not taken as an extension.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/app.js", "text/javascript; charset=utf-8"},
      {"/assets/app.CSS", "text/css; charset=utf-8"},
      {"/locales/zh-CN/common.json", "application/json; charset=utf-8"},
      {"/favicon.png", "image/png"},
      {"/icons/logo.svg", "image/svg+xml"},
      {"/fonts/a.woff2", "font/woff2"},
      {"/no-extension", "application/octet-stream"},
      {"/dir.v2/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(mime_type_for(path), type) << path;
}

TEST(AssetTable, ACorruptStreamIsAnErrorNotACrash) {
  const unsigned char junk[] = {0xff, 0x00, 0x13, 0x37};
  // Only requires a falsy result; the bytes are arbitrary data that must not decode.
  EXPECT_FALSE(brotli_decompress(junk, sizeof junk, 100));
}

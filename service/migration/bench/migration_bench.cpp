// Preview and commit of a large Amazon settlement report through the real service: the report
// scripts/demo-files writes with --settlement-lines (50 000 by default), uploaded as a user would,
// then committed with the preview's token. Prints each step's time and rows per second.
//
//   tovrel-migration-bench [--lines N] [--keep]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "tests/support/bench_support.h"

namespace {

using namespace tovrel;
using namespace tovrel::testing;
using namespace tovrel::testing::bench;

}  // namespace

int main(int argc, char** argv) {
  // A failed parse exits 2, the same code main uses for a bad configuration.
  const auto options = parse_options(argc, argv, "tovrel-migration-bench", "lines", {50'000, 1}, 100, 500'000);
  if (!options) return 2;
  std::string why;
  auto folder = DemoFolder::create("tovrel-migration-bench", options->keep, why);
  if (!folder) {
    std::cerr << why << "\n";
    return 1;
  }
  const std::string files = (folder->dir() / "files").string();
  // The report is written by the repository's script through the shell; its output is discarded
  // and only its exit status is checked.
  const std::string command = "python3 " TOVREL_REPO_DIR "/scripts/demo-files " + files + " --settlement-lines " +
                              std::to_string(options->count) + " >/dev/null";
  if (std::system(command.c_str()) != 0) {
    std::cerr << "scripts/demo-files failed\n";
    return 1;
  }
  // Read whole and in binary, so the uploaded bytes are exactly the file's.
  std::ifstream in(files + "/amazon-settlement-us.csv", std::ios::binary);
  const std::string report(std::istreambuf_iterator<char>(in), {});

  auto running = folder->start_signed_in("演示公司", why);
  if (!running) {
    std::cerr << why << "\n";
    return 1;
  }
  httplib::Client& http = running->client->raw();
  // Five-minute timeouts, so a slow preview or commit of a large report is measured rather than
  // cut off by the client.
  http.set_read_timeout(300, 0);
  http.set_write_timeout(300, 0);
  const httplib::Headers headers{{"Authorization", "Bearer " + running->auth.access_token},
                                 {"X-Enterprise-Id", running->auth.enterprise_id}};
  // Each field key is mapped to the column of the same name, since the report's headers are
  // spelled as the dataset's keys.
  const nlohmann::json mapping = [] {
    nlohmann::json m;
    for (const char* key : {"settlement-id", "settlement-start-date", "settlement-end-date", "deposit-date", "total-amount",
                            "currency", "transaction-type", "order-id", "marketplace-name", "amount-type",
                            "amount-description", "amount", "fulfillment-id", "posted-date", "posted-date-time",
                            "order-item-code", "sku", "quantity-purchased", "promotion-id"})
      m[key] = key;
    return m;
  }();

  const auto preview_started = Clock::now();
  // The file goes up as multipart along with dataset, source, store name, time zone and mapping;
  // the measured time includes the upload.
  auto preview = http.Post("/api/v1/finance/migration/preview", headers,
                           httplib::MultipartFormDataItems{{"file", report, "settlement.csv", "text/csv"},
                                                           {"dataset", "amazon_settlement", "", ""},
                                                           {"source", "amazon", "", ""},
                                                           {"sourceAccount", "Tovrel Home 北美店", "", ""},
                                                           {"timezone", "UTC", "", ""},
                                                           {"mapping", mapping.dump(), "", ""}});
  const double preview_ms = ms_since(preview_started);
  if (!preview || preview->status != 200) {
    std::cerr << "preview failed: " << (preview ? preview->body.substr(0, 300) : std::string("no answer")) << "\n";
    return 1;
  }
  const auto batch = nlohmann::json::parse(preview->body);
  // The preview's row total is the count behind every rate printed below.
  const std::int64_t rows = batch["summary"]["total"];
  // A commit is only attempted for a batch whose preview came back ready.
  if (batch["status"] != "ready") {
    std::cerr << "the report did not preview clean: " << batch["summary"].dump() << "\n";
    return 1;
  }

  const auto commit_started = Clock::now();
  // Commit names the batch by its id and sends back the token the preview returned.
  auto commit = http.Post("/api/v1/finance/migration/batches/" + batch["id"].get<std::string>() + "/commit", headers,
                          nlohmann::json{{"previewToken", batch["previewToken"]}}.dump(), "application/json");
  const double commit_ms = ms_since(commit_started);
  if (!commit || commit->status != 200) {
    std::cerr << "commit failed: " << (commit ? commit->body.substr(0, 300) : std::string("no answer")) << "\n";
    return 1;
  }
  // Rows per second from milliseconds: 50 000 rows in 2 500 ms gives 20 000 rows/s.
  const auto rate = [&](double ms) { return static_cast<double>(rows) / (ms / 1000); };
  std::printf("Amazon settlement report of %lld rows (%.1f MB) on %s:\n", static_cast<long long>(rows),
              static_cast<double>(report.size()) / (1024 * 1024), store_name().c_str());
  std::printf("  preview (upload, read, check, store)  %8.0f ms  %9.0f rows/s\n", preview_ms, rate(preview_ms));
  std::printf("  commit (check again, write)           %8.0f ms  %9.0f rows/s\n", commit_ms, rate(commit_ms));
  // Adds both steps, so the stated goal covers upload, checking and writing together.
  std::printf("  whole file                            %8.0f ms  %9.0f rows/s  (goal: under 5 000 ms)\n",
              preview_ms + commit_ms, rate(preview_ms + commit_ms));
  return 0;
}

/*
 * Sends a CSV through the service's migration calls in the order a user would. Inspect yields a
 * suggested mapping. Preview is sent the same file with that mapping and the source details. Only
 * a preview whose status is "ready" is committed, using its id and previewToken. import_files
 * chains files and stops at the first failure.
 */
#include "tests/support/migration_import.h"

namespace tovrel::testing {

namespace {

Reply form_post(ApiClient& client, const std::string& path, const Auth& auth, const httplib::MultipartFormDataItems& items) {
  httplib::Headers headers{{"Authorization", "Bearer " + auth.access_token}};
  // Only sent when the caller acts within an enterprise; an empty id means the header is left out.
  if (!auth.enterprise_id.empty()) headers.emplace("X-Enterprise-Id", auth.enterprise_id);
  auto r = client.raw().Post("/api/v1/" + path, headers, items);
  Reply reply;
  // No response at all leaves status 0 and an empty body, which why() reports as "preview 0".
  if (!r) return reply;
  reply.status = r->status;
  reply.body = r->body;
  reply.headers = r->headers;
  // Parsed without exceptions, so a body that is not JSON gives a discarded value instead of
  // throwing.
  reply.json = nlohmann::json::parse(r->body, nullptr, false);
  return reply;
}

}  // namespace

std::string ImportResult::why() const {
  // Checks follow the call order: a failed request first, then a preview that is not ready, else
  // the commit.
  if (preview.status != 200) return "preview " + std::to_string(preview.status) + ": " + preview.body.substr(0, 400);
  if (preview.json.value("status", "") != "ready") return "preview not clean: " + preview.json["rows"].dump().substr(0, 600);
  return "commit " + std::to_string(commit.status) + ": " + commit.body.substr(0, 400);
}

ImportResult import_file(ApiClient& client, const Auth& auth, const ImportFile& file) {
  ImportResult result;
  auto inspected = form_post(client, "finance/migration/inspect", auth,
                             {{"file", file.content, file.file_name, "text/csv"}, {"dataset", file.dataset, "", ""}});
  // An inspect failure is kept as the preview so why() reports it; commit stays at status 0.
  if (inspected.status != 200) {
    result.preview = inspected;
    return result;
  }
  result.preview = form_post(client, "finance/migration/preview", auth,
                             {{"file", file.content, file.file_name, "text/csv"},
                              {"dataset", file.dataset, "", ""},
                              {"source", file.source, "", ""},
                              {"sourceAccount", file.account, "", ""},
                              {"timezone", file.timezone, "", ""},
                              {"mapping", inspected.json["suggestedMapping"].dump(), "", ""}});
  if (result.preview.status != 200 || result.preview.json.value("status", "") != "ready") return result;
  result.commit = client.post("finance/migration/batches/" + result.preview.json["id"].get<std::string>() + "/commit",
                              {{"previewToken", result.preview.json["previewToken"]}}, auth);
  return result;
}

std::string import_files(ApiClient& client, const Auth& auth, const std::vector<ImportFile>& files) {
  for (const auto& file : files) {
    auto result = import_file(client, auth, file);
    if (!result.ok()) return file.file_name + ": " + result.why();
  }
  return "";
}

ImportFile settlement_report(std::string file_name, std::string_view rows, std::string store) {
  return {.dataset = "amazon_settlement",
          .file_name = std::move(file_name),
          .content = std::string(kSettlementReportHeader) + std::string(rows),
          .source = "amazon",
          .account = std::move(store)};
}

}  // namespace tovrel::testing

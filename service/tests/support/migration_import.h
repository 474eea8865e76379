#pragma once
// A file imported as a user would through the data-migration calls: inspect for the suggested
// mapping, preview, and commit with the preview's token. For tests and benches of the areas whose
// data arrives this way.
#include <string>

#include "tests/support/api_client.h"

namespace tovrel::testing {

struct ImportFile {
  std::string dataset, file_name, content;
  std::string source = "spreadsheet";
  std::string account = "tests";
  std::string timezone = "UTC";
};

struct ImportResult {
  Reply preview, commit;  // commit is empty (status 0) when the preview was not clean
  bool ok() const { return commit.status == 200; }
  // The preview's refusal or the commit's, for a test's failure message.
  std::string why() const;
};

ImportResult import_file(ApiClient& client, const Auth& auth, const ImportFile& file);

}  // namespace tovrel::testing

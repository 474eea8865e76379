#pragma once
// A file imported as a user would through the data-migration calls: inspect for the suggested
// mapping, preview, and commit with the preview's token. For tests and benches of the areas whose
// data arrives this way.
#include <string>
#include <string_view>
#include <vector>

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

// Imports the files in order and stops at the first that does not commit, since later files lean on
// earlier ones (rates, then products, then settlements). Empty when all committed, else that file's
// name and why, for the test's failure message: ASSERT_EQ(import_files(...), "").
std::string import_files(ApiClient& client, const Auth& auth, const std::vector<ImportFile>& files);

// The header of an Amazon settlement report; a fixture writes its own tab-separated rows below it,
// where a reader sees what the test counts on.
inline constexpr std::string_view kSettlementReportHeader =
    "settlement-id\tsettlement-start-date\tsettlement-end-date\tdeposit-date\ttotal-amount\tcurrency\ttransaction-type\t"
    "order-id\tmarketplace-name\tamount-type\tamount-description\tamount\tposted-date\tsku\tquantity-purchased\n";

// A settlement report of `rows` under the header, imported from the "amazon" source for the seller
// account `store`.
ImportFile settlement_report(std::string file_name, std::string_view rows, std::string store);

}  // namespace tovrel::testing

// The migration calls against the real service: a preview writes no business row, a commit with
// its token writes each valid row once, and nothing of one organisation reaches another.
#include <regex>

#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

// Outside the suite: a nested struct with member defaults cannot be a default argument of its own class.
struct Form {
  std::string dataset = "products";
  std::string source = "lingxing";
  std::string account = "acct-1";
  std::string timezone = "Asia/Shanghai";
  nlohmann::json mapping;  // null: the service's suggestion
};

class MigrationApi : public ServiceSuite<DefaultService> {
 protected:
  Reply multipart(const std::string& path, const SignedIn& who, httplib::MultipartFormDataItems items) {
    httplib::Headers headers{{"Authorization", "Bearer " + who.access_token}, {"X-Enterprise-Id", who.org_id}};
    auto r = client().raw().Post("/api/v1/" + path, headers, items);
    Reply reply;
    if (!r) return reply;
    reply.status = r->status;
    reply.body = r->body;
    reply.headers = r->headers;
    reply.json = nlohmann::json::parse(r->body, nullptr, false);
    return reply;
  }

  Reply inspect(const SignedIn& who, const std::string& file_name, const std::string& content, const std::string& dataset) {
    return multipart("finance/migration/inspect", who, {{"file", content, file_name, "text/csv"}, {"dataset", dataset, "", ""}});
  }

  Reply preview(const SignedIn& who, const std::string& file_name, const std::string& content, Form form = {}) {
    if (form.mapping.is_null()) {
      auto inspected = inspect(who, file_name, content, form.dataset);
      EXPECT_EQ(inspected.status, 200) << inspected.body;
      form.mapping = inspected.json["suggestedMapping"];
    }
    return multipart("finance/migration/preview", who,
                     {{"file", content, file_name, "text/csv"},
                      {"dataset", form.dataset, "", ""},
                      {"source", form.source, "", ""},
                      {"sourceAccount", form.account, "", ""},
                      {"timezone", form.timezone, "", ""},
                      {"mapping", form.mapping.dump(), "", ""}});
  }

  Reply commit(const SignedIn& who, const nlohmann::json& batch) {
    return client().post("finance/migration/batches/" + batch["id"].get<std::string>() + "/commit",
                         {{"previewToken", batch.value("previewToken", "")}}, who.auth());
  }

  // The data rows of a CSV download (BOM and header dropped).
  std::vector<std::string> csv_lines(const SignedIn& who, const std::string& path) {
    auto r = client().get(path, who.auth());
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_TRUE(r.body.starts_with("\xEF\xBB\xBF")) << "a CSV download starts with the UTF-8 BOM";
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = r.body.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(r.body.substr(start, end - start));
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }

  static std::string row_status(const nlohmann::json& batch, int row_number) {
    for (const auto& r : batch["rows"])
      if (r["rowNumber"] == row_number) return r["status"];
    return "absent";
  }
};

const std::string kProducts =
    "源记录 ID,SKU,品名,单位成本,币种\n"
    "p1,A1,蓝牙耳机,12.30,USD\n"
    "p2,A2,充电器,,\n";

TEST_F(MigrationApi, CatalogStartsWithProductsAndStatesItsLimits) {
  auto admin = demo_admin();
  auto r = client().get("finance/migration/catalog", admin.auth());
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["datasets"][0]["id"], "products");
  EXPECT_EQ(r.json["limits"]["maxBytes"], 20 * 1024 * 1024);
  EXPECT_EQ(r.json["limits"]["maxRows"], 50000);
  bool settlement = false;
  for (const auto& d : r.json["datasets"]) settlement |= d["id"] == "amazon_settlement";
  EXPECT_TRUE(settlement);
}

TEST_F(MigrationApi, PreviewWritesNothingAndOneTokenCommitsOnce) {
  auto admin = demo_admin();
  Form form;
  form.account = "once";
  auto batch = preview(admin, "products.csv", kProducts, form);
  ASSERT_EQ(batch.status, 200) << batch.body;
  EXPECT_EQ(batch.json["status"], "ready");
  EXPECT_EQ(batch.json["summary"]["valid"], 2);
  ASSERT_TRUE(batch.json.contains("previewToken"));
  EXPECT_TRUE(csv_lines(admin, "finance/migration/export/products?format=csv").empty()) << "a preview is a dry run";

  auto first = commit(admin, batch.json);
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.json["status"], "committed");
  EXPECT_EQ(first.json["summary"]["inserted"], 2);
  EXPECT_EQ(row_status(first.json, 2), "inserted");
  EXPECT_TRUE(first.json["rows"][0].contains("targetId"));

  auto second = commit(admin, batch.json);
  EXPECT_EQ(second.status, 409) << second.body;
  const auto exported = csv_lines(admin, "finance/migration/export/products?format=csv");
  ASSERT_EQ(exported.size(), 2u) << "the second commit inserted nothing";
  // The blank cost stayed blank in the product table, never 0.
  EXPECT_NE(exported[1].find("A2,充电器,,,,"), std::string::npos) << exported[1];

  // The same export again from the same source and account: every row is a known duplicate.
  auto again = preview(admin, "products.csv", kProducts, form);
  ASSERT_EQ(again.status, 200);
  EXPECT_EQ(again.json["summary"]["duplicate"], 2);
  EXPECT_EQ(again.json["summary"]["valid"], 0);
  // From another source the SKUs clash with rows that did not come from it.
  form.source = "saihu";
  auto other = preview(admin, "products.csv", kProducts, form);
  ASSERT_EQ(other.status, 200);
  EXPECT_EQ(other.json["summary"]["conflict"], 2);
  EXPECT_EQ(other.json["status"], "invalid");
  EXPECT_FALSE(other.json.contains("previewToken"));
  // Changed content under a known source record id is a conflict too.
  form.source = "lingxing";
  auto changed = preview(admin, "products.csv", "源记录 ID,SKU,品名\np1,A1,蓝牙耳机 Pro\n", form);
  ASSERT_EQ(changed.status, 200);
  EXPECT_EQ(row_status(changed.json, 2), "conflict");
}

TEST_F(MigrationApi, DataChangedBetweenPreviewAndCommitIsRefusedWhole) {
  auto admin = demo_admin();
  Form form;
  form.account = "race";
  const std::string file = "源记录 ID,SKU,品名\nr1,R1,甲\nr2,R2,乙\n";
  auto a = preview(admin, "a.csv", file, form);
  auto b = preview(admin, "b.csv", "源记录 ID,SKU,品名\nr2,R2,乙\n", form);
  ASSERT_EQ(a.status, 200);
  ASSERT_EQ(b.status, 200);
  ASSERT_EQ(commit(admin, b.json).status, 200);
  auto late = commit(admin, a.json);
  EXPECT_EQ(late.status, 409);
  EXPECT_EQ(late.message(), "数据已变化，请重新预检");
  auto reopened = client().get("finance/migration/batches/" + a.json["id"].get<std::string>(), admin.auth());
  EXPECT_EQ(reopened.json["summary"]["inserted"], 0) << "nothing of the refused batch was written";
  EXPECT_EQ(reopened.json["status"], "ready");
}

TEST_F(MigrationApi, ReopenedBatchGetsAFreshTokenAndTheOldOneDies) {
  auto admin = demo_admin();
  Form form;
  form.account = "resume";
  auto batch = preview(admin, "p.csv", "源记录 ID,SKU,品名\nz1,Z1,丙\n", form);
  ASSERT_EQ(batch.status, 200);
  auto reopened = client().get("finance/migration/batches/" + batch.json["id"].get<std::string>() + "?page=1&pageSize=20",
                               admin.auth());
  ASSERT_EQ(reopened.status, 200);
  ASSERT_TRUE(reopened.json.contains("previewToken"));
  EXPECT_NE(reopened.json["previewToken"], batch.json["previewToken"]);
  EXPECT_EQ(commit(admin, batch.json).status, 409);
  EXPECT_EQ(commit(admin, reopened.json).status, 200);
}

TEST_F(MigrationApi, AnotherOrganisationSeesNothingOfABatch) {
  auto admin = demo_admin();
  auto other = second_admin();
  auto batch = preview(admin, "p.csv", "源记录 ID,SKU,品名\nf1,F1,丁\n");
  ASSERT_EQ(batch.status, 200);
  const std::string id = batch.json["id"];
  EXPECT_EQ(client().get("finance/migration/batches/" + id, other.auth()).status, 404);
  EXPECT_EQ(commit(other, batch.json).status, 404);
  EXPECT_EQ(client().get("finance/migration/batches/" + id + "/download?kind=original", other.auth()).status, 404);
  auto list = client().get("finance/migration/batches?page=1&pageSize=10", other.auth());
  for (const auto& b : list.json["data"]) EXPECT_NE(b["id"], id);
  EXPECT_EQ(commit(admin, batch.json).status, 200) << "the foreign attempt spent nothing";
}

TEST_F(MigrationApi, ErrorsDownloadDisarmsFormulasAndKeepsTheOriginal) {
  auto admin = demo_admin();
  const std::string file = "源记录 ID,SKU,品名,单位成本,币种\nx1,X1,\"=HYPERLINK(\"\"http://x\"\")\",abc,USD\nx2,X2,好,1,USD\n";
  auto batch = preview(admin, "bad.csv", file);
  ASSERT_EQ(batch.status, 200);
  EXPECT_EQ(batch.json["status"], "invalid");
  const std::string id = batch.json["id"];
  auto errors = csv_lines(admin, "finance/migration/batches/" + id + "/download?kind=errors&format=csv");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("\"'=HYPERLINK(\"\"http://x\"\")\""), std::string::npos) << errors[0];
  auto original = client().get("finance/migration/batches/" + id + "/download?kind=original", admin.auth());
  EXPECT_EQ(original.body, file);
  auto xlsx = client().get("finance/migration/batches/" + id + "/download?kind=normalized&format=xlsx", admin.auth());
  EXPECT_EQ(xlsx.status, 200);
  EXPECT_TRUE(xlsx.body.starts_with("PK"));
}

TEST_F(MigrationApi, Gb18030AndBomFilesReadTheSame) {
  auto admin = demo_admin();
  // "源记录 ID,SKU,品名\ng1,G1,蓝牙耳机" in GB18030.
  const std::string gb = "\xD4\xB4\xBC\xC7\xC2\xBC ID,SKU,\xC6\xB7\xC3\xFB\ng1,G1,\xC0\xB6\xD1\xC0\xB6\xFA\xBB\xFA\n";
  const std::string bom = "\xEF\xBB\xBF源记录 ID,SKU,品名\ng2,G2,蓝牙耳机\n";
  for (const auto& file : {gb, bom}) {
    auto batch = preview(admin, "enc.csv", file);
    ASSERT_EQ(batch.status, 200) << batch.body;
    EXPECT_EQ(batch.json["rows"][0]["data"]["productName"], "蓝牙耳机");
    EXPECT_EQ(batch.json["status"], "ready");
  }
}

TEST_F(MigrationApi, RefusedInputsSayWhy) {
  auto admin = demo_admin();
  Form bad_zone;
  bad_zone.timezone = "Mars/Base";
  auto zone = preview(admin, "p.csv", kProducts, bad_zone);
  EXPECT_EQ(zone.status, 400);
  EXPECT_NE(zone.message().find("未知的时区"), std::string::npos);
  EXPECT_EQ(inspect(admin, "p.xls", kProducts, "products").message(), "请选择 .xlsx 或 .csv 文件");
  EXPECT_EQ(inspect(admin, "p.csv", kProducts, "nothing").status, 400);
  Form unmapped;
  unmapped.mapping = {{"sourceId", "源记录 ID"}};
  EXPECT_NE(preview(admin, "p.csv", kProducts, unmapped).message().find("必填字段未映射"), std::string::npos);
}

TEST_F(MigrationApi, ListingsNeedAKnownStoreAndMarketplace) {
  auto admin = demo_admin();
  const std::string file =
      "源记录 ID,店铺,站点,平台 SKU,本地 SKU,ASIN\n"
      "l1,Tovrel Home 北美店,US,HM-A1-US,A1,B0TEST0001\n"
      "l2,没有的店,US,HM-A1-US,A1,B0TEST0002\n";
  Form form;
  form.dataset = "listings";
  auto batch = preview(admin, "listings.csv", file, form);
  ASSERT_EQ(batch.status, 200) << batch.body;
  EXPECT_EQ(row_status(batch.json, 2), "valid");
  EXPECT_EQ(row_status(batch.json, 3), "invalid");
}

const std::string kReport =
    "settlement-id\tsettlement-start-date\tsettlement-end-date\tdeposit-date\ttotal-amount\tcurrency\ttransaction-type\t"
    "order-id\tamount-type\tamount-description\tamount\tposted-date\tsku\tquantity-purchased\n"
    "9001\t2026-01-05 00:00:00 UTC\t2026-01-19 00:00:00 UTC\t2026-01-21 00:00:00 UTC\t16.50\tUSD\t\t\t\t\t\t\t\t\n"
    "9001\t\t\t\t\t\tOrder\t111-1\tItemPrice\tPrincipal\t20.00\t2026-01-06\tA1\t1\n"
    "9001\t\t\t\t\t\tOrder\t111-1\tItemFees\tCommission\t-3.00\t2026-01-06\tA1\t\n"
    "9001\t\t\t\t\t\tOrder\t111-1\tItemFees\tFBAPerUnitFulfillmentFee\t-0.50\t2026-01-06\tA1\t\n";

TEST_F(MigrationApi, SettlementReportSavedAsCsvImportsOnceAndBalances) {
  auto admin = demo_admin();
  Form form;
  form.dataset = "amazon_settlement";
  form.source = "amazon";
  form.account = "seller-us";
  auto batch = preview(admin, "settlement.csv", kReport, form);
  ASSERT_EQ(batch.status, 200) << batch.body;
  EXPECT_EQ(batch.json["summary"]["valid"], 4) << batch.body;
  ASSERT_EQ(commit(admin, batch.json).status, 200);
  auto exported = csv_lines(admin, "finance/migration/export/amazon_settlement?format=csv");
  ASSERT_EQ(exported.size(), 4u);
  EXPECT_NE(exported[0].find("16.50,USD"), std::string::npos) << exported[0];
  EXPECT_NE(exported[2].find("-3.00"), std::string::npos) << exported[2];
  EXPECT_EQ(exported[2].find("'-3.00"), std::string::npos) << "a negative amount stays a number";

  auto again = preview(admin, "settlement.csv", kReport, form);
  EXPECT_EQ(again.json["summary"]["duplicate"], 4);
  // The same settlement under another seller account is not silently doubled.
  form.account = "seller-us-2";
  auto other = preview(admin, "settlement.csv", kReport, form);
  EXPECT_EQ(other.json["summary"]["conflict"], 4);
}

TEST_F(MigrationApi, HistoryListsTheOrganisationsBatchesNewestFirst) {
  auto admin = demo_admin();
  auto batch = preview(admin, "history.csv", "源记录 ID,SKU,品名\nh1,H1,戊\n");
  ASSERT_EQ(batch.status, 200);
  auto list = client().get("finance/migration/batches?page=1&pageSize=10", admin.auth());
  ASSERT_EQ(list.status, 200);
  EXPECT_EQ(list.json["pageSize"], 10);
  EXPECT_GE(list.json["total"], 1);
  EXPECT_EQ(list.json["data"][0]["id"], batch.json["id"]);
  EXPECT_FALSE(list.json["data"][0].contains("rows"));
}

}  // namespace
}  // namespace tovrel::testing

// Notices the business areas send on their own: a committed import tells the importer, and
// imported payment requests tell the reviewers once per batch.
#include "tests/http/service_fixture.h"
#include "tests/support/migration_import.h"

namespace tovrel::testing {
namespace {

using NotificationEvents = ServiceSuite<DefaultService>;

Reply multipart(ApiClient& c, const std::string& path, const SignedIn& who, httplib::MultipartFormDataItems items) {
  httplib::Headers headers{{"Authorization", "Bearer " + who.access_token}, {"X-Enterprise-Id", who.org_id}};
  auto r = c.raw().Post("/api/v1/" + path, headers, items);
  Reply reply;
  if (!r) return reply;
  reply.status = r->status;
  reply.body = r->body;
  reply.json = nlohmann::json::parse(r->body, nullptr, false);
  return reply;
}

TEST_F(NotificationEvents, ACommittedImportTellsTheImporterOnceAndNoOneElse) {
  ApiClient c = client();
  SignedIn admin = demo_admin();
  SignedIn other = second_admin();
  const std::string csv = "源记录 ID,SKU,品名,单位成本,币种\nn1,N1,通知测试品,1.00,USD\n";
  auto inspected = multipart(c, "finance/migration/inspect", admin, {{"file", csv, "notice.csv", "text/csv"}, {"dataset", "products", "", ""}});
  ASSERT_EQ(inspected.status, 200) << inspected.body;
  auto batch = multipart(c, "finance/migration/preview", admin,
                         {{"file", csv, "notice.csv", "text/csv"},
                          {"dataset", "products", "", ""},
                          {"source", "lingxing", "", ""},
                          {"sourceAccount", "notice", "", ""},
                          {"timezone", "Asia/Shanghai", "", ""},
                          {"mapping", inspected.json["suggestedMapping"].dump(), "", ""}});
  ASSERT_EQ(batch.status, 200) << batch.body;
  const std::string id = batch.json["id"];

  auto notices_about = [&](const SignedIn& who) {
    std::vector<nlohmann::json> found;
    const Reply listed = c.get("notifications?limit=200", who.auth());
    for (const auto& n : listed.json["data"])
      if (n.contains("data") && n["data"].is_object() && n["data"].value("batch", "") == id) found.push_back(n);
    return found;
  };
  EXPECT_TRUE(notices_about(admin).empty()) << "a preview is no commit";

  auto committed = c.post("finance/migration/batches/" + id + "/commit", {{"previewToken", batch.json["previewToken"]}}, admin.auth());
  ASSERT_EQ(committed.status, 200) << committed.body;
  auto again = c.post("finance/migration/batches/" + id + "/commit", {{"previewToken", batch.json["previewToken"]}}, admin.auth());
  EXPECT_NE(again.status, 200) << "the token commits once";

  auto mine = notices_about(admin);
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0]["title"], "数据导入已完成");
  EXPECT_EQ(mine[0]["isRead"], false);
  EXPECT_EQ(mine[0]["data"]["link"], "/migration");
  EXPECT_EQ(mine[0]["data"]["dataset"], "products");
  EXPECT_NE(mine[0]["body"].get<std::string>().find("notice.csv"), std::string::npos) << mine[0]["body"];
  EXPECT_TRUE(notices_about(other).empty());
}

std::vector<nlohmann::json> notices_of_type(ApiClient& c, const SignedIn& who, const std::string& type) {
  std::vector<nlohmann::json> found;
  const Reply listed = c.get("notifications?limit=200", who.auth());
  for (const auto& n : listed.json["data"])
    if (n.value("type", "") == type) found.push_back(n);
  return found;
}

TEST_F(NotificationEvents, ImportedPaymentRequestsTellEachReviewerOnceNotOncePerRequest) {
  ApiClient c = client();
  SignedIn importer = second_admin();
  SignedIn colleague = second_viewer();
  const auto before = notices_of_type(c, colleague, "finance.payment_request").size();
  const auto elsewhere = notices_of_type(c, demo_admin(), "finance.payment_request").size();  // the demo's own
  auto imported = import_file(c, importer.auth(),
                              {"payment_requests", "requests.csv",
                               "源记录 ID,申请单号,供应商,申请金额\n"
                               "n1,QK-NOTE-1,通知供应商,1.00\nn2,QK-NOTE-2,通知供应商,2.00\nn3,QK-NOTE-3,通知供应商,3.00\n"});
  ASSERT_TRUE(imported.ok()) << imported.why();

  auto told = notices_of_type(c, colleague, "finance.payment_request");
  ASSERT_EQ(told.size(), before + 1) << "one notice for the batch";
  EXPECT_EQ(told[0]["data"]["count"], 3);
  EXPECT_EQ(told[0]["data"]["link"], "/funds/payment-request");
  EXPECT_NE(told[0]["body"].get<std::string>().find('3'), std::string::npos) << told[0]["body"];
  EXPECT_TRUE(notices_of_type(c, importer, "finance.payment_request").empty()) << "the importer knows already";
  EXPECT_EQ(notices_of_type(c, demo_admin(), "finance.payment_request").size(), elsewhere) << "another organisation hears nothing";
}

}  // namespace
}  // namespace tovrel::testing

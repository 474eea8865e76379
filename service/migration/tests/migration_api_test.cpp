// The migration calls against the real service: a preview writes no business row, a commit with
// its token writes each valid row once, and nothing of one organisation reaches another.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <regex>

#include "clock.h"
#include "date.h"
#include "db/postgres_db.h"
#include "migration/tabular_file.h"
#include "money.h"
#include "xlsx/sheet_writer.h"

#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

// Outside the suite: a nested struct with member defaults cannot be a default argument of its own class.
struct Form {
  // Names the data set the file holds and so the rules its rows are checked against.
  std::string dataset = "products";
  // Source and account together scope what counts as already imported. The same file again from
  // the same pair is a duplicate; from another source its rows conflict with what is there.
  std::string source = "lingxing";
  std::string account = "acct-1";
  // The zone for file times that carry no offset of their own.
  std::string timezone = "Asia/Shanghai";
  nlohmann::json mapping;  // null: the service's suggestion
};

// Each helper sends one migration call as a signed-in user and returns the Reply. Preview and
// commit are chained through the batch JSON a preview answers with, which carries id and
// previewToken.
class MigrationApi : public ServiceSuite<DefaultService> {
 protected:
  // Sends a multipart form with the user's bearer token and organisation header. With no response
  // at all, the Reply keeps its defaults. The body is parsed with exceptions off, so a non-JSON
  // body gives a discarded value rather than throwing.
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

  // With no mapping in the form, the file is inspected first and the suggested mapping is sent as
  // it came. The status check is only an expectation, so a failed inspect still lets the preview
  // run and report its own error.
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

  // A batch without a previewToken, as an invalid preview has none, sends an empty one.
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
    // Splits on CRLF only, so text after the last CRLF is not kept. The first line, the header
    // with the BOM at its start, is then dropped.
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

// p2 leaves cost and currency blank, which must stay blank rather than become zero.
const std::string kProducts =
    "源记录 ID,SKU,品名,单位成本,币种\n"
    "p1,A1,蓝牙耳机,12.30,USD\n"
    "p2,A2,充电器,,\n";

TEST_F(MigrationApi, CatalogStartsWithProductsAndStatesItsLimits) {
  auto admin = demo_admin();
  auto r = client().get("finance/migration/catalog", admin.auth());
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["datasets"][0]["id"], "products");
  // 20 MiB as a byte count.
  EXPECT_EQ(r.json["limits"]["maxBytes"], 20 * 1024 * 1024);
  EXPECT_EQ(r.json["limits"]["maxRows"], 50000);
  bool settlement = false;
  for (const auto& d : r.json["datasets"]) settlement |= d["id"] == "amazon_settlement";
  EXPECT_TRUE(settlement);
}

TEST_F(MigrationApi, PreviewWritesNothingAndOneTokenCommitsOnce) {
  auto admin = demo_admin();
  Form form;
  // Duplicates are judged per source and account, so an account of its own gives this file a fresh
  // scope.
  form.account = "once";
  // The products of this file only (the demo company has a catalogue of its own).
  auto ours = [&] {
    std::vector<std::string> lines;
    // Keeps only the export lines for SKUs A1 and A2, found as whole comma-delimited cells.
    for (const auto& line : csv_lines(admin, "finance/migration/export/products?format=csv"))
      if (line.find(",A1,") != std::string::npos || line.find(",A2,") != std::string::npos) lines.push_back(line);
    return lines;
  };
  auto batch = preview(admin, "products.csv", kProducts, form);
  ASSERT_EQ(batch.status, 200) << batch.body;
  EXPECT_EQ(batch.json["status"], "ready");
  EXPECT_EQ(batch.json["summary"]["valid"], 2);
  ASSERT_TRUE(batch.json.contains("previewToken"));
  // Reading the export right after the preview shows that the dry run left the product table as it
  // was.
  EXPECT_TRUE(ours().empty()) << "a preview is a dry run";

  auto first = commit(admin, batch.json);
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.json["status"], "committed");
  EXPECT_EQ(first.json["summary"]["inserted"], 2);
  EXPECT_EQ(row_status(first.json, 2), "inserted");
  EXPECT_TRUE(first.json["rows"][0].contains("targetId"));

  // The same token a second time answers 409.
  auto second = commit(admin, batch.json);
  EXPECT_EQ(second.status, 409) << second.body;
  const auto exported = ours();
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
  // Row 2 is p1's line, now with a different name.
  EXPECT_EQ(row_status(changed.json, 2), "conflict");
}

// Both previews hold r2. Committing b first inserts it, so a's view of the data is stale, and a's
// commit is refused as a whole, r1 included.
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
  // A refused batch is left ready, not failed.
  EXPECT_EQ(reopened.json["status"], "ready");
}

// Reopening a batch with GET issues a new previewToken that replaces the preview's. The old token
// then gets 409, and only the new one commits.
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

// second_admin belongs to another organisation. To it, the batch answers 404 on every route, and
// the listing leaves it out.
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
  // The owner's commit still succeeding shows the refused foreign commit did not use up the token.
  EXPECT_EQ(commit(admin, batch.json).status, 200) << "the foreign attempt spent nothing";
}

TEST_F(MigrationApi, ErrorsDownloadDisarmsFormulasAndKeepsTheOriginal) {
  auto admin = demo_admin();
  // x1 has a formula as its name and "abc" as its cost, so it is invalid. x2 is valid, and the
  // batch as a whole is invalid.
  const std::string file = "源记录 ID,SKU,品名,单位成本,币种\nx1,X1,\"=HYPERLINK(\"\"http://x\"\")\",abc,USD\nx2,X2,好,1,USD\n";
  auto batch = preview(admin, "bad.csv", file);
  ASSERT_EQ(batch.status, 200);
  EXPECT_EQ(batch.json["status"], "invalid");
  const std::string id = batch.json["id"];
  // The errors download holds one data line, x1's, with the formula quoted and prefixed by an
  // apostrophe in the same shape csv_cell gives.
  auto errors = csv_lines(admin, "finance/migration/batches/" + id + "/download?kind=errors&format=csv");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("\"'=HYPERLINK(\"\"http://x\"\")\""), std::string::npos) << errors[0];
  auto original = client().get("finance/migration/batches/" + id + "/download?kind=original", admin.auth());
  // The original download returns the uploaded bytes exactly.
  EXPECT_EQ(original.body, file);
  auto xlsx = client().get("finance/migration/batches/" + id + "/download?kind=normalized&format=xlsx", admin.auth());
  EXPECT_EQ(xlsx.status, 200);
  // An xlsx file is a zip archive, whose bytes begin with "PK".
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
  // The extension is judged by the name; the content here is CSV text.
  EXPECT_EQ(inspect(admin, "p.xls", kProducts, "products").message(), "请选择 .xlsx 或 .csv 文件");
  // An unknown data set is a bad request.
  EXPECT_EQ(inspect(admin, "p.csv", kProducts, "nothing").status, 400);
  Form unmapped;
  // Mapping only the source id leaves required fields unmapped, and the preview says so.
  unmapped.mapping = {{"sourceId", "源记录 ID"}};
  EXPECT_NE(preview(admin, "p.csv", kProducts, unmapped).message().find("必填字段未映射"), std::string::npos);
}

TEST_F(MigrationApi, ListingsNeedAKnownStoreAndMarketplace) {
  auto admin = demo_admin();
  // l1 names a store the demo organisation has, l2 one it lacks, and only that row is invalid.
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

// The first data row is the settlement's summary with a total of 16.50. The three amount lines
// below sum to 20.00 − 3.00 − 0.50 = 16.50. The text is tab-separated though it is sent as .csv.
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
  form.account = "Tovrel Home 北美店";
  auto batch = preview(admin, "settlement.csv", kReport, form);
  ASSERT_EQ(batch.status, 200) << batch.body;
  // The summary row counts as valid along with the three lines, making four.
  EXPECT_EQ(batch.json["summary"]["valid"], 4) << batch.body;
  ASSERT_EQ(commit(admin, batch.json).status, 200);
  std::vector<std::string> exported;
  // Export lines are picked by the settlement id in their first column. The checks below take the
  // summary line first and the commission line third.
  for (const auto& line : csv_lines(admin, "finance/migration/export/amazon_settlement?format=csv"))
    if (line.starts_with("9001,")) exported.push_back(line);
  ASSERT_EQ(exported.size(), 4u);
  EXPECT_NE(exported[0].find("16.50,USD"), std::string::npos) << exported[0];
  EXPECT_NE(exported[2].find("-3.00"), std::string::npos) << exported[2];
  // Like "-12.30" in the csv_cell cases, a negative amount is written without the apostrophe that
  // formula-like text gets.
  EXPECT_EQ(exported[2].find("'-3.00"), std::string::npos) << "a negative amount stays a number";

  auto again = preview(admin, "settlement.csv", kReport, form);
  EXPECT_EQ(again.json["summary"]["duplicate"], 4);
  // The same settlement under another store is not silently doubled.
  form.account = "Tovrel Outdoor 北美店";
  // The same settlement filed under another store conflicts rather than going in a second time.
  auto other = preview(admin, "settlement.csv", kReport, form);
  EXPECT_EQ(other.json["summary"]["conflict"], 4);
}

// Each of these data sets writes through its owning area, so the area's own calls show the result.
TEST_F(MigrationApi, StoresThenListingsOnTheNewMarketplace) {
  auto admin = demo_admin();
  Form stores;
  stores.dataset = "stores";
  // s1 gives the country and currency in lower case and is still valid. Both rows name the same
  // store, with different marketplace codes.
  auto batch = preview(admin, "stores.csv",
                       "源记录 ID,店铺名称,站点编码,站点名称,国家,币种\n"
                       "s1,迁移测试店,ATVPDKIKX0DER,美国站,us,usd\n"
                       "s2,迁移测试店,A2EUQ1WTGCTBG2,加拿大站,CA,CAD\n",
                       stores);
  ASSERT_EQ(batch.status, 200) << batch.body;
  ASSERT_EQ(batch.json["status"], "ready") << batch.body;
  ASSERT_EQ(commit(admin, batch.json).status, 200);
  // Both rows went to one store: the second marketplace joined the store the first row made.
  EXPECT_EQ(batch.json["summary"]["valid"], 2);
  Form listings;
  listings.dataset = "listings";
  auto listed = preview(admin, "listings.csv", "源记录 ID,店铺,站点,平台 SKU,本地 SKU\nm1,迁移测试店,CA,MT-1-CA,MT-1\n", listings);
  ASSERT_EQ(listed.status, 200) << listed.body;
  // The listing on the CA marketplace is valid, so that marketplace belongs to the store the
  // stores import made.
  EXPECT_EQ(row_status(listed.json, 2), "valid") << listed.body;
  // The same marketplace of that store from another source clashes with what is there.
  stores.source = "saihu";
  // Another source for the same store and marketplace gives a conflict on its only row.
  auto again = preview(admin, "stores.csv", "源记录 ID,店铺名称,站点编码,国家,币种\nx,迁移测试店,ATVPDKIKX0DER,US,USD\n", stores);
  EXPECT_EQ(row_status(again.json, 2), "conflict");
}

TEST_F(MigrationApi, HistoricalVouchersArrivePendingReviewAndNumbered) {
  auto admin = demo_admin();
  // Creates the 2033 accounting periods the vouchers are dated into.
  ASSERT_EQ(client().get("finance/accounting/periods/initByYear?year=2033", admin.auth()).status, 200);
  Form form;
  form.dataset = "vouchers";
  // Rows sharing a voucher key form one voucher. A is two balanced lines of 1200.50 with no
  // number; B is two lines of 80.00 numbered 12.
  const std::string file =
      "分录ID,凭证键,凭证日期,凭证字,凭证号,摘要,科目编码,借方金额,贷方金额\n"
      "e1,A,2033-03-05,记,,收到货款,100201,1200.50,\n"
      "e2,A,2033-03-05,记,,收到货款,112201,,1200.50\n"
      "e3,B,2033-03-09,付,12,付运费,660102,80.00,\n"
      "e4,B,2033-03-09,付,12,付运费,100201,,80.00\n";
  auto batch = preview(admin, "vouchers.csv", file, form);
  ASSERT_EQ(batch.status, 200) << batch.body;
  ASSERT_EQ(batch.json["status"], "ready") << batch.body;
  auto done = commit(admin, batch.json);
  ASSERT_EQ(done.status, 200) << done.body;
  EXPECT_EQ(done.json["rows"][0]["targetId"], done.json["rows"][1]["targetId"]) << "two lines, one voucher";

  auto listed = client().get("finance/accounting/vouchers/list?voucherDateStart=2033-03&voucherDateEnd=2033-03&pageSize=50",
                             admin.auth());
  ASSERT_EQ(listed.status, 200) << listed.body;
  ASSERT_EQ(listed.json["total"], 2) << listed.body;
  std::map<std::string, nlohmann::json> by_word;
  for (const auto& v : listed.json["rows"]) by_word[v["voucherType"].get<std::string>()] = v;
  // Numbers are three digits with leading zeros, so 12 reads "012", and voucher A, given no
  // number, got "001".
  EXPECT_EQ(by_word["记"]["voucherNo"], "001") << "a blank number takes the period's next";
  EXPECT_EQ(by_word["付"]["voucherNo"], "012");
  for (const auto& [word, v] : by_word) EXPECT_EQ(v["voucherStatus"], 1) << word << " arrives pending review";

  // A voucher whose number is taken now, or whose date is in no period, is refused with the reason.
  auto taken = preview(admin, "v2.csv",
                       "分录ID,凭证键,凭证日期,凭证字,凭证号,摘要,科目编码,借方金额,贷方金额\n"
                       "n1,C,2033-03-20,付,12,又一张,660102,1.00,\nn2,C,2033-03-20,付,12,又一张,100201,,1.00\n"
                       "n3,D,2099-01-02,记,,无期间,660102,1.00,\nn4,D,2099-01-02,记,,无期间,100201,,1.00\n",
                       form);
  ASSERT_EQ(taken.status, 200) << taken.body;
  // Row 2 is n1, voucher C asking for 付 12, which voucher B now holds. Row 4 is n3, dated 2099,
  // outside every period; rows[2] is that same row in the answer's list.
  EXPECT_EQ(row_status(taken.json, 2), "conflict");
  EXPECT_EQ(row_status(taken.json, 4), "invalid");
  EXPECT_NE(taken.json["rows"][2]["errors"].dump().find("不在任何会计期间"), std::string::npos) << taken.body;
}

TEST_F(MigrationApi, OpeningBalancesReachTheLedgersWhileNoPeriodIsClosed) {
  // The second organisation: the demo one has closed periods, whose figures no opening may change.
  auto admin = second_admin();
  ASSERT_EQ(client().get("finance/accounting/periods/initByYear?year=2034", admin.auth()).status, 200);
  // Reads the opening (BEGIN_BALANCE) figure of one subject in period 203401 as a number.
  auto begin = [&](const char* code) {
    auto r = client().get(std::string("finance/accounting/subject-balance/balance?period=203401&subjectCode=") + code +
                              "&amountType=BEGIN_BALANCE",
                          admin.auth());
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json.get<double>();
  };
  // Taken before the import, so the checks compare the change rather than absolute figures.
  const double cash = begin("100201"), capital = begin("4001");
  Form form;
  form.dataset = "opening_balances";
  // The debit to 100201 equals the credit to 4001, so the entry balances and each figure moves by
  // 5000.25.
  auto batch = preview(admin, "opening.csv", "源记录 ID,科目编码,期初借方,期初贷方\nob1,100201,5000.25,\nob2,4001,,5000.25\n", form);
  ASSERT_EQ(batch.status, 200) << batch.body;
  ASSERT_EQ(batch.json["status"], "ready") << batch.body;
  ASSERT_EQ(commit(admin, batch.json).status, 200);
  EXPECT_NEAR(begin("100201") - cash, 5000.25, 0.001);
  EXPECT_NEAR(begin("4001") - capital, 5000.25, 0.001);
  // A parent subject holds no balance of its own.
  auto parent = preview(admin, "opening.csv", "源记录 ID,科目编码,期初借方,期初贷方\np1,1122,1.00,\np2,2202,,1.00\n", form);
  EXPECT_NE(parent.body.find("不是末级科目"), std::string::npos) << parent.body;

  // Once a period is closed, its opening figures are final: the preview names it, and a batch
  // previewed before the closing does not go in either.
  const std::string more = "源记录 ID,科目编码,期初借方,期初贷方\nc1,100202,7.00,\nc2,660102,,7.00\n";
  // Previewed while no period is closed, so this batch is ready and holds a token.
  auto early = preview(admin, "more.csv", more, form);
  ASSERT_EQ(early.json["status"], "ready") << early.body;
  // Periods close in date order, so the closed one is the organisation's first.
  ASSERT_EQ(client().get("finance/accounting/periods/initByYear?year=2000", admin.auth()).status, 200);
  // Closes January 2000 in the periods just created; closing answers 204.
  auto closing = client().get("finance/accounting/periods/closing?period=200001", admin.auth());
  ASSERT_EQ(closing.status, 204) << closing.body;
  auto late = preview(admin, "more.csv", more, form);
  ASSERT_EQ(late.status, 200) << late.body;
  // After the closing, the same file is a conflict, and the error names the closed period.
  EXPECT_EQ(row_status(late.json, 2), "conflict");
  EXPECT_NE(late.json["rows"][0]["errors"].dump().find("2000年1月 已结账"), std::string::npos) << late.body;
  auto refused = commit(admin, early.json);
  // The token from before the closing is refused too, and capital still shows only the earlier
  // 5000.25.
  EXPECT_EQ(refused.status, 409) << refused.body;
  EXPECT_NEAR(begin("4001") - capital, 5000.25, 0.001);
  // Reopens January 2000 at the end. The reason is URL-encoded because it is Chinese text in a
  // query string.
  ASSERT_EQ(client().get("finance/accounting/periods/unclosing?period=200001&reason=" + url_encode("补录期初"), admin.auth()).status, 204);
}

TEST_F(MigrationApi, FundPostingsMoveTheAccountBalanceAndPaymentRequestsWaitForReview) {
  auto admin = demo_admin();
  auto accounts = client().get("finance/erp/account/getAccountAll", admin.auth());
  ASSERT_EQ(accounts.status, 200) << accounts.body;
  // The first listed account is the one posted to, and the first project name is used as the item.
  const auto account = accounts.json[0];
  const std::string item = client().get("finance/erp/account/getProject", admin.auth()).json[0]["name"];
  // Re-reads all accounts, finds this one by id and parses its balance into Money. A missing
  // account gives an empty Money.
  auto balance_cents = [&] {
    for (const auto& a : client().get("finance/erp/account/getAccountAll", admin.auth()).json)
      if (a["id"] == account["id"]) return *Money::parse(a["balance"].get<std::string>());
    return Money{};
  };
  const Money before = balance_cents();
  // The references name the accounts and items exactly as a file must.
  std::string references;
  // Rebuilds the references download as text so names can be searched for.
  for (const auto& line : csv_lines(admin, "finance/migration/references?format=csv")) references += line + "\n";
  EXPECT_NE(references.find(account["name"].get<std::string>()), std::string::npos);
  EXPECT_NE(references.find("收支项目 / Income or expense item," + item), std::string::npos) << references.substr(0, 400);
  Form postings;
  postings.dataset = "fund_postings";
  const std::string name = account["name"];
  // f3 names an account that does not exist, so row 4 is invalid and the batch cannot commit. The
  // next preview sends only the two good rows.
  auto batch = preview(admin, "postings.csv",
                       "源记录 ID,资金账户,收支方向,金额,记账时间,收支项目\n"
                       "f1," + name + ",收入,1000.10,2026-02-03 09:30," + item + "\n"
                       "f2," + name + ",支出,0.10,2026-02-04 09:30," + item + "\n"
                       "f3,没有的账户,收入,1.00,2026-02-04 09:30," + item + "\n",
                       postings);
  ASSERT_EQ(batch.status, 200) << batch.body;
  EXPECT_EQ(row_status(batch.json, 4), "invalid");
  // Fix the file as the errors say: only the two good rows again.
  batch = preview(admin, "postings.csv",
                  "源记录 ID,资金账户,收支方向,金额,记账时间,收支项目\n"
                  "f1," + name + ",收入,1000.10,2026-02-03 09:30," + item + "\n"
                  "f2," + name + ",支出,0.10,2026-02-04 09:30," + item + "\n",
                  postings);
  ASSERT_EQ(batch.json["status"], "ready") << batch.body;
  ASSERT_EQ(commit(admin, batch.json).status, 200);
  // Net movement is 1000.10 in less 0.10 out, 1000.00, which is 100000 cents.
  EXPECT_EQ((balance_cents() - before).cents, 1000'00);

  Form requests;
  requests.dataset = "payment_requests";
  auto req = preview(admin, "requests.csv", "源记录 ID,申请单号,供应商,申请金额,采购单号\nq1,QK-MIG-001,迁移新供应商,321.09,PO-9\n", requests);
  ASSERT_EQ(req.json["status"], "ready") << req.body;
  ASSERT_EQ(commit(admin, req.json).status, 200);
  auto listed = client().post("finance/erp/payment-form/list", {{"search", "QK-MIG-001"}, {"page", 1}, {"limit", 20}}, admin.auth());
  ASSERT_EQ(listed.status, 200) << listed.body;
  ASSERT_EQ(listed.json["records"].size(), 1u) << listed.body;
  EXPECT_EQ(listed.json["records"][0]["price"], "321.09");
  EXPECT_EQ(listed.json["records"][0]["supplierName"], "迁移新供应商");
  // auditstatus 0 is a request still waiting for review, as the test's name has it.
  EXPECT_EQ(listed.json["records"][0]["auditstatus"], 0);
}

TEST_F(MigrationApi, OfficialRatesArriveExactAndAreNotOverwrittenSilently) {
  auto admin = demo_admin();
  Form form;
  form.dataset = "exchange_rates";
  // "usd" is in lower case and 7.80 has a trailing zero. USD comes back in upper case, 7.80 as
  // "7.8", and six decimals are kept exactly.
  const std::string file = "源记录 ID,币种,日期,汇率\nx1,usd,2040-01-02,7.123456\nx2,EUR,2040-01-02,7.80\n";
  auto batch = preview(admin, "rates.csv", file, form);
  ASSERT_EQ(batch.status, 200) << batch.body;
  ASSERT_EQ(batch.json["status"], "ready") << batch.body;
  ASSERT_EQ(commit(admin, batch.json).status, 200);
  auto day = client().get("finance/erp/exchangeRate/getMyCurrencyRate?byday=2040-01-02", admin.auth());
  ASSERT_EQ(day.status, 200) << day.body;
  std::map<std::string, std::string> price;
  for (const auto& r : day.json) price[r["name"]] = r["price"];
  EXPECT_EQ(price["USD"], "7.123456");
  EXPECT_EQ(price["EUR"], "7.8");
  // From another source the same rate is a duplicate; another rate for that day a conflict.
  form.source = "spreadsheet";
  auto again = preview(admin, "rates.csv", "源记录 ID,币种,日期,汇率\ny1,USD,2040-01-02,7.123456\ny2,EUR,2040-01-02,7.81\n", form);
  EXPECT_EQ(row_status(again.json, 2), "duplicate") << again.body;
  EXPECT_EQ(row_status(again.json, 3), "conflict") << again.body;
  // Both rows are invalid: a CNY rate of 1, and a USD rate with seven decimals, one more than the
  // six kept above.
  auto bad = preview(admin, "rates.csv", "源记录 ID,币种,日期,汇率\nz1,CNY,2040-01-03,1\nz2,USD,2040-01-03,7.1234567\n", form);
  EXPECT_EQ(bad.json["summary"]["invalid"], 2) << bad.body;
}

// The files scripts/demo-files writes are what a user tries first: each imports clean, the German
// report with its day-first dates and decimal commas included, and every settlement ties to its total.
TEST_F(MigrationApi, DemoFilesImportCleanly) {
  // mkdtemp replaces the trailing XXXXXX in place, so the template has to be a writable array; it
  // returns null on failure.
  char folder[] = "/tmp/tovrel-demo-files-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = folder;
  // TOVREL_REPO_DIR is a string literal the preprocessor joins to the text. The script writes the
  // demo files into dir and must exit with 0.
  ASSERT_EQ(std::system(("python3 " TOVREL_REPO_DIR "/scripts/demo-files " + dir).c_str()), 0);
  // A file that cannot be opened reads as empty, which the check below catches.
  auto read = [&](const std::string& name) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto admin = demo_admin();
  struct Case {
    const char *dataset, *file, *source, *account;
  };
  for (const auto& c : {Case{"products", "products.csv", "lingxing", "demo-erp"}, Case{"listings", "listings.csv", "lingxing", "demo-erp"},
                        Case{"amazon_settlement", "amazon-settlement-us.csv", "amazon", "Tovrel Home 北美店"},
                        Case{"amazon_settlement", "amazon-settlement-de.csv", "amazon", "Tovrel Home 欧洲店"}}) {
    Form form;
    form.dataset = c.dataset;
    form.source = c.source;
    form.account = c.account;
    const std::string content = read(c.file);
    ASSERT_FALSE(content.empty()) << c.file;
    auto batch = preview(admin, c.file, content, form);
    ASSERT_EQ(batch.status, 200) << c.file << batch.body;
    EXPECT_EQ(batch.json["status"], "ready") << c.file << ": " << batch.json["rows"].dump().substr(0, 600);
    // valid equal to total means no row of the file was flagged.
    EXPECT_EQ(batch.json["summary"]["valid"], batch.json["summary"]["total"]) << c.file;
    auto done = commit(admin, batch.json);
    EXPECT_EQ(done.status, 200) << c.file << done.body;
  }
  // Removal is reached only when no assertion above ended the test early.
  std::filesystem::remove_all(dir);
}

TEST_F(MigrationApi, HistoryListsTheOrganisationsBatchesNewestFirst) {
  auto admin = demo_admin();
  auto batch = preview(admin, "history.csv", "源记录 ID,SKU,品名\nh1,H1,戊\n");
  ASSERT_EQ(batch.status, 200);
  auto list = client().get("finance/migration/batches?page=1&pageSize=10", admin.auth());
  ASSERT_EQ(list.status, 200);
  EXPECT_EQ(list.json["pageSize"], 10);
  EXPECT_GE(list.json["total"], 1);
  // The batch just previewed heads the list.
  EXPECT_EQ(list.json["data"][0]["id"], batch.json["id"]);
  // List entries carry no rows, only the batch's own fields.
  EXPECT_FALSE(list.json["data"][0].contains("rows"));
}


// A workbook as a spreadsheet program saves it: the day a date cell, the rate a number cell. Before,
// the day read "46027"-style serials and was refused.
TEST_F(MigrationApi, WorkbookDateAndNumberCellsImportAsTheirValues) {
  auto admin = demo_admin();
  // Writes a workbook of typed cells; the sheet's four headers match the exchange_rates CSV files
  // above.
  auto sheet = xlsx::SheetWriter::create("汇率", {{"源记录 ID"}, {"币种"}, {"日期"}, {"汇率"}});
  ASSERT_TRUE(sheet);
  // Money{710} holds cents, 7.10, and is written as a number cell; the Date is written as a date
  // cell.
  ASSERT_TRUE((*sheet)->add_row({std::string("w1"), std::string("USD"), Date{2041, 1, 5}, Money{710}}));
  ASSERT_TRUE((*sheet)->add_row({std::string("w2"), std::string("EUR"), Date{2041, 1, 5}, Money{789}}));
  auto path = (*sheet)->finish();
  ASSERT_TRUE(path);
  std::ifstream in(*path, std::ios::binary);
  const std::string workbook((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(*path);
  Form form;
  form.dataset = "exchange_rates";
  auto batch = preview(admin, "rates.xlsx", workbook, form);
  ASSERT_EQ(batch.status, 200) << batch.body;
  ASSERT_EQ(batch.json["status"], "ready") << batch.json["rows"].dump();
  // The date cell reads as an ISO day, not as its serial number.
  EXPECT_EQ(batch.json["rows"][0]["data"]["day"], "2041-01-05");
  ASSERT_EQ(commit(admin, batch.json).status, 200);
  auto day = client().get("finance/erp/exchangeRate/getMyCurrencyRate?byday=2041-01-05", admin.auth());
  ASSERT_EQ(day.status, 200) << day.body;
  std::map<std::string, std::string> price;
  for (const auto& r : day.json) price[r["name"]] = r["price"];
  // 7.10 comes back as "7.1", as rates drop trailing zeros.
  EXPECT_EQ(price["USD"], "7.1");
  EXPECT_EQ(price["EUR"], "7.89");

  // The current data comes back as a workbook of typed cells: the day a date cell again.
  auto exported = client().get("finance/migration/export/exchange_rates?format=xlsx", admin.auth());
  ASSERT_EQ(exported.status, 200);
  // The export is read with the same workbook reader, and the USD row is looked for by its
  // currency in column 1 and its day in column 2.
  auto grid = migration::read_xlsx(exported.body, {});
  ASSERT_TRUE(grid) << grid.error().message;
  bool found = false;
  for (std::size_t r = 0; r < grid->rows.size(); ++r)
    if (grid->cell(r, 1) == "USD" && grid->cell(r, 2) == "2041-01-05") found = true;
  EXPECT_TRUE(found);
}

// The same shape as kReport, dated 2035, selling a SKU that no product or listing has.
const std::string kDeliveredReport =
    "settlement-id\tsettlement-start-date\tsettlement-end-date\tdeposit-date\ttotal-amount\tcurrency\ttransaction-type\t"
    "order-id\tamount-type\tamount-description\tamount\tposted-date\tsku\tquantity-purchased\n"
    "9101\t2035-03-05 00:00:00 UTC\t2035-03-19 00:00:00 UTC\t2035-03-21 00:00:00 UTC\t16.50\tUSD\t\t\t\t\t\t\t\t\n"
    "9101\t\t\t\t\t\tOrder\t111-7\tItemPrice\tPrincipal\t20.00\t2035-03-06\tNO-SUCH-SKU\t1\n"
    "9101\t\t\t\t\t\tOrder\t111-7\tItemFees\tCommission\t-3.00\t2035-03-06\tNO-SUCH-SKU\t\n"
    "9101\t\t\t\t\t\tOrder\t111-7\tItemFees\tFBAPerUnitFulfillmentFee\t-0.50\t2035-03-06\tNO-SUCH-SKU\t\n";

TEST_F(MigrationApi, AmazonReportsImportAsDeliveredUnderAStore) {
  auto admin = demo_admin();
  const std::string store = "Tovrel Home 北美店";
  // A store named in the file name is proposed from the organisation's stores.
  auto inspected = inspect(admin, store + " settlement.txt", kDeliveredReport, "amazon_settlement");
  ASSERT_EQ(inspected.status, 200) << inspected.body;
  EXPECT_EQ(inspected.json.value("proposedStore", ""), store);
  EXPECT_NE(std::find(inspected.json["stores"].begin(), inspected.json["stores"].end(), store), inspected.json["stores"].end());
  // The settlement's summary row is no sample: the first sample is a line.
  EXPECT_EQ(inspected.json["sampleRows"][0]["amount"], "20.00");

  Form form;
  form.dataset = "amazon_settlement";
  form.source = "amazon";
  form.account = store;
  form.timezone = "UTC";  // posted days are UTC days, as the settlement figures count them
  auto batch = preview(admin, "settlement.txt", kDeliveredReport, form);
  ASSERT_EQ(batch.status, 200) << batch.body;
  ASSERT_EQ(batch.json["status"], "ready") << batch.json["rows"].dump();
  ASSERT_EQ(batch.json["settlements"].size(), 1u);
  const auto& s = batch.json["settlements"][0];
  EXPECT_EQ(s["settlementId"], "9101");
  EXPECT_EQ(s["currency"], "USD");
  EXPECT_EQ(s["total"], "16.50");
  // lines counts the three amount lines, not the summary row. addsUp holds because 20.00 − 3.00 −
  // 0.50 equals the 16.50 total.
  EXPECT_EQ(s["lines"], 3);
  EXPECT_TRUE(s["addsUp"].get<bool>());
  std::string warnings;
  for (const auto& w : batch.json["warnings"]) warnings += w.get<std::string>() + "|";
  EXPECT_NE(warnings.find("NO-SUCH-SKU"), std::string::npos) << warnings;
  // The posted day 2035-03-06 has no USD rate, and the warning counts and names it.
  EXPECT_NE(warnings.find("USD 在 1 天没有汇率：2035-03-06"), std::string::npos) << warnings;
  EXPECT_EQ(warnings.find("店铺"), std::string::npos) << "the store is one of the organisation's: " << warnings;

  // A seller id or any name that is no store of the organisation is refused before a batch is kept.
  const auto batches_before = client().get("finance/migration/batches", admin.auth()).json["total"];
  form.account = "A2SELLERID01";
  auto storeless = preview(admin, "settlement.txt", kDeliveredReport, form);
  EXPECT_EQ(storeless.status, 400) << storeless.body;
  EXPECT_NE(storeless.message().find("A2SELLERID01"), std::string::npos) << storeless.body;
  EXPECT_EQ(client().get("finance/migration/batches", admin.auth()).json["total"], batches_before);
  ASSERT_EQ(commit(admin, batch.json).status, 200);

  // The older flat file of another settlement: one row per transaction, an amount column per kind.
  const std::string flat =
      "settlement-id\tsettlement-start-date\tsettlement-end-date\tdeposit-date\ttotal-amount\tcurrency\ttransaction-type\t"
      "order-id\tposted-date\tsku\tquantity-purchased\tprice-type\tprice-amount\titem-related-fee-type\titem-related-fee-amount\t"
      "misc-fee-amount\n"
      "9102\t2035-03-05 00:00:00 UTC\t2035-03-19 00:00:00 UTC\t2035-03-21 00:00:00 UTC\t16.50\tUSD\n"
      "9102\t\t\t\t\t\tOrder\t111-8\t2035-03-06\tNO-SUCH-SKU\t1\tPrincipal\t20.00\tCommission\t-3.00\t0.00\n"
      "9102\t\t\t\t\t\tOrder\t111-8\t2035-03-06\tNO-SUCH-SKU\t\t\t\tFBAPerUnitFulfillmentFee\t-0.50\t0.00\n";
  form.account = store;
  // In the flat file, one transaction row holds the price and a fee in separate columns, and the
  // summary row stops after currency. The two transaction rows yield three lines, so with the
  // summary four rows are valid.
  auto flat_batch = preview(admin, "flat.txt", flat, form);
  ASSERT_EQ(flat_batch.status, 200) << flat_batch.body;
  ASSERT_EQ(flat_batch.json["status"], "ready") << flat_batch.json["rows"].dump();
  EXPECT_EQ(flat_batch.json["summary"]["valid"], 4);
  EXPECT_EQ(flat_batch.json["settlements"][0]["lines"], 3);
  EXPECT_TRUE(flat_batch.json["settlements"][0]["addsUp"].get<bool>());
  ASSERT_EQ(commit(admin, flat_batch.json).status, 200);
  std::vector<std::string> exported;
  for (const auto& line : csv_lines(admin, "finance/migration/export/amazon_settlement?format=csv"))
    if (line.starts_with("9102,")) exported.push_back(line);
  ASSERT_EQ(exported.size(), 4u);
  // exported[1] follows the summary line. The price column becomes an ItemPrice line under
  // Principal, as in the delivered layout.
  EXPECT_NE(exported[1].find("ItemPrice,Principal,20.00"), std::string::npos) << exported[1];
}

// A SKU whose product keeps no unit cost is named before the import, as one with no product is:
// otherwise its profit would read as if the goods cost nothing.
TEST_F(MigrationApi, SettlementPreviewNamesSkusWhoseProductHasNoCost) {
  auto admin = demo_admin();
  Form products;
  products.dataset = "products";
  // NC-LAMP goes in with a blank cost, then is listed as NC-LAMP-US in the store, so the report's
  // SKU maps to a product with no unit cost.
  auto product = preview(admin, "products.csv", "源记录 ID,SKU,品名,单位成本,币种\nnc1,NC-LAMP,无成本台灯,,CNY\n", products);
  ASSERT_EQ(product.json["status"], "ready") << product.body;
  ASSERT_EQ(commit(admin, product.json).status, 200);
  Form listings;
  listings.dataset = "listings";
  auto listing = preview(admin, "listings.csv", "源记录 ID,店铺,站点,平台 SKU,本地 SKU\nncl1,Tovrel Home 北美店,US,NC-LAMP-US,NC-LAMP\n",
                         listings);
  ASSERT_EQ(listing.json["status"], "ready") << listing.body;
  ASSERT_EQ(commit(admin, listing.json).status, 200);

  std::string report = kDeliveredReport;
  // Replaces every occurrence until none is left; 11 and 4 are the lengths of NO-SUCH-SKU and
  // 9101. An id of its own keeps this settlement from meeting an import of 9101.
  for (std::size_t at; (at = report.find("NO-SUCH-SKU")) != std::string::npos;) report.replace(at, 11, "NC-LAMP-US");
  for (std::size_t at; (at = report.find("9101")) != std::string::npos;) report.replace(at, 4, "9111");
  Form form;
  form.dataset = "amazon_settlement";
  form.source = "amazon";
  form.account = "Tovrel Home 北美店";
  form.timezone = "UTC";
  auto batch = preview(admin, "settlement.txt", report, form);
  ASSERT_EQ(batch.status, 200) << batch.body;
  std::string warnings;
  for (const auto& w : batch.json["warnings"]) warnings += w.get<std::string>() + "|";
  // The warning counts and names the SKU whose product has no unit cost.
  EXPECT_NE(warnings.find("1 个 SKU 的商品没有单位成本：NC-LAMP-US"), std::string::npos) << warnings;
  EXPECT_EQ(warnings.find("没有对应的商品"), std::string::npos) << "the SKU has its product: " << warnings;
}

// A receipt confirmed while an undo holds and removes its settlement waits for the undo and is then
// refused, instead of being booked against a settlement that is gone. The undo's hold and delete
// are taken by hand here, so the confirmation is known to arrive while they are held.
TEST_F(MigrationApi, AReceiptConfirmedDuringAnUndoOfItsSettlementIsRefused) {
  if (!test_database_server()) GTEST_SKIP() << "SQLite lets one writer in at a time, so nothing can race";
  auto admin = demo_admin();
  std::string report = kDeliveredReport;
  // A settlement id of its own, 9121, so the deletes below touch only this test's settlement.
  for (std::size_t at; (at = report.find("9101")) != std::string::npos;) report.replace(at, 4, "9121");
  Form form;
  form.dataset = "amazon_settlement";
  form.source = "amazon";
  form.account = "Tovrel Home 北美店";
  form.timezone = "UTC";
  auto batch = preview(admin, "settlement.txt", report, form);
  ASSERT_EQ(batch.json["status"], "ready") << batch.body;
  ASSERT_EQ(commit(admin, batch.json).status, 200);
  std::string account;
  // The loop leaves account holding the id of the last account listed.
  for (const auto& a : client().get("finance/erp/account/getAccountAll", admin.auth()).json) account = a["id"];
  auto receipt = client().post("finance/erp/receipt/save",
                               {{"source", "amazon-settlement"}, {"amount", "16.50"}, {"currency", "USD"}, {"receiptDate", "2035-03-21"},
                                {"settlementId", "9121"}, {"accountId", account}},
                               admin.auth());
  ASSERT_EQ(receipt.status, 200) << receipt.body;

  std::string why;
  // test_database_for gives the service's database URL or fills why. Two further connections are
  // opened: one holds the undo's transaction, and the other watches for waiting locks while the
  // first is busy inside that transaction.
  const auto url = test_database_for(service().data_dir(), why);
  ASSERT_TRUE(url) << why;
  auto undoing = db::open_postgres(*url, 1);
  auto watching = db::open_postgres(*url, 1);
  ASSERT_TRUE(undoing && watching);
  std::future<Reply> confirming;
  auto held = (*undoing)->transaction([&](db::Sql& tx) -> Result<void> {
    // FOR UPDATE locks the settlement row until the transaction ends.
    auto ref = tx.query_one("SELECT id FROM amazon_settlements WHERE settlement_id = ? FOR UPDATE", std::string("9121"));
    if (!ref) return ref.error();
    if (!*ref) return make_error("test", "no settlement 9121");
    // The settlement's lines, which refer to it through settlement_ref, are removed before the
    // settlement row itself.
    if (auto r = tx.execute("DELETE FROM amazon_settlement_lines WHERE settlement_ref = ?", (*ref)->integer(0)); !r) return r.error();
    if (auto r = tx.execute("DELETE FROM amazon_settlements WHERE id = ?", (*ref)->integer(0)); !r) return r.error();
    // The confirmation is sent from another thread while this transaction holds its locks and has
    // not committed. It captures by reference, and the future is read only after the transaction
    // returns.
    confirming = std::async(std::launch::async, [&] {
      return client().post("finance/erp/receipt/confirm", {{"id", receipt.json["id"]}}, admin.auth());
    });
    // Held until the confirmation has answered or waits on this transaction's locks.
    for (;;) {
      if (confirming.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready) break;
      // Any lock not granted in this database is taken as the confirmation waiting on this
      // transaction. The poll runs on the second connection every 20 ms.
      auto waiting = (*watching)->query_one(
          "SELECT COUNT(*) FROM pg_locks WHERE NOT granted"
          " AND pid IN (SELECT pid FROM pg_stat_activity WHERE datname = current_database())");
      if (!waiting) return waiting.error();
      if ((*waiting)->integer(0) > 0) break;
    }
    // Returning success commits the transaction and releases its locks, so the confirmation goes
    // on and finds the settlement gone.
    return {};
  });
  ASSERT_TRUE(held) << held.error().message;
  const Reply confirmed = confirming.get();
  EXPECT_EQ(confirmed.status, 400) << confirmed.body;
  EXPECT_NE(confirmed.message().find("9121"), std::string::npos) << confirmed.body;
  auto after = client().get("finance/erp/receipt/getdetail?id=" + receipt.json["id"].get<std::string>(), admin.auth());
  EXPECT_NE(after.json.value("status", ""), "confirmed") << after.body;
}

TEST_F(MigrationApi, TimesPastTheLastStorableSecondAreRefusedAtPreview) {
  auto admin = demo_admin();
  Form form;
  form.dataset = "amazon_settlement";
  form.source = "amazon";
  form.account = "Tovrel Home 北美店";
  // A local time in Los Angeles that is already year 10000 in UTC, as in the source-time test.
  form.timezone = "America/Los_Angeles";
  const std::string report =
      "settlement-id\ttotal-amount\tcurrency\ttransaction-type\tamount-type\tamount-description\tamount\tposted-date-time\n"
      "9103\t1.00\tUSD\n"
      "9103\t\t\tOrder\tItemPrice\tPrincipal\t1.00\t9999-12-31 23:59:59\n";
  auto batch = preview(admin, "late.txt", report, form);
  ASSERT_EQ(batch.status, 200) << batch.body;
  EXPECT_EQ(batch.json["status"], "invalid");
  EXPECT_EQ(row_status(batch.json, 3), "invalid");
  EXPECT_NE(batch.json["rows"].dump().find("9999-12-31"), std::string::npos) << batch.json["rows"].dump();
}


TEST_F(MigrationApi, CommittedBatchIsUndoneWhileNothingDependsOnIt) {
  auto admin = demo_admin();
  // Undo posts an empty JSON object to the batch's undo route.
  auto undo = [&](const nlohmann::json& batch) {
    return client().post("finance/migration/batches/" + batch["id"].get<std::string>() + "/undo", nlohmann::json::object(),
                         admin.auth());
  };
  // Collects the whole products export as one text to search for the SKU.
  auto exported_skus = [&] {
    std::string all;
    for (const auto& line : csv_lines(admin, "finance/migration/export/products?format=csv")) all += line + "\n";
    return all;
  };
  const std::string products = "源记录 ID,SKU,品名\nu1,UNDO-1,撤销测试\n";
  Form form;
  form.account = "undo";
  auto first = preview(admin, "undo.csv", products, form);
  ASSERT_EQ(commit(admin, first.json).status, 200);
  ASSERT_NE(exported_skus().find("UNDO-1"), std::string::npos);
  auto undone = undo(first.json);
  ASSERT_EQ(undone.status, 200) << undone.body;
  EXPECT_EQ(undone.json["status"], "undone");
  EXPECT_EQ(exported_skus().find("UNDO-1"), std::string::npos);
  EXPECT_EQ(undo(first.json).status, 409) << "a batch is undone once";
  // The same file goes in again as new, not as a duplicate of what was taken back.
  auto again = preview(admin, "undo.csv", products, form);
  // After the undo, the row is new again, not a duplicate.
  EXPECT_EQ(again.json["summary"]["valid"], 1) << again.body;
  ASSERT_EQ(commit(admin, again.json).status, 200);

  // A product a listing sells stays, and the answer names it.
  Form listings;
  listings.dataset = "listings";
  listings.account = "undo";
  auto listed = preview(admin, "l.csv", "源记录 ID,店铺,站点,平台 SKU,本地 SKU\nul1,Tovrel Home 北美店,US,UNDO-1-US,UNDO-1\n", listings);
  ASSERT_EQ(listed.json["status"], "ready") << listed.body;
  ASSERT_EQ(commit(admin, listed.json).status, 200);
  // A listing now sells UNDO-1, so undoing the product batch is refused. The product stays, and
  // the batch stays committed.
  auto kept = undo(again.json);
  EXPECT_EQ(kept.status, 409);
  EXPECT_NE(kept.message().find("UNDO-1"), std::string::npos) << kept.body;
  EXPECT_NE(exported_skus().find("UNDO-1"), std::string::npos);
  EXPECT_EQ(client().get("finance/migration/batches/" + again.json["id"].get<std::string>(), admin.auth()).json["status"], "committed");

  // A reviewed payment request stays; one still waiting for review goes.
  Form requests;
  requests.dataset = "payment_requests";
  requests.account = "undo";
  auto reviewed = preview(admin, "r1.csv", "源记录 ID,申请单号,供应商,申请金额\nur1,QK-UNDO-1,撤销供应商,10.00\n", requests);
  ASSERT_EQ(commit(admin, reviewed.json).status, 200);
  auto found = client().post("finance/erp/payment-form/list", {{"search", "QK-UNDO-1"}, {"page", 1}, {"limit", 20}}, admin.auth());
  ASSERT_EQ(found.json["records"].size(), 1u) << found.body;
  // Approves the request by its id; any status below 300 passes.
  auto approved = client().post("finance/erp/payment-form/approve", nlohmann::json::array({found.json["records"][0]["id"]}), admin.auth());
  ASSERT_LT(approved.status, 300) << approved.body;
  auto refused = undo(reviewed.json);
  EXPECT_EQ(refused.status, 409);
  EXPECT_NE(refused.message().find("QK-UNDO-1"), std::string::npos) << refused.body;
  auto pending = preview(admin, "r2.csv", "源记录 ID,申请单号,供应商,申请金额\nur2,QK-UNDO-2,撤销供应商,10.00\n", requests);
  ASSERT_EQ(commit(admin, pending.json).status, 200);
  // The request that was never reviewed is undone and no longer found.
  ASSERT_EQ(undo(pending.json).status, 200);
  auto gone = client().post("finance/erp/payment-form/list", {{"search", "QK-UNDO-2"}, {"page", 1}, {"limit", 20}}, admin.auth());
  EXPECT_EQ(gone.json["records"].size(), 0u) << gone.body;

  // A data set that cannot take its records back says so and keeps them.
  Form warehouses;
  warehouses.dataset = "warehouses";
  warehouses.account = "undo";
  auto stocked = preview(admin, "w.csv", "源记录 ID,仓库编码,仓库名称,仓库类型\nuw1,UNDO-W1,撤销仓,自营\n", warehouses);
  ASSERT_EQ(stocked.json["status"], "ready") << stocked.body;
  ASSERT_EQ(commit(admin, stocked.json).status, 200);
  // The undo answers 409 and the batch stays committed.
  EXPECT_EQ(undo(stocked.json).status, 409);
  EXPECT_EQ(client().get("finance/migration/batches/" + stocked.json["id"].get<std::string>(), admin.auth()).json["status"],
            "committed");
}

// Settlements are undone into days the demo store already has figures for, so taking the lines
// back out of the stored sums is checked against the demo's own, not against empty days.
TEST_F(MigrationApi, SettlementBatchIsUndoneToTheFiguresBeforeItUnlessBuiltOn) {
  auto admin = demo_admin();
  auto undo = [&](const nlohmann::json& batch) {
    return client().post("finance/migration/batches/" + batch["id"].get<std::string>() + "/undo", nlohmann::json::object(),
                         admin.auth());
  };
  // Ten days before today in UTC, so the day falls in this month or the last. month keeps its
  // first seven characters, year and month.
  const Date day = add_days(utc_date_of(now_ms()), -10);
  const std::string month = day.to_string().substr(0, 7);
  // A text snapshot of the month's board and the SKU summary's total row, compared whole before
  // and after.
  auto figures = [&] {
    auto board = client().post("finance/erp/settlement/getSummaryMonth", {{"fromDate", month}, {"endDate", month}}, admin.auth());
    EXPECT_EQ(board.status, 200) << board.body;
    auto summary = client().post("finance/erp/settlementSummarySkuMonth/list",
                                 {{"charttype", "month"}, {"fromDate", month}, {"endDate", month}}, admin.auth());
    EXPECT_EQ(summary.status, 200) << summary.body;
    return board.json["maps"].dump() + "\n" + summary.json["totalRow"].dump();
  };
  auto report = [&](const std::string& id) {
    // The summary's 16.50 equals 20.00 − 3.00 − 0.50, with the three lines posted on day and the
    // deposit five days later.
    const std::string at = day.to_string(), deposit = add_days(day, 5).to_string() + " 00:00:00 UTC";
    return "settlement-id\tsettlement-start-date\tsettlement-end-date\tdeposit-date\ttotal-amount\tcurrency\ttransaction-type\t"
           "order-id\tmarketplace-name\tamount-type\tamount-description\tamount\tposted-date\tsku\tquantity-purchased\n" +
           id + "\t" + at + " 00:00:00 UTC\t" + deposit + "\t" + deposit + "\t16.50\tUSD\n" + id + "\t\t\t\t\t\tOrder\t" + id +
           "-1\tAmazon.com\tItemPrice\tPrincipal\t20.00\t" + at + "\tTH-MUG-12-US\t2\n" + id + "\t\t\t\t\t\tOrder\t" + id +
           "-1\tAmazon.com\tItemFees\tCommission\t-3.00\t" + at + "\tTH-MUG-12-US\t\n" + id +
           "\t\t\t\t\t\tother-transaction\t\t\tother-transaction\tSubscription Fee\t-0.50\t" + at + "\t\t\n";
  };
  Form form;
  form.dataset = "amazon_settlement";
  form.source = "amazon";
  form.account = "Tovrel Home 北美店";
  form.timezone = "UTC";
  // The checks are expectations, so a failed import lets the test go on and fail at the
  // comparisons below.
  auto import = [&](const std::string& id) {
    auto batch = preview(admin, id + ".txt", report(id), form);
    EXPECT_EQ(batch.json["status"], "ready") << batch.body;
    EXPECT_EQ(commit(admin, batch.json).status, 200);
    return batch.json;
  };

  const std::string before = figures();
  auto first = import("U-9301");
  ASSERT_NE(figures(), before) << "the settlement reached the figures";
  auto undone = undo(first);
  ASSERT_EQ(undone.status, 200) << undone.body;
  EXPECT_EQ(undone.json["status"], "undone");
  // After the undo, the figures equal the snapshot from before the import, text for text.
  EXPECT_EQ(figures(), before);
  auto again = preview(admin, "U-9301.txt", report("U-9301"), form);
  EXPECT_EQ(again.json["summary"]["valid"], 4) << "the settlement is gone, so it imports as new: " << again.body;

  // What was built on a settlement keeps its batch, and the answer names it.
  // A payout recorded on a payment platform is matched to the settlement by its amount and day
  // (the only one open, so none of the same amount and day below is taken instead).
  auto paid_out = import("U-9304");
  auto wallet = client().post("finance/erp/payment-platform/accounts/save",
                              {{"platform", "pingpong"}, {"accountName", "撤销校验美元"}, {"currency", "USD"}, {"balance", 0},
                               {"status", "active"}},
                              admin.auth());
  ASSERT_EQ(wallet.status, 200) << wallet.body;
  auto payout = client().post("finance/erp/payment-platform/records/save",
                              {{"accountId", wallet.json["id"]}, {"amount", "16.50"}, {"currency", "USD"}, {"recordNo", "PP-U9304"},
                               {"postedAt", add_days(day, 5).to_string()}, {"reconcileStatus", "unmatched"}},
                              admin.auth());
  ASSERT_EQ(payout.status, 200) << payout.body;
  // The payout's answer names U-9304, the settlement matched by the amount 16.50 and the deposit
  // day.
  ASSERT_EQ(payout.json["settlementId"], "U-9304") << payout.body;
  auto posted = import("U-9302");
  // Posting U-9302 to a voucher makes the second kind of dependant.
  auto voucher = client().post("finance/erp/settlement/post", {{"settlementId", "U-9302"}}, admin.auth());
  ASSERT_EQ(voucher.status, 200) << voucher.body;
  auto received = import("U-9303");
  std::string account;
  for (const auto& a : client().get("finance/erp/account/getAccountAll", admin.auth()).json) account = a["id"];
  ASSERT_FALSE(account.empty());
  auto receipt = client().post("finance/erp/receipt/save",
                               {{"source", "amazon-settlement"}, {"amount", "16.50"}, {"currency", "USD"},
                                {"receiptDate", add_days(day, 5).to_string()}, {"settlementId", "U-9303"}, {"accountId", account}},
                               admin.auth());
  ASSERT_EQ(receipt.status, 200) << receipt.body;
  // Confirming a receipt against U-9303 makes the third; it answers 204.
  ASSERT_EQ(client().post("finance/erp/receipt/confirm", {{"id", receipt.json["id"]}}, admin.auth()).status, 204);
  const std::string with_both = figures();
  for (const auto& [batch, names] : std::vector<std::pair<nlohmann::json, std::vector<std::string>>>{
           {posted, {"U-9302", voucher.json["voucherLabel"].get<std::string>()}},
           {received, {"U-9303", receipt.json["number"].get<std::string>()}},
           {paid_out, {"U-9304", "PP-U9304"}}}) {
    // For each batch, the undo is refused with 409, the message names the settlement and its
    // dependant's label, and the batch stays committed.
    auto refused = undo(batch);
    EXPECT_EQ(refused.status, 409) << refused.body;
    for (const auto& name : names) EXPECT_NE(refused.message().find(name), std::string::npos) << refused.body;
    EXPECT_EQ(client().get("finance/migration/batches/" + batch["id"].get<std::string>(), admin.auth()).json["status"], "committed");
  }
  EXPECT_EQ(figures(), with_both) << "a refused undo changes no figure";
}
}  // namespace
}  // namespace tovrel::testing

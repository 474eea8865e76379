// 1688 reconciliation against the real service. The demo company holds three monthly bills and
// the December purchase orders whose bill is the sample file of scripts/alibaba-bill:
//
//   2612168801 agrees   2612168802 paid 630.00, recorded 600.00   2612168803 refund 336.00, paid back 168.00
//   2612168804 purchase order unpaid   2612168805 no purchase order   2612168806 a cent off (not a fault)
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "migration/tabular_file.h"
#include "tests/http/service_fixture.h"
#include "tests/support/migration_import.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;
// Route prefix for every call below; upload puts /api/v1/ in front of it itself, because it posts
// multipart data through the raw client.
const std::string kBase = "finance/erp/purchaseAlibabaSettlement/";

// Binary mode keeps workbook bytes unchanged, so the xlsx and xls samples reach the service byte
// for byte.
std::string read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class ReconApi : public ServiceSuite<DefaultService> {
 protected:
  // Builds the sample bills once per process: the static lambda runs the bill script into a
  // directory named by the process id, so concurrent test processes don't share files.
  static std::filesystem::path samples() {
    static const std::filesystem::path dir = [] {
      auto d = std::filesystem::temp_directory_path() / ("tovrel-recon-" + std::to_string(::getpid()));
      std::filesystem::create_directories(d);
      const std::string command = std::string("perl ") + TOVREL_BILL_SCRIPT + " " + d.string() + " >/dev/null";
      // A failed script caches an empty path for the rest of the run, and each test that needs
      // samples asserts on it before reading.
      if (std::system(command.c_str()) != 0) return std::filesystem::path();
      return d;
    }();
    return dir;
  }

  // The page's own request: the organisation named by x-org-id, not X-Enterprise-Id.
  Reply upload(const SignedIn& who, const std::string& file_name, const std::string& bytes, const std::string& org_header) {
    // A single multipart part named file; the file name travels with the bytes, and the uploads
    // below use its extension to choose csv, xlsx, xls or a refused kind.
    httplib::MultipartFormDataItems items = {{"file", bytes, file_name, "application/octet-stream"}};
    // The organisation goes in x-org-id so a caller can name a company other than the token's, as
    // AnotherOrganisationGetsNothing does.
    httplib::Headers headers = {{"Authorization", "Bearer " + who.access_token}, {"x-org-id", org_header}};
    auto r = client().raw().Post("/api/v1/" + kBase + "uploadPayDate", headers, items);
    Reply out;
    // With no response at all, the Reply stays default-built instead of throwing.
    if (!r) return out;
    out.status = r->status;
    out.body = r->body;
    out.headers = r->headers;
    // Parsed without exceptions, because a successful upload with bad rows answers with xlsx
    // bytes; a discarded parse becomes null.
    out.json = json::parse(r->body, nullptr, false);
    if (out.json.is_discarded()) out.json = nullptr;
    return out;
  }

  // The body may carry fromDate and toDate; each call asserts 200 and prints the body when it
  // fails.
  json bills(const SignedIn& who, json body = json::object()) {
    auto r = client().post(kBase + "list", body, who.auth());
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json;
  }

  // Returns 0 when no bill has that billing date; the tests read 0 as "gone" after a delete and
  // assert against it otherwise.
  std::int64_t bill_id(const SignedIn& who, const std::string& post_date) {
    for (const auto& b : bills(who))
      if (b["postdate"] == post_date) return b["id"].get<std::int64_t>();
    return 0;
  }

  // A page size of 100 is set unless the caller gave one, which is large enough for every sample
  // list to fit on one page.
  json records(const SignedIn& who, const std::string& list, json body) {
    if (!body.contains("pagesize")) body["pagesize"] = 100;
    auto r = client().post(kBase + list, body, who.auth());
    EXPECT_EQ(r.status, 200) << list << ": " << r.body;
    return r.json;
  }
};

// The same sample is uploaded as csv, xlsx, xls and csv again. Each import must replace the bill
// of that account and date, so the count stays one above the demo's. Every format must give the
// same header and record lists.
TEST_F(ReconApi, TheSampleReadsTheSameInAllThreeFormatsAndReimportReplaces) {
  ASSERT_FALSE(samples().empty()) << "scripts/alibaba-bill did not run";
  auto admin = demo_admin();
  const std::size_t demo_bills = bills(admin).size();
  std::string first;
  // The final csv pass checks that a bill replacing one imported from a workbook still reads the
  // same.
  for (const char* ext : {"csv", "xlsx", "xls", "csv"}) {
    const std::string name = std::string("alibaba-bill.") + ext;
    auto r = upload(admin, name, read_bytes(samples() / name), admin.org_id);
    ASSERT_EQ(r.status, 200) << name << ": " << r.body;
    EXPECT_EQ(r.headers.count("X-Has-Error"), 0u) << name;
    auto all = bills(admin);
    ASSERT_EQ(all.size(), demo_bills + 1) << name << ": a re-import must replace the bill of its period";
    const auto id = bill_id(admin, "2026-12-10");
    ASSERT_NE(id, 0);
    json seen = json::array();
    for (const auto& b : all)
      if (b["id"] == id) seen.push_back(b);
    ASSERT_EQ(seen.size(), 1u);
    // Each re-import creates new rows, so ids are dropped before comparing.
    seen[0].erase("id");
    seen[0].erase("settlementid");
    EXPECT_EQ(seen[0], json({{"postdate", "2026-12-10"}, {"alibabaAccount", "tovrel_trading"}, {"amount", "5883.50"},
                             {"quantity", 6}, {"paydate", "2027-01-15"}, {"loaddate", "2026-12-11 09:00:00"}}))
        << name;
    // After this loop seen holds the bill header at index 0 and the four lists at indexes 1 to 4,
    // which the checks below index into.
    for (const char* list : {"orderList", "payList", "orderReturnList", "returnPayList"}) {
      auto got = records(admin, list, {{"settlementid", id}});
      for (auto& row : got["records"]) row.erase("id");
      seen.push_back(got);
    }
    EXPECT_EQ(seen[1]["total"], 6) << name;
    EXPECT_EQ(seen[1]["records"][0]["payamount"], "1455.50") << name;
    EXPECT_EQ(seen[1]["records"][0]["paytime"], "2026-12-01 10:12:05") << name;
    EXPECT_EQ(seen[4]["records"][0]["amount"], "12.30") << name;
    // The first pass keeps the reference dump; every later pass must match it exactly.
    if (first.empty()) first = seen.dump();
    else EXPECT_EQ(seen.dump(), first) << name << " reads differently from the .csv";
  }
}

TEST_F(ReconApi, AbnormalOrdersCarryTheirReasonAndLeadToTheirPayments) {
  ASSERT_FALSE(samples().empty());
  auto admin = demo_admin();
  ASSERT_EQ(upload(admin, "alibaba-bill.xlsx", read_bytes(samples() / "alibaba-bill.xlsx"), admin.org_id).status, 200);
  const auto id = bill_id(admin, "2026-12-10");
  // ischeck 1 keeps only orders with reasons: four of the six sample orders, because the agreeing
  // order and the one a cent off have none.
  auto got = records(admin, "orderList", {{"settlementid", id}, {"ischeck", 1}});
  std::map<std::string, std::string> remark;
  for (const auto& r : got["records"]) remark[r["orderid"]] = r["remark"];
  EXPECT_EQ(got["total"], 4);
  ASSERT_EQ(remark.size(), 4u);
  // Amounts inside reasons are written in yuan with two decimals; 63000 cents shows as 630.00.
  EXPECT_NE(remark["2612168802"].find("付款金额不一致：1688 630.00，采购单 600.00"), std::string::npos) << remark["2612168802"];
  EXPECT_NE(remark["2612168803"].find("退款金额与负数付款不一致：1688 336.00，采购单 168.00"), std::string::npos);
  EXPECT_NE(remark["2612168804"].find("1688 已付款，采购单未付款"), std::string::npos);
  // An exact match, since a missing purchase order is the only reason given for that order.
  EXPECT_EQ(remark["2612168805"], "没有对应的采购单");
  // An English caller reads the reasons joined with English punctuation.
  auto english = client().post(kBase + "orderList", {{"settlementid", id}, {"ischeck", 1}, {"search", "68804"}, {"pagesize", 100}},
                               admin.auth(), {{"Accept-Language", "en-US"}});
  ASSERT_EQ(english.status, 200) << english.body;
  // Order 2612168804 has two reasons: nothing paid against the bill's payment, and the order
  // marked unpaid. Its remark therefore shows how reasons are joined.
  const std::string joined = english.json["records"][0]["remark"];
  EXPECT_NE(joined.find("; "), std::string::npos) << joined;
  EXPECT_EQ(joined.find("；"), std::string::npos) << joined;

  // The switch narrows before paging, and the search still applies.
  auto paged = records(admin, "orderList", {{"settlementid", id}, {"ischeck", 1}, {"pagesize", 3}, {"currentpage", 2}});
  EXPECT_EQ(paged["total"], 4);
  EXPECT_EQ(paged["records"].size(), 1u);
  auto one = records(admin, "orderList", {{"settlementid", id}, {"ischeck", 1}, {"search", "68803"}});
  ASSERT_EQ(one["records"].size(), 1u);
  EXPECT_EQ(one["records"][0]["orderid"], "2612168803");
  // Without the switch every order comes back, the agreeing ones without a remark.
  auto plain = records(admin, "orderList", {{"settlementid", id}});
  EXPECT_EQ(plain["total"], 6);
  // Orders that agree carry a null remark, not an empty string.
  EXPECT_TRUE(plain["records"][0]["remark"].is_null());

  struct Trace {
    const char* order_id;
    std::size_t rows;
    const char* total;
  };
  // Rows and net total per order: 2612168803 has 1680.00 and -168.00 for 1512.00; 2612168805 has
  // no purchase order and no rows; 2612168804 gives one row without an amount, totalling 0.00.
  for (const auto& t : {Trace{"2612168803", 2, "1512.00"}, Trace{"2612168802", 1, "600.00"}, Trace{"2612168805", 0, "0.00"},
                        Trace{"2612168804", 1, "0.00"}}) {
    auto pay = records(admin, "paymentList", {{"settlementid", id}, {"search", t.order_id}, {"searchtype", "orderid"}});
    EXPECT_EQ(pay["records"].size(), t.rows) << t.order_id;
    EXPECT_EQ(pay["total"], t.rows) << t.order_id;
    EXPECT_EQ(pay["totalpayprice"], t.total) << t.order_id;
  }
  auto refund = records(admin, "paymentList", {{"settlementid", id}, {"search", "2612168803"}, {"searchtype", "orderid"}});
  std::set<std::string> prices;
  for (const auto& r : refund["records"]) prices.insert(r["payprice"].get<std::string>());
  EXPECT_EQ(prices, (std::set<std::string>{"1680.00", "-168.00"}));
  auto unpaid = records(admin, "paymentList", {{"settlementid", id}, {"search", "2612168804"}, {"searchtype", "orderid"}});
  // The unpaid order's single row stands for the purchase order itself, so its status is 0 and it
  // has no price.
  EXPECT_EQ(unpaid["records"][0]["paystatus"], 0);
  EXPECT_TRUE(unpaid["records"][0]["payprice"].is_null());
  // With searchtype sku the text matches SKUs containing it across all orders of the bill.
  auto by_sku = records(admin, "paymentList", {{"settlementid", id}, {"search", "TK-KNIFE"}, {"searchtype", "sku"}});
  ASSERT_EQ(by_sku["records"].size(), 1u);
  EXPECT_EQ(by_sku["records"][0]["payprice"], "480.01");

  // The purchase orders are read, never changed: the same answer after the check.
  auto again = records(admin, "paymentList", {{"settlementid", id}, {"search", "2612168802"}, {"searchtype", "orderid"}});
  EXPECT_EQ(again["totalpayprice"], "600.00");
}

// The demo bill's four mismatching orders must cover four distinct reasons, counted by the first
// 12 bytes of each reason text, which is enough to tell the four kinds apart.
TEST_F(ReconApi, DemoBillsShowEachKindOfMismatch) {
  auto admin = demo_admin();
  const auto id = bill_id(admin, "2026-10-31");
  ASSERT_NE(id, 0);
  auto got = records(admin, "orderList", {{"settlementid", id}, {"ischeck", 1}});
  std::set<std::string> kinds;
  for (const auto& r : got["records"])
    for (const auto& reason : r["reasons"]) kinds.insert(reason.get<std::string>().substr(0, 12));
  EXPECT_EQ(got["total"], 4);
  EXPECT_EQ(kinds.size(), 4u) << got.dump();
}

// A bill with unreadable rows is still saved with its good rows. The upload answers 200 with an
// xlsx of the rejected rows, flagged by X-Has-Error set to 1.
TEST_F(ReconApi, RowsThatCannotBeReadComeBackAsAWorkbookAndTheRestIsKept) {
  auto admin = demo_admin();
  const std::string csv =
      "账单日,买家账号,入账金额,订单笔数,还款日,导出时间\n"
      "2026-12-12,tovrel_errors,300.00,3,2027-01-15,2026-12-13 08:00:00\n"
      "订单明细\n"
      "订单号,订单名称,订单支付时间,支付金额\n"
      "E1,good one,2026-12-01 10:00:00,100.00\n"
      "E2,bad amount,2026-12-02 10:00:00,12.345,,,,,,,,,,,,\n"  // a spreadsheet's empty cells to its widest column
      "E3,good two,2026-12-03 10:00:00,200.00\n"
      ",no order number,2026-12-04 10:00:00,50.00\n";
  auto r = upload(admin, "errors.csv", csv, admin.org_id);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.headers.find("X-Has-Error") != r.headers.end() ? r.headers.find("X-Has-Error")->second : "", "1");
  EXPECT_NE(r.headers.find("Content-Type")->second.find("spreadsheetml"), std::string::npos);
  // An xlsx is a zip archive, whose bytes begin with PK.
  EXPECT_EQ(r.body.substr(0, 2), "PK");
  // Line, section and reason, then the file's cells up to the last one filled: four here.
  auto workbook = migration::read_xlsx(r.body, {});
  ASSERT_TRUE(workbook) << workbook.error().message;
  EXPECT_EQ(workbook->headers.size(), 7u);
  // Two rows are set aside: E2, whose amount has three decimals, and the row without an order
  // number.
  ASSERT_EQ(workbook->rows.size(), 2u);
  EXPECT_EQ(workbook->rows[0][3], "E2");
  // Column 6 is the fourth file cell, the amount, kept as the exact text that was read.
  EXPECT_EQ(workbook->rows[0][6], "12.345");
  const auto id = bill_id(admin, "2026-12-12");
  ASSERT_NE(id, 0);
  auto got = records(admin, "orderList", {{"settlementid", id}});
  // Only the two good rows are stored, in file order.
  ASSERT_EQ(got["total"], 2);
  EXPECT_EQ(got["records"][0]["orderid"], "E1");
  EXPECT_EQ(got["records"][1]["orderid"], "E3");

  // A file whose header cannot be read is refused whole and stores nothing.
  auto bad = upload(admin, "bad.csv", "账单日,买家账号\n,nobody\n订单明细\n订单号\n", admin.org_id);
  EXPECT_EQ(bad.status, 400);
  EXPECT_FALSE(bad.message().empty());
  // An unknown extension is refused, and so is an .xls whose bytes are not a workbook.
  auto kind = upload(admin, "bill.pdf", "x", admin.org_id);
  EXPECT_EQ(kind.status, 400);
  auto junk = upload(admin, "bill.xls", "not a workbook at all", admin.org_id);
  EXPECT_EQ(junk.status, 400);

  // Deleting the bill takes its records with it.
  EXPECT_EQ(client().post(kBase + "delete", {{"settlementid", id}}, admin.auth()).status, 204);
  EXPECT_EQ(bill_id(admin, "2026-12-12"), 0);
  // After deletion the bill's lists answer 404, and so does a second delete, because delete_bill
  // reports false when the bill is missing.
  EXPECT_EQ(client().post(kBase + "orderList", {{"settlementid", id}}, admin.auth()).status, 404);
  EXPECT_EQ(client().post(kBase + "delete", {{"settlementid", id}}, admin.auth()).status, 404);
}

// Organisation scoping: another company's admin sees no bills, and every list and delete on the
// demo bill answers 404, the same as for a bill that doesn't exist.
TEST_F(ReconApi, AnotherOrganisationGetsNothing) {
  auto admin = demo_admin();
  auto other = second_admin();
  ASSERT_FALSE(samples().empty());
  // The organisation header of another company than the token's is refused before any reading.
  auto refused = upload(admin, "alibaba-bill.csv", read_bytes(samples() / "alibaba-bill.csv"), other.org_id);
  EXPECT_EQ(refused.status, 403);
  const auto demo_bill = bill_id(admin, "2026-09-30");
  ASSERT_NE(demo_bill, 0);
  EXPECT_TRUE(bills(other).empty());
  for (const char* list : {"orderList", "payList", "orderReturnList", "returnPayList", "paymentList"})
    EXPECT_EQ(client().post(kBase + list, {{"settlementid", demo_bill}}, other.auth()).status, 404) << list;
  EXPECT_EQ(client().post(kBase + "delete", {{"settlementid", demo_bill}}, other.auth()).status, 404);
  // The refused delete left the demo bill in place.
  EXPECT_NE(bill_id(admin, "2026-09-30"), 0);
}

// Imported purchase orders are matched like any others. MIG-1 paid 485.00 plus a -48.50 payment
// against a 48.50 refund, so it agrees. MIG-2 is unpaid while the bill shows it paid, so it alone
// is flagged.
TEST_F(ReconApi, PurchaseOrdersMigratedFromAFileAreMatched) {
  auto admin = demo_admin();
  ApiClient api = client();
  // Two payment rows of one purchase order (the second a refund) and an unpaid order.
  auto imported = import_file(api, admin.auth(),
                              {"purchase_orders", "po.csv",
                               "付款ID,采购单号,1688 订单号,供应商,SKU,采购数量,采购金额,付款状态,付款日期,付款金额,操作人\n"
                               "m1,PO-M1,MIG-1,义乌市明灯照明厂,TH-LAMP-01,10,485.00,已付款,2026-12-01,485.00,张伟\n"
                               "m2,PO-M1,MIG-1,义乌市明灯照明厂,TH-LAMP-01,10,485.00,已付款,2026-12-05,-48.50,张伟\n"
                               "m3,PO-M2,MIG-2,潮州瓷韵陶瓷有限公司,TH-MUG-12,5,63.00,未付款,,,\n"});
  ASSERT_TRUE(imported.ok()) << imported.why();
  const std::string csv =
      "账单日,买家账号,入账金额,订单笔数,还款日,导出时间\n"
      "2026-12-20,tovrel_migrated,499.50,2,,\n"
      "订单明细\n"
      "订单号,订单支付时间,支付金额,退款金额\n"
      "MIG-1,2026-12-01 10:00:00,485.00,48.50\n"
      "MIG-2,2026-12-02 10:00:00,63.00,\n";
  ASSERT_EQ(upload(admin, "migrated.csv", csv, admin.org_id).status, 200);
  const auto id = bill_id(admin, "2026-12-20");
  auto got = records(admin, "orderList", {{"settlementid", id}, {"ischeck", 1}});
  ASSERT_EQ(got["total"], 1) << got.dump();
  EXPECT_EQ(got["records"][0]["orderid"], "MIG-2");
  auto pay = records(admin, "paymentList", {{"settlementid", id}, {"search", "MIG-1"}, {"searchtype", "orderid"}});
  EXPECT_EQ(pay["total"], 2);
  // 485.00 - 48.50 = 436.50: the total nets negative payments, and each row's totalpay repeats its
  // order's net paid total.
  EXPECT_EQ(pay["totalpayprice"], "436.50");
  EXPECT_EQ(pay["records"][0]["cname"], "义乌市明灯照明厂");
  EXPECT_EQ(pay["records"][0]["totalpay"], "436.50");
}

// The range includes its last day, since the bill dated on it comes back; a fromDate that isn't a
// date answers 400.
TEST_F(ReconApi, BillsByDateRange) {
  auto admin = demo_admin();
  auto some = bills(admin, {{"fromDate", "2026-10-01"}, {"toDate", "2026-10-31"}});
  ASSERT_EQ(some.size(), 1u);
  EXPECT_EQ(some[0]["postdate"], "2026-10-31");
  EXPECT_EQ(client().post(kBase + "list", {{"fromDate", "yesterday"}}, admin.auth()).status, 400);
}

}  // namespace
}  // namespace tovrel::testing

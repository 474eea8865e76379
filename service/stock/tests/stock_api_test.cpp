// Stock and cost against the real service, in the second company: cost of goods in the settlement
// figures following the batches, the costing method and a cost adjustment; stock on a day; no
// movement taking a location below zero; the diagnosis; purchase orders received as batches; the
// inventory ledger's movements at FBA.
#include <regex>
#include <thread>

#include "money.h"
#include "tests/http/service_fixture.h"
#include "tests/support/migration_import.h"
#include "tests/support/workbook_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

class StockApi : public ServiceSuite<DefaultService> {
 protected:
  // Each request below carries this admin's credentials, so every row the tests import and read
  // belongs to the second company.
  void SetUp() override { seller = second_admin(); }

  // Posts a JSON body with the seller's credentials. Callers check the status and body themselves.
  Reply post(const std::string& path, const json& body) { return client().post(path, body, seller.auth()); }

  // The import helper returns an empty string when every file went through, and otherwise the
  // failure text, which then becomes the assertion's message.
  void import(const std::vector<ImportFile>& files) {
    ApiClient api = client();
    ASSERT_EQ(import_files(api, seller.auth(), files), "");
  }
  // The header's columns are, in order: source record id, batch number, SKU, warehouse code,
  // quantity, unit cost and inbound day. Each row must follow that order. An empty unit cost
  // leaves the batch without a cost, which the diagnosis test relies on.
  static ImportFile batches(std::string name, std::string rows) {
    return {"stock_batches", std::move(name), "源记录 ID,批次号,SKU,仓库编码,数量,单位成本,入库日期\n" + rows};
  }

  // The from and end dates are both the given month, so the total row covers exactly that month.
  // Its money fields come back as strings with two decimals, such as "39.34".
  json month_total(const std::string& month) {
    Reply r = post("finance/erp/settlementSummarySkuMonth/list", {{"charttype", "month"}, {"fromDate", month}, {"endDate", month}});
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json["totalRow"];
  }

  // A signed adjustment at the own warehouse HZ-01, where a negative quantity takes units out. The
  // service answers 409 when that would leave the stock below zero on that day or any later one.
  json movement(const std::string& sku, std::int64_t quantity, const std::string& day) {
    return {{"skuCode", sku}, {"kind", "adjustment"}, {"warehouseCode", "HZ-01"}, {"quantity", quantity}, {"day", day}};
  }

  SignedIn seller;
};

TEST_F(StockApi, CostOfGoodsFollowsTheBatchesTheMethodAndAnAdjustment) {
  import({{"exchange_rates", "rates.csv", "源记录 ID,币种,日期,汇率\nr1,USD,2023-03-01,7.1\nr2,USD,2023-03-08,7.1\n"},
          {"products", "products.csv", "源记录 ID,SKU,品名,单位成本,币种\np1,YF-MUG,马克杯,10.00,CNY\n"},
          {"listings", "listings.csv", "源记录 ID,店铺,站点,平台 SKU,本地 SKU\nl1,云帆美国店,US,YF-MUG-US,YF-MUG\n"},
          settlement_report("s.csv",
                            "S-ST-1\t2023-03-01 00:00:00 UTC\t2023-03-14 00:00:00 UTC\t2023-03-16 08:00:00 UTC\t90.00\tUSD\t\t\t\t\t\t\t\t\t\n"
                            "S-ST-1\t\t\t\t\t\tOrder\t111-1\tAmazon.com\tItemPrice\tPrincipal\t30.00\t2023-03-02\tYF-MUG-US\t1\n"
                            "S-ST-1\t\t\t\t\t\tOrder\t111-2\tAmazon.com\tItemPrice\tPrincipal\t60.00\t2023-03-10\tYF-MUG-US\t2\n",
                            "云帆美国店")});
  // Without stock records the product's own 10.00 a unit.
  json before = month_total("2023-03");
  // The two sales move 1 and 2 units. With no batch yet, each unit is costed at the product's own
  // 10.00 CNY: 3 × 10.00 = 30.00.
  EXPECT_EQ(before["costOfGoods"], "30.00");

  import({batches("b.csv", "b1,ST-1,YF-MUG,HZ-01,5,12.00,2023-03-01\nb2,ST-2,YF-MUG,HZ-01,5,15.00,2023-03-05\n")});
  // Moving average: 12.00 for the first sale; 4 × 12 + 5 × 15 = 123.00 over 9 units, 13.67 for the two of the 10th.
  json averaged = month_total("2023-03");
  // The sale on the 2nd takes one unit at 12.00, leaving 4. On the 5th the average becomes (4 × 12
  // + 5 × 15) / 9 = 13.666, rounded to 13.67. The two units sold on the 10th cost 27.34, so the
  // total is 12.00 + 27.34 = 39.34.
  EXPECT_EQ(averaged["costOfGoods"], "39.34");

  Reply method = post("finance/cost/costing-method", {{"method", "fifo"}});
  ASSERT_EQ(method.status, 200) << method.body;
  EXPECT_EQ(method.json["method"], "fifo");
  // FIFO: all three units come out of the first batch.
  json fifo = month_total("2023-03");
  // The first batch holds 5 units, enough for all 3 sold, so every unit costs 12.00: 3 × 12.00 =
  // 36.00.
  EXPECT_EQ(fifo["costOfGoods"], "36.00");

  // The SKU is sent padded with spaces. The list below finds it under the trimmed "YF-MUG" and
  // returns it that way.
  Reply saved = post("finance/cost/opening-adjustment/save",
                     {{"skuCode", " YF-MUG "}, {"adjustmentType", "opening"}, {"amount", 1.5}, {"currencyCode", "CNY"}, {"effectiveDate", "2023-03-06"}});
  ASSERT_EQ(saved.status, 200) << saved.body;
  json adjusted = month_total("2023-03");
  // The sale on the 2nd falls before the adjustment's effective day, the 6th, and keeps 12.00. The
  // two units sold on the 10th cost 12.00 + 1.50 each, so the total is 36.00 + 3.00 = 39.00.
  EXPECT_EQ(adjusted["costOfGoods"], "39.00");
  // Profit falls by exactly the cost the adjustment added, 2 × 150 = 300 cents, so nothing else in
  // the figures moved.
  EXPECT_EQ(Money::parse(fifo["profit"].get<std::string>())->cents - Money::parse(adjusted["profit"].get<std::string>())->cents, 300);

  Reply listed = post("finance/cost/opening-adjustment/list", {{"skuCode", "YF-MUG"}, {"page", 1}, {"limit", 20}});
  ASSERT_EQ(listed.status, 200) << listed.body;
  // Only the one saved adjustment matches this SKU.
  ASSERT_EQ(listed.json["total"], 1);
  EXPECT_EQ(listed.json["records"][0]["amount"], "1.50");
  EXPECT_EQ(listed.json["records"][0]["skuCode"], "YF-MUG");

  // Each of these must be refused: a zero amount, a blank SKU and a GBP currency. Any status from
  // 400 up passes.
  for (const json& refused : {json{{"skuCode", "YF-MUG"}, {"adjustmentType", "opening"}, {"amount", 0}, {"effectiveDate", "2023-03-06"}},
                              json{{"skuCode", "  "}, {"adjustmentType", "opening"}, {"amount", 1}, {"effectiveDate", "2023-03-06"}},
                              json{{"skuCode", "YF-MUG"}, {"adjustmentType", "opening"}, {"amount", 1}, {"currencyCode", "GBP"}, {"effectiveDate", "2023-03-06"}}})
    EXPECT_GE(post("finance/cost/opening-adjustment/save", refused).status, 400) << refused.dump();
}

TEST_F(StockApi, StockOnADayAndNoMovementBelowZero) {
  import({batches("cup.csv", "c1,CUP-1,YF-CUP,HZ-01,10,8.00,2023-05-01\n")});
  // The cases run in order against one stock. An accepted movement stays, so the -4 on the 2nd is
  // already in place when -7 on the 1st is tried. That one fails because 10 − 7 = 3 on the 1st,
  // and 3 − 4 = −1 on the 2nd.
  for (auto [quantity, day, status] : std::vector<std::tuple<int, std::string, int>>{
           {-11, "2023-05-02", 409},  // more than there is
           {-1, "2023-04-30", 409},   // before the batch came in
           {-4, "2023-05-02", 200},
           {-7, "2023-05-01", 409},   // fine on the 1st, but the 2nd's -4 would then leave -1
       }) {
    Reply r = post("finance/cost/stock-movements/save", movement("YF-CUP", quantity, day));
    EXPECT_EQ(r.status, status) << quantity << " on " << day << ": " << r.body;
    // A refusal must name the SKU, so the user can tell which line of stock blocked it.
    if (status == 409) {
      EXPECT_NE(r.message().find("YF-CUP"), std::string::npos) << r.body;
    }
  }
  // On the 1st all 10 units are there at 8.00, worth 80.00. On the 3rd the accepted −4 leaves 6,
  // worth 48.00. The day before the batch arrived has no row at all.
  for (auto [day, quantity, total] : std::vector<std::tuple<std::string, int, std::string>>{
           {"2023-05-01", 10, "80.00"}, {"2023-05-03", 6, "48.00"}, {"2023-04-30", 0, ""}}) {
    Reply r = post("finance/erp/inventory/report/inventoryCost", {{"sku", "YF-CUP"}, {"byday", day}, {"currentpage", 1}, {"pagesize", 20}});
    ASSERT_EQ(r.status, 200) << r.body;
    if (quantity == 0) {
      EXPECT_EQ(r.json["total"], 0) << day;
      continue;
    }
    ASSERT_EQ(r.json["total"], 1) << day;
    const json& row = r.json["records"][0];
    EXPECT_EQ(row["quantity"], quantity) << day;
    EXPECT_EQ(row["price"], "8.00") << day;
    EXPECT_EQ(row["totalprice"], total) << day;
    // Because byday names a day, the row leaves out the in-transit value.
    EXPECT_FALSE(row.contains("inpasscost")) << "a past day has no in-transit value";
    // With a single row, the summary's total equals that row's total.
    EXPECT_EQ(row["summary"]["totalprice"], total) << day;
  }
}

TEST_F(StockApi, DiagnosisNamesEachProblemAndCountsThemAll) {
  import({batches("diag.csv", "d1,VASE-1,YF-VASE,HZ-01,3,,2023-06-01\nd2,BOWL-1,YF-BOWL,HZ-01,4,0.00,2023-06-01\n")});
  // A −5 manual adjustment on a SKU with no batch must show up as a negative_cost issue.
  ASSERT_EQ(post("finance/cost/opening-adjustment/save",
                 {{"skuCode", "YF-PLATE"}, {"adjustmentType", "manual"}, {"amount", -5}, {"effectiveDate", "2023-06-01"}})
                .status,
            200);
  // A limit of 200 is well above the issues this data makes, so the list should hold all of them.
  Reply all = post("finance/cost/diagnosis/list", {{"limit", 200}});
  ASSERT_EQ(all.status, 200) << all.body;
  auto has = [&](const std::string& type, const std::string& sku) {
    for (const auto& i : all.json["issues"])
      if (i["type"] == type && i["skuCode"] == sku) return true;
    return false;
  };
  // A batch with no unit cost and one at 0.00 are each reported twice: as a SKU missing its cost
  // and as a batch without cost.
  for (auto [type, sku] : std::vector<std::pair<std::string, std::string>>{{"missing_cost", "YF-VASE"}, {"batch_without_cost", "YF-VASE"},
                                                                          {"missing_cost", "YF-BOWL"}, {"batch_without_cost", "YF-BOWL"},
                                                                          {"negative_cost", "YF-PLATE"}})
    EXPECT_TRUE(has(type, sku)) << type << " " << sku << ": " << all.body;
  const json& s = all.json["summary"];
  EXPECT_EQ(s["batchWithoutCost"], 2);
  // The summary's total is the sum of its four counters, and the uncapped list has exactly that
  // many issues.
  EXPECT_EQ(s["total"].get<int>(), s["missingCost"].get<int>() + s["negativeCost"].get<int>() + s["batchWithoutCost"].get<int>() +
                                       s["soldWithoutCost"].get<int>());
  EXPECT_EQ(all.json["issues"].size(), s["total"].get<std::size_t>());

  // A limit of 1 shortens the issue list but leaves the summary unchanged, since the summary
  // counts every issue.
  Reply capped = post("finance/cost/diagnosis/list", {{"limit", 1}});
  ASSERT_EQ(capped.status, 200) << capped.body;
  EXPECT_EQ(capped.json["issues"].size(), 1u);
  EXPECT_EQ(capped.json["summary"], s);
}

TEST_F(StockApi, ShipmentFreightRaisesTheCostAndAmazonsReportIsWhatFbaHolds) {
  import({{"listings", "box-listing.csv", "源记录 ID,店铺,站点,平台 SKU,本地 SKU\nlb,云帆美国店,US,YF-BOX-US,YF-BOX\n"},
          batches("box.csv", "x1,BOX-1,YF-BOX,HZ-01,10,5.00,2023-08-01\n")});
  // The header for shipments from an own warehouse to a store's FBA stock. It holds the shipment
  // number, source warehouse, shop, marketplace, ship and receive days, first-leg freight, SKU and
  // quantity.
  const std::string header = "源记录 ID,货件单号,发货仓,店铺,站点,发货日期,签收日期,头程运费,SKU,数量\n";
  ApiClient api = client();
  // More than the warehouse holds is refused, and nothing of it is kept.
  ImportResult over = import_file(api, seller.auth(), {"stock_shipments", "over.csv", header + "t0,FBA-OVER,HZ-01,云帆美国店,US,2023-08-02,2023-08-05,10.00,YF-BOX,11\n"});
  EXPECT_FALSE(over.ok()) << over.why();
  EXPECT_NE(over.why().find("YF-BOX"), std::string::npos) << over.why();
  import({{"stock_shipments", "ship.csv", header + "t1,FBA-BOX-1,HZ-01,云帆美国店,US,2023-08-02,2023-08-05,20.00,YF-BOX,10\n"}});

  // Looks up the FBA row by the platform SKU on a day and expects exactly one. When none comes
  // back it returns an empty object, so the field checks fail instead of indexing an empty array.
  auto fba_row = [&](const std::string& day) {
    Reply r = post("finance/erp/inventory/report/inventoryCostFBA", {{"sku", "YF-BOX-US"}, {"byday", day}, {"currentpage", 1}, {"pagesize", 20}});
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json["total"], 1) << day << ": " << r.body;
    return r.json["records"].empty() ? json::object() : r.json["records"][0];
  };
  // 50.00 of goods and 20.00 of freight over the 10 units: 7.00 each once shipped.
  json ours = fba_row("2023-08-10");
  EXPECT_EQ(ours["quantity"], 10);
  EXPECT_EQ(ours["price"], "7.00");
  EXPECT_EQ(ours["totalprice"], "70.00");
  EXPECT_EQ(ours["firstLegCharges"], "20.00");
  // Shipped on the 2nd and received on the 5th, so on the 3rd all 10 are still counted as inbound.
  EXPECT_EQ(fba_row("2023-08-03")["inbound"], 10) << "in transit until received";

  ImportFile report{"amazon_fba_inventory", "fba-inventory.txt",
                    "snapshot-date\tsku\tmarketplace\tafn-fulfillable-quantity\tafn-reserved-quantity\tafn-inbound-shipped-quantity\n"
                    "2023-08-09\tYF-BOX-US\tUS\t8\t1\t4\n"
                    "2023-08-09\tYF-CAP-US\tUS\t3\t0\t0\n"};
  // The source and account tie the report to the Amazon store, so its rows map through that
  // store's listings.
  report.source = "amazon";
  report.account = "云帆美国店";
  import({report});
  // After the snapshot of the 9th, the quantity is Amazon's fulfillable 8 at the shipped cost: 8 ×
  // 7.00 = 56.00.
  json said = fba_row("2023-08-10");
  EXPECT_EQ(said["fulfillable"], 8);
  EXPECT_EQ(said["reserved"], 1);
  EXPECT_EQ(said["inbound"], 4);
  EXPECT_EQ(said["quantity"], 8);
  EXPECT_EQ(said["totalprice"], "56.00");
  // Before the snapshot's day, the service's own count of 10 still stands.
  EXPECT_EQ(fba_row("2023-08-08")["quantity"], 10) << "before the report our own count stands";

  // The ledger's sellable ending balance is the day's stock; its damaged units are not, and the
  // inventory report's reserved and inbound units of the same day stay.
  ImportFile ledger{"amazon_inventory_ledger", "ledger.txt",
                    "Date\tFNSKU\tASIN\tMSKU\tTitle\tDisposition\tStarting Warehouse Balance\tReceipts\tCustomer Shipments\t"
                    "Ending Warehouse Balance\tLocation\n"
                    "08/09/2023\tX001\tB001\tYF-BOX-US\tBox\tSELLABLE\t8\t0\t-1\t7\tUS\n"
                    "08/09/2023\tX001\tB001\tYF-BOX-US\tBox\tCUSTOMER_DAMAGED\t0\t0\t0\t1\tUS\n"
                    "08/12/2023\tX001\tB001\tYF-BOX-US\tBox\tSELLABLE\t7\t0\t-2\t5\tUS\n"};
  ledger.source = "amazon";
  ledger.account = "云帆美国店";
  ImportResult read = import_file(api, seller.auth(), ledger);
  ASSERT_TRUE(read.ok()) << read.why();
  // The CUSTOMER_DAMAGED row is counted under "duplicate" in the preview, not imported as stock.
  EXPECT_EQ(read.preview.json["summary"]["duplicate"], 1) << "the damaged row is passed over: " << read.preview.body;
  // For the 10th, the ledger's sellable ending balance of 7 on the 9th replaces the report's 8.
  // The report's reserved 1 and inbound 4 of the same day remain.
  json day9 = fba_row("2023-08-10");
  EXPECT_EQ(day9["quantity"], 7);
  EXPECT_EQ(day9["reserved"], 1);
  EXPECT_EQ(day9["inbound"], 4);
  // The ending balance on the 12th is 5, worth 5 × 7.00 = 35.00.
  EXPECT_EQ(fba_row("2023-08-12")["quantity"], 5);
  EXPECT_EQ(fba_row("2023-08-12")["totalprice"], "35.00");

  // The export's figures are number cells a sheet can add up, not texts.
  Reply file = post("finance/erp/inventory/report/inventoryCostFBAExport", {{"sku", "YF-BOX-US"}, {"byday", "2023-08-12"}});
  ASSERT_EQ(file.status, 200) << file.body.substr(0, 300);
  // The export is an xlsx package. part_of extracts the first worksheet's XML, where row 2 is this
  // SKU's row.
  const std::string sheet = part_of(file.body, "xl/worksheets/sheet1.xml");
  // F2, G2 and H2 hold the quantity 5, the unit price 7 and the total 35.
  for (const auto& [ref, value] : std::vector<std::pair<std::string, std::string>>{{"F2", "5"}, {"G2", "7"}, {"H2", "35"}}) {
    std::smatch cell;
    // The lazy attribute match stops at the cell's opening tag, and the group captures its first
    // value element.
    ASSERT_TRUE(std::regex_search(sheet, cell, std::regex("<c r=\"" + ref + "\"[^>]*?>(<v>[^<]+</v>)"))) << ref << ": " << sheet.substr(0, 2000);
    EXPECT_EQ(cell[1].str(), "<v>" + value + "</v>") << ref;
    // A cell with a t=" attribute holds a string, which a spreadsheet will not add up. Numbers
    // carry no t attribute.
    EXPECT_EQ(cell[0].str().find("t=\""), std::string::npos) << ref << " is written as text: " << cell[0].str();
  }
}

TEST_F(StockApi, ProcurementPayableCountsWhatThe1688OrdersStillOwe) {
  import({{"purchase_orders", "po.csv",
           "付款ID,采购单号,1688 订单号,仓库,SKU,采购数量,采购金额,付款状态,付款日期,付款金额\n"
           "i1,PO-INK-1,ALI-INK-1,HZ-01,YF-INK,10,100.00,未付款,2023-10-02,30.00\n"
           "i2,PO-INK-2,ALI-INK-2,HZ-01,YF-INK,5,40.00,已付款,2023-10-03,40.00\n"}});
  // With no byday the report is for today. Only today's view carries the payable column inpasspay.
  Reply today = post("finance/erp/inventory/report/inventoryCost", {{"sku", "YF-INK"}, {"currentpage", 1}, {"pagesize", 20}});
  ASSERT_EQ(today.status, 200) << today.body;
  ASSERT_EQ(today.json["total"], 1) << today.body;
  // PO-INK-1 owes 100.00 − 30.00 = 70.00. PO-INK-2 paid its full 40.00 and owes nothing.
  EXPECT_EQ(today.json["records"][0]["inpasspay"], "70.00") << "the unpaid order less its payment; the paid one owes nothing";
  EXPECT_EQ(today.json["records"][0]["summary"]["inpasspay"], "70.00");
  Reply past = post("finance/erp/inventory/report/inventoryCost", {{"sku", "YF-INK"}, {"byday", "2023-10-05"}, {"currentpage", 1}, {"pagesize", 20}});
  ASSERT_EQ(past.status, 200) << past.body;
  // These orders list no units received, so on a past day there is no stock row, and the payable
  // is not shown there.
  EXPECT_EQ(past.json["total"], 0) << "a past day shows its stock alone";
}

// The stock is kept between calls; an undone settlement import followed by another, with no read
// in between, leaves the count of settlements and (on SQLite) the newest id as they were when the
// stock was last read, and must still be read again.
TEST_F(StockApi, KeptStockFollowsAnUndoneAndReplacedSettlement) {
  import({{"listings", "pen-listing.csv", "源记录 ID,店铺,站点,平台 SKU,本地 SKU\nlp,云帆美国店,US,YF-PEN-US,YF-PEN\n"},
          batches("pen.csv", "p1,PEN-1,YF-PEN,HZ-01,10,2.00,2023-09-01\n"),
          {"stock_shipments", "pen-ship.csv",
           "源记录 ID,货件单号,发货仓,店铺,站点,发货日期,签收日期,头程运费,SKU,数量\nt1,FBA-PEN-1,HZ-01,云帆美国店,US,2023-09-02,2023-09-03,0,YF-PEN,10\n"}});
  // Builds a one-order settlement that sells `units` of YF-PEN-US on `day`. The id serves as both
  // the settlement id and the order number's prefix, so the two settlements never collide.
  auto settlement = [](const std::string& id, const std::string& day, int units) {
    return settlement_report(id + ".csv",
                             id + "\t2023-09-01 00:00:00 UTC\t2023-09-14 00:00:00 UTC\t2023-09-16 08:00:00 UTC\t9.00\tUSD\t\t\t\t\t\t\t\t\t\n" + id +
                                 "\t\t\t\t\t\tOrder\t" + id + "-1\tAmazon.com\tItemPrice\tPrincipal\t9.00\t" + day + "\tYF-PEN-US\t" +
                                 std::to_string(units) + "\n",
                             "云帆美国店");
  };
  // Reads the FBA quantity on the 20th, after either sale, or null when no row comes back.
  auto fba_quantity = [&] {
    Reply r = post("finance/erp/inventory/report/inventoryCostFBA", {{"sku", "YF-PEN-US"}, {"byday", "2023-09-20"}, {"currentpage", 1}, {"pagesize", 20}});
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json["records"].empty() ? json(nullptr) : r.json["records"][0]["quantity"];
  };
  ApiClient api = client();
  ImportResult first = import_file(api, seller.auth(), settlement("S-PEN-1", "2023-09-10", 2));
  ASSERT_TRUE(first.ok()) << first.why();
  // 10 shipped to FBA less the 2 sold.
  EXPECT_EQ(fba_quantity(), 8);
  // An import is undone through the migration batch id taken from its preview.
  auto undo = [&](const ImportResult& done) {
    Reply undone = post("finance/migration/batches/" + done.preview.json["id"].get<std::string>() + "/undo", json::object());
    ASSERT_EQ(undone.status, 200) << undone.body;
  };
  undo(first);
  ImportResult second = import_file(api, seller.auth(), settlement("S-PEN-2", "2023-09-12", 5));
  ASSERT_TRUE(second.ok()) << second.why();
  // 10 − 5 = 5. A stale kept stock still reflecting the undone settlement would show 8.
  EXPECT_EQ(fba_quantity(), 5) << "the first settlement's 2 sold, not the second's 5, would leave 8";
  undo(second);
  // With both settlements undone, only the shipment's 10 remain.
  EXPECT_EQ(fba_quantity(), 10);
}

// Each received purchase order is one batch however it is saved: two payment rows of one order, a
// later file with more units received, and two imports of one order at once (on PostgreSQL two
// transactions racing; the key on the order keeps one).
TEST_F(StockApi, AReceivedPurchaseOrderIsOneBatch) {
  // Unlike the payable test's file, this header carries the quantity received and the inbound day,
  // which are what turn an order into a batch.
  const std::string header = "付款ID,采购单号,1688 订单号,仓库,SKU,采购数量,入库数量,入库日期,采购金额,付款状态,付款日期,付款金额\n";
  auto orders = [&](const std::string& name, const std::string& rows) { return ImportFile{"purchase_orders", name, header + rows}; };
  auto batches_of = [&](const std::string& number) {
    Reply r = post("finance/cost/batch-cost/list", {{"search", number}, {"page", 1}, {"limit", 20}});
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json;
  };
  import({orders("glue-1.csv",
                 "g1,PO-GLUE-1,ALI-GLUE-1,HZ-01,YF-GLUE,12,8,2023-11-02,100.00,已付款,2023-11-01,60.00\n"
                 "g2,PO-GLUE-1,ALI-GLUE-1,HZ-01,YF-GLUE,12,8,2023-11-02,100.00,已付款,2023-11-03,40.00\n"
                 "g3,PO-GLUE-2,ALI-GLUE-2,HZ-01,YF-GLUE,5,,,30.00,未付款,,\n")});
  json first = batches_of("PO-GLUE-1");
  ASSERT_EQ(first["summary"]["batches"], 1) << first.dump();
  const json& batch = first["records"][0];
  EXPECT_EQ(batch["skuCode"], "YF-GLUE");
  EXPECT_EQ(batch["warehouseCode"], "HZ-01");
  EXPECT_EQ(batch["quantity"], 8);
  // The unit cost is the order amount over the units ordered, 100.00 / 12 = 8.33, even though only
  // 8 were received. The two payment rows still make one batch.
  EXPECT_EQ(batch["unitCost"], "8.33") << "100.00 over the 12 units ordered";
  EXPECT_EQ(batch["inboundTime"], "2023-11-02");
  // PO-GLUE-2 has nothing received and no inbound day, so it makes no batch.
  EXPECT_EQ(batches_of("PO-GLUE-2")["summary"]["batches"], 0) << "nothing received, no batch";

  import({orders("glue-2.csv", "g4,PO-GLUE-1,ALI-GLUE-1,HZ-01,YF-GLUE,12,12,,100.00,已付款,2023-11-05,0.00\n")});
  json more = batches_of("PO-GLUE-1");
  ASSERT_EQ(more["summary"]["batches"], 1) << more.dump();
  EXPECT_EQ(more["records"][0]["quantity"], 12);
  // The later row raises the received quantity to 12 but gives no day, so the first inbound day is
  // kept.
  EXPECT_EQ(more["records"][0]["inboundTime"], "2023-11-02") << "a later file naming no day keeps the first";

  // A batch entered under the order's number is that receipt already.
  import({batches("glue-hand.csv", "h1,PO-GLUE-3,YF-GLUE,HZ-01,3,9.00,2023-11-04\n"),
          orders("glue-3.csv", "g5,PO-GLUE-3,ALI-GLUE-3,HZ-01,YF-GLUE,3,3,2023-11-04,30.00,已付款,,\n")});
  json by_hand = batches_of("PO-GLUE-3");
  ASSERT_EQ(by_hand["summary"]["batches"], 1) << by_hand.dump();
  // The batch entered by hand keeps its own 9.00. The order's 30.00 / 3 = 10.00 does not replace
  // it, and no second batch is made.
  EXPECT_EQ(by_hand["records"][0]["unitCost"], "9.00");

  // Each thread writes only its own slot, and an empty slot means that import committed.
  std::vector<std::string> why(2);
  std::vector<std::thread> clients;
  for (int i = 0; i < 2; ++i)
    clients.emplace_back([&, i] {
      ApiClient api = client();
      // Two imports of PO-GLUE-4 run at once, each with its own client and a distinct payment id.
      ImportResult done = import_file(api, seller.auth(),
                                      orders("glue-race-" + std::to_string(i) + ".csv",
                                             "r" + std::to_string(i) + ",PO-GLUE-4,ALI-GLUE-4,HZ-01,YF-GLUE,4,4,2023-11-06,40.00,已付款,,\n"));
      if (!done.ok()) why[i] = done.why();
    });
  for (auto& c : clients) c.join();
  EXPECT_EQ(why, std::vector<std::string>(2)) << "both imports commit";
  // Both imports committed, yet the key on the order leaves a single batch.
  EXPECT_EQ(batches_of("PO-GLUE-4")["summary"]["batches"], 1);

  // 12 + 3 + 4 units in the warehouse a day after the last came in.
  Reply stock = post("finance/erp/inventory/report/inventoryCost", {{"sku", "YF-GLUE"}, {"byday", "2023-11-07"}, {"currentpage", 1}, {"pagesize", 20}});
  ASSERT_EQ(stock.status, 200) << stock.body;
  ASSERT_EQ(stock.json["total"], 1) << stock.body;
  // 12 from PO-GLUE-1, 3 from PO-GLUE-3 and 4 from PO-GLUE-4 give 19. PO-GLUE-2 adds none.
  EXPECT_EQ(stock.json["records"][0]["quantity"], 19);
}

// The inventory ledger's rows move the FBA stock: its customer returns and adjustments count, its
// receipts do not where a shipment of ours already brings those units, and its customer shipments
// do not beside the settlements' sales. A settlement's refund brings nothing back by itself.
TEST_F(StockApi, TheInventoryLedgerMovesFbaStockAndItsReturnsAreCosted) {
  import({{"exchange_rates", "lamp-rates.csv", "源记录 ID,币种,日期,汇率\nrl1,USD,2023-12-01,7.1\nrl2,USD,2023-12-08,7.1\n"},
          {"listings", "lamp-listing.csv", "源记录 ID,店铺,站点,平台 SKU,本地 SKU\nll,云帆美国店,US,YF-LAMP-US,YF-LAMP\n"},
          batches("lamp.csv", "l1,LAMP-1,YF-LAMP,HZ-01,5,10.00,2023-12-01\nl2,LAMP-2,YF-LAMP,HZ-01,5,20.00,2023-12-02\n"),
          {"stock_shipments", "lamp-ship.csv",
           "源记录 ID,货件单号,发货仓,店铺,站点,发货日期,签收日期,头程运费,SKU,数量\nt1,FBA-LAMP-1,HZ-01,云帆美国店,US,2023-12-03,2023-12-05,0,YF-LAMP,10\n"},
          settlement_report("lamp-s.csv",
                            "S-LAMP\t2023-12-01 00:00:00 UTC\t2023-12-14 00:00:00 UTC\t2023-12-16 08:00:00 UTC\t60.00\tUSD\t\t\t\t\t\t\t\t\t\n"
                            "S-LAMP\t\t\t\t\t\tOrder\t111-L1\tAmazon.com\tItemPrice\tPrincipal\t40.00\t2023-12-08\tYF-LAMP-US\t4\n"
                            "S-LAMP\t\t\t\t\t\tRefund\t111-L1\tAmazon.com\tItemPrice\tPrincipal\t-10.00\t2023-12-10\tYF-LAMP-US\t2\n"
                            "S-LAMP\t\t\t\t\t\tOrder\t111-L2\tAmazon.com\tItemPrice\tPrincipal\t30.00\t2023-12-12\tYF-LAMP-US\t3\n",
                            "云帆美国店")});
  // Row by row, the ledger's effect on stock: the receipt of 10 on the 5th duplicates our shipment
  // and is not counted. The customer shipments of the 8th and 12th duplicate the settlement's
  // sales and are not counted. The return of 2 on the 10th and the loss of 1 on the 11th are
  // counted.
  ImportFile ledger{"amazon_inventory_ledger", "lamp-ledger.txt",
                    "Date\tFNSKU\tASIN\tMSKU\tTitle\tDisposition\tStarting Warehouse Balance\tReceipts\tCustomer Shipments\t"
                    "Customer Returns\tLost\tEnding Warehouse Balance\tLocation\n"
                    "12/05/2023\tX002\tB002\tYF-LAMP-US\tLamp\tSELLABLE\t0\t10\t0\t0\t0\t10\tUS\n"
                    "12/08/2023\tX002\tB002\tYF-LAMP-US\tLamp\tSELLABLE\t10\t0\t-4\t0\t0\t6\tUS\n"
                    "12/10/2023\tX002\tB002\tYF-LAMP-US\tLamp\tSELLABLE\t6\t0\t0\t2\t0\t8\tUS\n"
                    "12/11/2023\tX002\tB002\tYF-LAMP-US\tLamp\tSELLABLE\t8\t0\t0\t0\t-1\t7\tUS\n"
                    "12/12/2023\tX002\tB002\tYF-LAMP-US\tLamp\tSELLABLE\t7\t0\t-3\t0\t0\t4\tUS\n"};
  ledger.source = "amazon";
  ledger.account = "云帆美国店";
  import({ledger});

  // Our own count at FBA (Amazon's balance is shown beside it, so it is read through the check that
  // no movement goes below zero): 10 shipped in, 7 sold, 2 returned, 1 lost.
  Reply tree = client().get("marketplaces/tree", seller.auth());
  ASSERT_EQ(tree.status, 200) << tree.body;
  json shop, marketplace;
  // Finds the ids of this store and its US marketplace in the tree's first node. They are needed
  // to address the FBA location in a movement.
  for (const auto& s : tree.json[0]["shops"])
    for (const auto& m : s["marketplaces"])
      if (s["name"] == "云帆美国店" && m["countryCode"] == "US") shop = s["id"], marketplace = m["id"];
  ASSERT_FALSE(marketplace.is_null()) << tree.body;
  // Own count on the 13th: 10 − 4 + 2 − 1 − 3 = 4. The refund adds nothing by itself. So −5 is
  // refused and −4, which empties the stock, is accepted.
  for (auto [quantity, status] : std::vector<std::pair<int, int>>{{-5, 409}, {-4, 200}}) {
    Reply r = post("finance/cost/stock-movements/save", {{"skuCode", "YF-LAMP"}, {"kind", "adjustment"}, {"shopId", shop},
                                                         {"marketplaceCode", marketplace}, {"quantity", quantity}, {"day", "2023-12-13"}});
    EXPECT_EQ(r.status, status) << quantity << ": " << r.body;
  }

  // FIFO: the first sale takes 4 of the 10.00 batch; the 2 returned come back at 10.00 and go out
  // first again, less the one lost; the second sale takes the returned one, the last 10.00 one and
  // one at 20.00: 40.00 on the 8th, and 40.00 over 3 units, 13.33 each, on the 12th.
  ASSERT_EQ(post("finance/cost/costing-method", {{"method", "fifo"}}).status, 200);
  // The 8th costs 4 × 10.00 = 40.00. The 12th costs 10 + 10 + 20 = 40.00 over 3 units, 13.33 each
  // after rounding, so 39.99. Together they make 79.99.
  EXPECT_EQ(month_total("2023-12")["costOfGoods"], "79.99");
}

}  // namespace
}  // namespace tovrel::testing

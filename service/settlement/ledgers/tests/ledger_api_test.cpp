// The ad-invoice and channel-order ledgers against the real service.
//
// Board fixture (demo company, March 2023): USD rates 03-02 7.0, 03-05 7.2, 03-17 7.1 (the deposit); one US settlement of
// "Tovrel Home 北美店" with an order of 100.00 on 03-02 and advertising -20.00 on 03-05, so the
// board's advertising for the month is 20 × 7.2 = 144.00, with or without invoices.
//
// Channel orders live in the second company, which starts with no orders and no rates.
#include "tests/http/service_fixture.h"
#include "tests/support/migration_import.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// Each test signs in both companies afresh. The rate and settlement import runs once for the whole
// suite, guarded by the static flag, because every test shares that data.
class LedgerApi : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    admin = demo_admin();
    other = second_admin();
    if (imported) return;
    const std::vector<ImportFile> files = {
        {"exchange_rates", "rates.csv", "源记录 ID,币种,日期,汇率\nr1,USD,2023-03-02,7\nr2,USD,2023-03-05,7.2\nr3,USD,2023-03-17,7.1\n"},
        settlement_report("us.csv",
            "S-US-1\t2023-03-01 00:00:00 UTC\t2023-03-15 00:00:00 UTC\t2023-03-17 08:00:00 UTC\t80.00\tUSD\t\t\t\t\t\t\t\t\t\n"
            "S-US-1\t\t\t\t\t\tOrder\t111-1\tAmazon.com\tItemPrice\tPrincipal\t100.00\t2023-03-02\tTX-LAMP-01-US\t1\n"
            "S-US-1\t\t\t\t\t\tServiceFee\t\t\tCost of Advertising\tTransactionTotalAmount\t-20.00\t2023-03-05\t\t\n",
            "Tovrel Home 北美店"),
    };
    ApiClient api = client();
    // An empty string means every file was imported; the ASSERT stops the test at the first import
    // failure.
    ASSERT_EQ(import_files(api, admin.auth(), files), "");
    imported = true;
  }

  Reply post(const SignedIn& who, const std::string& path, const json& body) {
    return client().post("finance/erp/" + path, body, who.auth());
  }
  // Records a non-200 reply as a failure and returns the new id, or "" when the reply carries
  // none.
  std::string save_invoice(const json& body) {
    auto r = post(admin, "ad-invoice/save", body);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json.value("id", "");
  }
  // The expected baseline is the fixture's 20.00 of advertising × 7.2 = 144.00.
  std::string board_advertising() {
    auto r = post(admin, "settlement/getSummaryMonth", {{"fromDate", "2023-03"}, {"endDate", "2023-03"}});
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json["maps"]["out_adv"].value("2023-03", "");
  }

  SignedIn admin, other;
  static inline bool imported = false;
};

TEST_F(LedgerApi, InvoiceChecksRefuseWhatCannotBeKept) {
  // The valid invoice is saved first, so the "number taken" cases have a number to collide with.
  const json valid = {{"invoiceNumber", "CHK-1"}, {"amount", 10}, {"currency", "USD"}, {"status", "pending"}, {"issueDate", "2026-01-05"}};
  ASSERT_EQ(post(admin, "ad-invoice/save", valid).status, 200);
  struct Case {
    const char* name;
    json change;
    int status;
  };
  const Case cases[] = {
      {"blank number", {{"invoiceNumber", "   "}}, 400},
      {"missing number", {{"invoiceNumber", nullptr}}, 400},
      {"number taken", {{"invoiceNumber", "CHK-1"}}, 409},
      {"number taken once trimmed", {{"invoiceNumber", " CHK-1 "}}, 409},
      {"negative amount", {{"amount", -1}}, 400},
      {"three decimals", {{"amount", 1.005}}, 400},
      {"amount not a number", {{"amount", "abc"}}, 400},
      {"amount infinite", {{"amount", "Infinity"}}, 400},
      {"currency of two letters", {{"currency", "US"}}, 400},
      {"currency with a digit", {{"currency", "US1"}}, 400},
      {"unknown status", {{"status", "cancelled"}}, 400},
      {"day that does not exist", {{"issueDate", "2026-02-30"}}, 400},
      {"due date not a date", {{"dueDate", "soon"}}, 400},
      {"period ending before it starts", {{"billingPeriodStart", "2026-02-01"}, {"billingPeriodEnd", "2026-01-31"}}, 400},
  };
  for (const auto& c : cases) {
    json body = valid;
    // Each case gets its own number, so only the field under test can cause a refusal. The two
    // "number taken" cases overwrite the number back to CHK-1 and expect 409. The padded variant
    // shows the number is trimmed before the uniqueness check.
    body["invoiceNumber"] = std::string("CHK-") + c.name;
    body.update(c.change);
    auto r = post(admin, "ad-invoice/save", body);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
    EXPECT_FALSE(r.json.value("message", "").empty()) << c.name;
  }
  // Nothing refused was kept; the number is unique per company, not across companies.
  auto list = post(admin, "ad-invoice/list", {{"search", "CHK-"}});
  ASSERT_EQ(list.status, 200) << list.body;
  // Only the first valid save matches "CHK-", so a total of 1 shows that no refused case was
  // stored.
  EXPECT_EQ(list.json["total"], 1);
  // The same body succeeds for the second company, so the number is unique only within a company.
  EXPECT_EQ(post(other, "ad-invoice/save", valid).status, 200);
}

TEST_F(LedgerApi, InvoicesAreKeptAsSentListedAndDeletedWithinTheirCompany) {
  // Padded number and notes, a lowercase currency and 0.1 test what a save normalises. The list
  // below expects LST-100, EUR, 0.10 and "März".
  const std::string id = save_invoice({{"invoiceNumber", "  LST-100 "},
                                       {"marketplaceName", "Amazon.de"},
                                       {"billingPeriodStart", "2026-02-01"},
                                       {"billingPeriodEnd", "2026-02-28"},
                                       {"issueDate", "2026-03-01"},
                                       {"amount", 0.1},
                                       {"currency", "eur"},
                                       {"notes", " März "}});
  // Issued one day after LST-100, so it takes index 0 in the list. A zero amount is accepted and
  // shown as "0.00".
  save_invoice({{"invoiceNumber", "LST-200"}, {"amount", 0}, {"status", "paid"}, {"issueDate", "2026-03-02"}});

  auto list = post(admin, "ad-invoice/list", {{"search", "LST-"}, {"page", 1}, {"limit", 20}});
  ASSERT_EQ(list.status, 200) << list.body;
  ASSERT_EQ(list.json["total"], 2);
  const auto& first = list.json["records"][1];  // latest issue first
  EXPECT_EQ(first["id"], id);
  EXPECT_EQ(first["invoiceNumber"], "LST-100");
  EXPECT_EQ(first["amount"], "0.10");
  EXPECT_EQ(first["currency"], "EUR");
  EXPECT_EQ(first["status"], "pending");
  EXPECT_EQ(first["billingPeriodEnd"], "2026-02-28");
  // dueDate was never sent, so it comes back as JSON null rather than as an empty string.
  EXPECT_TRUE(first["dueDate"].is_null());
  EXPECT_EQ(first["notes"], "März");
  EXPECT_EQ(list.json["records"][0]["amount"], "0.00");

  struct Filter {
    json body;
    int total;
  };
  // Amazon.fr finds nothing because search matches text literally, while Amazon.de matches the
  // marketplace name. The last filter asks for page 2 of size 1 yet expects a total of 2, because
  // the total counts every match, not just the page.
  const Filter filters[] = {{{{"search", "LST-"}, {"status", "paid"}}, 1},
                            {{{"search", "Amazon.fr"}}, 0},
                            {{{"search", "Amazon.de"}}, 1},
                            {{{"search", "LST-"}, {"limit", 1}, {"page", 2}}, 2}};
  for (const auto& f : filters) {
    auto r = post(admin, "ad-invoice/list", f.body);
    ASSERT_EQ(r.status, 200) << f.body.dump() << r.body;
    EXPECT_EQ(r.json["total"], f.total) << f.body.dump();
  }
  // An unknown status filter is refused with 400 instead of returning an empty list.
  EXPECT_EQ(post(admin, "ad-invoice/list", {{"status", "lost"}}).status, 400);

  // An edit keeps the id; leaving a field out clears it.
  ASSERT_EQ(post(admin, "ad-invoice/save", {{"id", id}, {"invoiceNumber", "LST-100"}, {"amount", "12.34"}, {"status", "overdue"}}).status, 200);
  list = post(admin, "ad-invoice/list", {{"search", "LST-100"}});
  ASSERT_EQ(list.json["total"], 1);
  EXPECT_EQ(list.json["records"][0]["amount"], "12.34");
  EXPECT_EQ(list.json["records"][0]["status"], "overdue");
  // The edit sent no currency or marketplace, so the currency returns to USD instead of staying
  // EUR, and the marketplace becomes empty.
  EXPECT_EQ(list.json["records"][0]["currency"], "USD");
  EXPECT_EQ(list.json["records"][0]["marketplaceName"], "");

  // Another company sees nothing of it and can neither change nor delete it.
  EXPECT_EQ(post(other, "ad-invoice/list", {{"search", "LST-"}}).json["total"], 0);
  // The update matches no row inside the second company, so it is reported as 404 rather than
  // saved.
  EXPECT_EQ(post(other, "ad-invoice/save", {{"id", id}, {"invoiceNumber", "TAKEN"}, {"amount", 1}}).status, 404);
  EXPECT_EQ(post(other, "ad-invoice/delete", {{"id", id}}).status, 404);
  // The owner's record still has its number, so the refused edit changed nothing.
  EXPECT_EQ(post(admin, "ad-invoice/list", {{"search", "LST-100"}}).json["records"][0]["invoiceNumber"], "LST-100");

  ASSERT_EQ(post(admin, "ad-invoice/delete", {{"id", id}}).status, 204);
  // The second delete finds no row and gets 404. A body without an id is refused with 400.
  EXPECT_EQ(post(admin, "ad-invoice/delete", {{"id", id}}).status, 404);
  EXPECT_EQ(post(admin, "ad-invoice/delete", json::object()).status, 400);
  // Only LST-200 remains.
  EXPECT_EQ(post(admin, "ad-invoice/list", {{"search", "LST-"}}).json["total"], 1);
}

// Settlement income is what Amazon paid, so invoices never move the board; profit counts an invoice as
// invoiced advertising only where no settlement line of its store carries advertising that day.
TEST_F(LedgerApi, InvoicesStayOffTheBoardAndCountInProfitOnlyWhereAmazonDidNotDeductThem) {
  ASSERT_EQ(board_advertising(), "144.00");
  auto invoiced = [&] {
    auto r = post(admin, "settlement/getSummaryMonth", {{"currency", "CNY"}, {"datetype", ""}, {"fromDate", "2023-03"}, {"endDate", "2023-03"}});
    EXPECT_EQ(r.status, 200) << r.body;
    // This request's month keys use the short form, unlike the "2023-03" key read by
    // board_advertising.
    return r.json["maps"]["out_adv_invoice"].value("23-03", "");
  };
  struct Step {
    const char* name;
    json invoice;
    const char* invoiced;  // the month's invoiced advertising after it
  };
  // Totals are cumulative in CNY at each charge day's rate. Ten USD at 7.0 on 03-02 gives 70.00.
  // Five at 7.2 on 03-05 adds 36.00, making 106.00. Then 1.50 at 7.0 adds 10.50, making 116.50.
  // The April invoice falls outside March and adds nothing. The first two invoices name the
  // settlement's store, once by its own name and once by its marketplace, on its advertising day,
  // so they stay at 0.00.
  const Step steps[] = {
      {"the settlement's own charge, billed by invoice", {{"marketplaceName", "Tovrel Home 北美店"}, {"issueDate", "2023-03-05"}, {"amount", 20}}, "0.00"},
      {"the same charge named by marketplace", {{"marketplaceName", "Amazon.com"}, {"issueDate", "2023-03-05"}, {"amount", 20}}, "0.00"},
      {"a day without settlement advertising", {{"marketplaceName", "Tovrel Home 北美店"}, {"issueDate", "2023-03-02"}, {"amount", 10}}, "70.00"},
      {"another store on the settlement's day", {{"marketplaceName", "Tovrel Outdoor 北美店"}, {"issueDate", "2023-03-05"}, {"amount", 5}}, "106.00"},
      {"no issue date: the period's end", {{"billingPeriodEnd", "2023-03-02"}, {"amount", "1.50"}}, "116.50"},
      {"another month", {{"marketplaceName", "Tovrel Home 北美店"}, {"issueDate", "2023-04-05"}, {"amount", 99}}, "116.50"},
  };
  std::vector<std::string> ids;
  int n = 0;
  for (const auto& s : steps) {
    json body = s.invoice;
    // Distinct numbers keep the steps from refusing one another as duplicates.
    body["invoiceNumber"] = "BRD-" + std::to_string(++n);
    ids.push_back(save_invoice(body));
    EXPECT_EQ(invoiced(), s.invoiced) << s.name;
    // The board's advertising comes only from settlement lines, so it stays at 144.00 after every
    // invoice.
    EXPECT_EQ(board_advertising(), "144.00") << s.name;
  }
  // Another company's invoices never reach these figures.
  auto theirs = post(other, "ad-invoice/save", {{"invoiceNumber", "BRD-X"}, {"issueDate", "2023-03-02"}, {"amount", 1000}});
  ASSERT_EQ(theirs.status, 200) << theirs.body;
  EXPECT_EQ(invoiced(), "116.50");
  for (const auto& id : ids) ASSERT_EQ(post(admin, "ad-invoice/delete", {{"id", id}}).status, 204);
  // Once all six invoices are deleted, nothing is invoiced for the month.
  EXPECT_EQ(invoiced(), "0.00");
}

// The demo company's invoices are the bills of advertising its settlements already deducted: its
// board reads the same with them as without them.
TEST_F(LedgerApi, TheDemoInvoicesLeaveTheDemoBoardAsItWas) {
  // The whole maps object is compared, so any figure that moves when the invoices are deleted
  // fails the test.
  auto board = [&] {
    auto r = post(admin, "settlement/getSummaryMonth", json::object());
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json["maps"];
  };
  // Fetches the demo invoices in one page of up to 200 so that all of them can be deleted.
  auto demo = post(admin, "ad-invoice/list", {{"search", "ADV-"}, {"limit", 200}});
  ASSERT_EQ(demo.status, 200) << demo.body;
  ASSERT_GT(demo.json["total"].get<int>(), 0) << "the demo company has ad invoices";
  const json with = board();
  for (const auto& invoice : demo.json["records"]) ASSERT_EQ(post(admin, "ad-invoice/delete", {{"id", invoice["id"]}}).status, 204);
  EXPECT_EQ(board(), with);
}

TEST_F(LedgerApi, ChannelOrdersAreCheckedKeptAndSummedInDollars) {
  // Used by the second company, which starts with no orders and no rates, so totals start from
  // zero.
  const json valid = {{"channel", "ebay"}, {"orderNo", "EB-1"}, {"orderDate", "2023-03-03"}, {"amount", 100},
                      {"currency", "USD"}, {"feeAmount", 12.5}, {"netAmount", "87.50"}, {"status", "pending"}, {"settleStatus", "unsettled"}};
  struct Case {
    const char* name;
    json change;
  };
  const Case refused[] = {
      {"blank order number", {{"orderNo", " "}}},
      {"unknown channel", {{"channel", "amazon"}}},
      {"negative amount", {{"amount", -0.01}}},
      {"amount missing", {{"amount", nullptr}}},
      {"fee with three decimals", {{"feeAmount", "1.234"}}},
      {"negative net", {{"netAmount", -5}}},
      {"currency of four letters", {{"currency", "USDT"}}},
      {"unknown settlement status", {{"settleStatus", "done"}}},
      {"order day that does not exist", {{"orderDate", "2023-02-29"}}},
  };
  // Each case changes one field of an otherwise valid order, so a 400 points to that field.
  for (const auto& c : refused) {
    json body = valid;
    body.update(c.change);
    auto r = post(other, "channel-orders/save", body);
    EXPECT_EQ(r.status, 400) << c.name << ": " << r.body;
  }
  // None of the refused orders was stored.
  ASSERT_EQ(post(other, "channel-orders/list", json::object()).json["total"], 0);

  auto made = post(other, "channel-orders/save", valid);
  ASSERT_EQ(made.status, 200) << made.body;
  const std::string id = made.json["id"];
  // Empty fee and net are kept as 0.
  ASSERT_EQ(post(other, "channel-orders/save", {{"orderNo", " SH-2 "}, {"orderDate", "2023-03-04"}, {"amount", "50.00"}, {"feeAmount", ""}}).status, 200);

  // SH-2 omitted channel, currency, status and settlement status, so the list shows the defaults
  // shopify, USD, pending and unsettled.
  auto list = post(other, "channel-orders/list", {{"search", "SH-"}});
  ASSERT_EQ(list.status, 200) << list.body;
  ASSERT_EQ(list.json["total"], 1);
  const auto& sh = list.json["records"][0];
  EXPECT_EQ(sh["orderNo"], "SH-2");
  EXPECT_EQ(sh["channel"], "shopify");
  EXPECT_EQ(sh["currency"], "USD");
  EXPECT_EQ(sh["status"], "pending");
  EXPECT_EQ(sh["settleStatus"], "unsettled");
  EXPECT_EQ(sh["feeAmount"], "0.00");
  EXPECT_EQ(sh["netAmount"], "0.00");
  // EB-1 is found through its channel, since search also matches that column.
  EXPECT_EQ(post(other, "channel-orders/list", {{"search", "ebay"}}).json["total"], 1);

  auto summary = post(other, "channel-orders/summary", json::object());
  ASSERT_EQ(summary.status, 200) << summary.body;
  // Two USD orders give 100 + 50 = 150.00. Fee and net come only from EB-1, because SH-2 has 0.00
  // for each.
  EXPECT_EQ(summary.json["orderCount"], 2);
  EXPECT_EQ(summary.json["totalAmount"], "150.00");
  EXPECT_EQ(summary.json["totalFee"], "12.50");
  EXPECT_EQ(summary.json["totalNet"], "87.50");

  // An order in euros before the company has rates: the summary refuses rather than count 1:1.
  auto euro = post(other, "channel-orders/save", {{"channel", "self"}, {"orderNo", "EU-1"}, {"orderDate", "2023-03-03"}, {"amount", 10},
                                                  {"currency", "eur"}, {"netAmount", 9}, {"status", "shipped"}});
  ASSERT_EQ(euro.status, 200) << euro.body;
  summary = post(other, "channel-orders/summary", json::object());
  // A EUR order with no EUR rate makes the summary fail with 409, and the message names the
  // currency.
  EXPECT_EQ(summary.status, 409) << summary.body;
  EXPECT_NE(summary.json.value("message", "").find("EUR"), std::string::npos) << summary.body;

  ApiClient api = client();
  // Rates for the second company only: USD 7.2 and EUR 8.1 on the orders' day, 03-03.
  auto rates = import_file(api, other.auth(), {"exchange_rates", "rates.csv", "源记录 ID,币种,日期,汇率\nr1,USD,2023-03-03,7.2\nr2,EUR,2023-03-03,8.1\n"});
  ASSERT_TRUE(rates.ok()) << rates.why();
  summary = post(other, "channel-orders/summary", json::object());
  ASSERT_EQ(summary.status, 200) << summary.body;
  // Three orders: EB-1, SH-2 and EU-1.
  EXPECT_EQ(summary.json["orderCount"], 3);
  EXPECT_EQ(summary.json["totalAmount"], "161.25");  // 10 EUR × 8.1 / 7.2 = 11.25 USD
  EXPECT_EQ(summary.json["totalNet"], "97.63");      // 9 EUR = 10.125 USD, rounded once, half away from zero
  // An edit without currency or status keeps neither: the page sends the order's own, unseen.
  ASSERT_EQ(post(other, "channel-orders/save", {{"id", euro.json["id"]}, {"channel", "self"}, {"orderNo", "EU-1"}, {"orderDate", "2023-03-03"},
                                                {"amount", 20}, {"currency", "EUR"}})
                .status,
            200);
  list = post(other, "channel-orders/list", {{"search", "EU-1"}});
  EXPECT_EQ(list.json["records"][0]["currency"], "EUR");
  EXPECT_EQ(list.json["records"][0]["status"], "shipped");
  EXPECT_EQ(list.json["records"][0]["amount"], "20.00");

  // The demo company neither sees nor changes them.
  EXPECT_EQ(post(admin, "channel-orders/list", {{"search", "EB-1"}}).json["total"], 0);
  // The demo company's edit of this id matches no row within its own scope, so it gets 404.
  EXPECT_EQ(post(admin, "channel-orders/save", {{"id", id}, {"orderNo", "MINE"}, {"amount", 1}}).status, 404);
  EXPECT_EQ(post(admin, "channel-orders/delete", {{"id", id}}).status, 404);
  ASSERT_EQ(post(other, "channel-orders/delete", {{"id", id}}).status, 204);
  // After EB-1 is deleted, SH-2 and EU-1 remain.
  EXPECT_EQ(post(other, "channel-orders/list", json::object()).json["total"], 2);
}

}  // namespace
}  // namespace tovrel::testing

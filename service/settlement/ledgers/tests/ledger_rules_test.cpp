/*
 * Checks the ledger rules through tables of cases. ledger_amount must read a non-negative amount
 * of at most two decimals into cents, and refuse anything else with the code "invalid". The day
 * and record-number readers must trim text and check it. The status and channel sets must match
 * exactly, with case counted. invoices_not_deducted must drop an invoice whose charge a settlement
 * advertising line already carries. Each case streams its name or value into the failure message,
 * so a failing row can be found in its table.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "settlement/ledgers/ledger_rules.h"

namespace tovrel::settlement::ledgers {
namespace {

using nlohmann::json;

// One row of the amount table: the input as JSON and the cents it must read as, or nullopt when
// the read must fail.
struct AmountCase {
  const char* name;
  json value;
  std::optional<std::int64_t> cents;  // nullopt: refused
};

// Numbers and text go through the same reader. 0.1 and 19.99 must land on exact cents, not on a
// binary rounding. A third decimal, a sign, an exponent, a separator, a huge double, a boolean or
// null must all be refused.
TEST(LedgerAmount, ReadsTheDecimalWrittenAndRefusesTheRest) {
  const AmountCase cases[] = {
      {"integer", 12, 1200},
      {"two decimals as number", 0.1, 10},
      {"sum-prone decimal", 19.99, 1999},
      {"two decimals as text", " 1234.56 ", 123456},
      {"zero", 0, 0},
      {"zero as text", "0.00", 0},
      {"third decimal", 1.005, std::nullopt},
      {"third decimal as text", "1.005", std::nullopt},
      {"negative", -1, std::nullopt},
      {"negative cents", "-0.01", std::nullopt},
      {"infinity as text", "Infinity", std::nullopt},
      {"nan as text", "NaN", std::nullopt},
      {"exponent", "1e3", std::nullopt},
      {"thousands separator", "1,000.00", std::nullopt},
      {"beyond a double's reach", 1e300, std::nullopt},
      {"boolean", true, std::nullopt},
      {"absent", json(), std::nullopt},
      {"blank text", "  ", std::nullopt},
  };
  // Each case is read on its own, with the same field name, so only the value decides the outcome.
  for (const auto& c : cases) {
    auto read = ledger_amount(c.value, "金额");
    if (c.cents) {
      // gtest builds the streamed message only when the assertion fails, so read.error() is
      // touched only when read holds an error.
      ASSERT_TRUE(read) << c.name << ": " << read.error().message;
      EXPECT_EQ(read->cents, *c.cents) << c.name;
    } else {
      // Likewise, read->cents is evaluated only on failure, that is, when read did hold a value.
      ASSERT_FALSE(read) << c.name << " read as " << read->cents;
      EXPECT_EQ(read.error().code, "invalid") << c.name;
    }
  }
}

// Null, empty text and spaces-only text all take the default passed as the third argument.
TEST(LedgerAmount, BlankTakesTheGivenDefaultOnly) {
  for (const json& blank : {json(), json(""), json("   ")}) {
    auto read = ledger_amount(blank, "费用", Money{0});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->cents, 0);
  }
  // The default is for an empty field only: a bad value is still refused.
  EXPECT_FALSE(ledger_amount("abc", "费用", Money{0}));
  EXPECT_FALSE(ledger_amount(-3, "费用", Money{0}));
}

// Days must be real dates written "YYYY-MM-DD" after trimming. 2024-02-29 is kept but 2023-02-29
// is refused. Null and empty text read as no day, not as an error.
TEST(LedgerFields, DaysNumbersAndStatuses) {
  struct DayCase {
    json value;
    std::optional<std::string> day;  // "" : no day; nullopt: refused
  };
  const DayCase days[] = {{"2024-02-29", "2024-02-29"}, {" 2026-12-13 ", "2026-12-13"}, {json(), ""},       {"", ""},
                          {"2023-02-29", std::nullopt}, {"2026-13-01", std::nullopt},   {"2026/12/13", std::nullopt},
                          {"2026-12-13T00:00:00Z", std::nullopt}, {20261213, std::nullopt}};
  for (const auto& c : days) {
    auto read = ledger_day(c.value, "开票日期");
    if (!c.day) {
      EXPECT_FALSE(read) << c.value.dump();
      continue;
    }
    ASSERT_TRUE(read) << c.value.dump();
    // The read yields an optional day: an empty one compares as "", a present one as its text.
    EXPECT_EQ(*read ? (*read)->to_string() : "", *c.day) << c.value.dump();
  }

  struct NumberCase {
    json value;
    std::optional<std::string> kept;
  };
  // Numbers are trimmed text of at most 100 characters: 100 x's are kept and 101 refused. Numbers,
  // null and blanks give no value.
  const NumberCase numbers[] = {{" INV-001 ", "INV-001"}, {"", std::nullopt}, {"   ", std::nullopt}, {json(), std::nullopt},
                                {42, std::nullopt},       {std::string(101, 'x'), std::nullopt}, {std::string(100, 'x'), std::string(100, 'x')}};
  for (const auto& c : numbers) {
    auto read = record_number(c.value, "发票号");
    // A failed read maps to nullopt, so one comparison covers both kept and refused cases.
    EXPECT_EQ(read ? std::optional<std::string>(*read) : std::nullopt, c.kept) << c.value.dump();
  }

  for (auto s : {"pending", "paid", "overdue"}) EXPECT_TRUE(is_invoice_status(s)) << s;
  for (auto s : {"", "Paid", "cancelled"}) EXPECT_FALSE(is_invoice_status(s)) << s;
  for (auto s : {"shopify", "ebay", "self", "offline", "other"}) EXPECT_TRUE(is_channel(s)) << s;
  for (auto s : {"", "eBay", "amazon"}) EXPECT_FALSE(is_channel(s)) << s;
  for (auto s : {"unsettled", "settled", "partial"}) EXPECT_TRUE(is_settle_status(s)) << s;
  for (auto s : {"", "pending", "Settled"}) EXPECT_FALSE(is_settle_status(s)) << s;
}

// The issue day wins when present. Without it the period end is used, and without either there is
// no charge day.
TEST(LedgerFields, AnInvoiceChargesItsIssueDayElseItsPeriodEnd) {
  const Date issue{2026, 3, 5}, end{2026, 3, 31};
  EXPECT_EQ(charge_day(issue, end), issue);
  EXPECT_EQ(charge_day(std::nullopt, end), end);
  EXPECT_EQ(charge_day(std::nullopt, std::nullopt), std::nullopt);
}

// Two stores: 1 "Home US" on Amazon.com, 2 "Outdoor US" also on Amazon.com and alone on Amazon.ca.
// Settlement advertising: store 1 on 03-05 in USD; a line of no store on 03-09 in USD; store 2 on
// 03-07 in CAD.
TEST(NotDeductedInvoices, ASettlementLineWinsOverTheInvoiceOfTheSameCharge) {
  // A store is known by its own name and by each marketplace it sells on, so "Amazon.com" belongs
  // to both stores and "Amazon.ca" to store 2 alone.
  const std::vector<StoreName> stores = {{1, "Home US"}, {1, "Amazon.com"}, {2, "Outdoor US"}, {2, "Amazon.com"}, {2, "Amazon.ca"}};
  // Each entry is a day, a currency and a store id, where 0 marks a line of no store that covers
  // every store.
  const std::vector<AdvertisingDay> advertising = {{"2026-03-05", "USD", 1}, {"2026-03-09", "USD", 0}, {"2026-03-07", "CAD", 2}};
  struct Case {
    const char* name;
    InvoiceCharge invoice;
    bool counted;
  };
  // An invoice is dropped when some advertising line has its day and currency and a store its name
  // can mean. A blank or unmatched name matches any store's line. A zero amount is never counted.
  const Case cases[] = {
      {"store's own advertising that day", {"2026-03-05", "USD", "Home US", Money{2000}}, false},
      {"store named in other case", {"2026-03-05", "USD", " home us ", Money{2000}}, false},
      {"same day, other store without advertising", {"2026-03-05", "USD", "Outdoor US", Money{2000}}, true},
      {"same store, other day", {"2026-03-06", "USD", "Home US", Money{2000}}, true},
      {"same store and day, other currency", {"2026-03-05", "EUR", "Home US", Money{2000}}, true},
      {"marketplace of one store only", {"2026-03-07", "CAD", "Amazon.ca", Money{500}}, false},
      {"marketplace of two stores: any store's line covers it", {"2026-03-05", "USD", "Amazon.com", Money{2000}}, false},
      {"marketplace of two stores, no line that day", {"2026-03-06", "USD", "Amazon.com", Money{2000}}, true},
      {"no name: any store's line covers it", {"2026-03-05", "USD", "", Money{2000}}, false},
      {"unknown name, no line that day", {"2026-03-08", "USD", "Somewhere", Money{2000}}, true},
      {"a line of no store covers every store", {"2026-03-09", "USD", "Outdoor US", Money{2000}}, false},
      {"nothing to add", {"2026-03-06", "USD", "Home US", Money{0}}, false},
  };
  // Each invoice is passed alone, so the size of the result says directly whether that invoice was
  // counted.
  for (const auto& c : cases) {
    auto counted = invoices_not_deducted({c.invoice}, stores, advertising);
    EXPECT_EQ(counted.size(), c.counted ? 1u : 0u) << c.name;
    if (c.counted && counted.size() == 1) {
      EXPECT_EQ(counted[0].amount, c.invoice.amount) << c.name;
    }
  }
}

}  // namespace
}  // namespace tovrel::settlement::ledgers

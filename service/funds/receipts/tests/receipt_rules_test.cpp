/*
 * Tests the receipt rules as plain functions, without the HTTP service. They cover the
 * pending-only transition table, amount parsing into cents, and status names and sources. Receipt
 * numbering runs through `ReceiptRepository` on a freshly migrated temporary database holding two
 * organizations.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "auth/identity_repository.h"
#include "db/migrate.h"
#include "funds/journal/journal_rules.h"
#include "funds/receipts/receipt_repository.h"
#include "funds/receipts/receipt_rules.h"
#include "tests/unit/temp_db.h"

namespace tovrel::funds {
namespace {

// Formats the local date of a millisecond instant as YYYYMMDD, the day part of a receipt number.
// The 16-byte buffer holds the eight digits and the terminator.
std::string local_day_of_ms_text(std::int64_t ms) {
  const Date d = local_date_of(ms);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", d.year, d.month, d.day);
  return text;
}

// Every action from "pending" succeeds with its target status. Every action from "confirmed" or
// "void", and from "" or "PENDING", fails with code "conflict", so status text is matched exactly.
TEST(ReceiptRules, OnlyPendingReceiptsMove) {
  using enum ReceiptAction;
  struct Case {
    ReceiptAction action;
    std::string from;
    std::optional<ReceiptStatus> to;
  };
  for (const auto& c : std::vector<Case>{{edit, "pending", ReceiptStatus::pending},
                                         {confirm, "pending", ReceiptStatus::confirmed},
                                         {void_receipt, "pending", ReceiptStatus::voided},
                                         {edit, "confirmed", std::nullopt},
                                         {confirm, "confirmed", std::nullopt},
                                         {void_receipt, "confirmed", std::nullopt},
                                         {edit, "void", std::nullopt},
                                         {confirm, "void", std::nullopt},
                                         {void_receipt, "void", std::nullopt},
                                         {confirm, "", std::nullopt},
                                         {confirm, "PENDING", std::nullopt}}) {
    auto next = next_receipt_status(c.action, c.from);
    if (c.to) {
      ASSERT_TRUE(next) << c.from;
      EXPECT_EQ(*next, *c.to) << c.from;
    } else {
      // The action is printed as its enum's integer since it has no stream output.
      ASSERT_FALSE(next) << static_cast<int>(c.action) << " from " << c.from;
      EXPECT_EQ(next.error().code, "conflict");
    }
  }
}

// Numbers and numeric strings are both accepted: "1250.5" and "\"1250.50\"" each give 125050
// cents. "1.005" is refused for its third decimal, as are negatives, blank or null values, text
// and booleans.
TEST(ReceiptRules, AmountsAreZeroOrMoreWithTwoDecimals) {
  struct Case {
    const char* json;
    std::optional<std::int64_t> cents;
  };
  for (const auto& c : std::vector<Case>{{"0", 0},
                                         {"1250.5", 1250'50},
                                         {"\"1250.50\"", 1250'50},
                                         {"0.1", 10},
                                         {"-1", std::nullopt},
                                         {"\"-0.01\"", std::nullopt},
                                         {"\"\"", std::nullopt},
                                         {"\"  \"", std::nullopt},
                                         {"null", std::nullopt},
                                         {"\"abc\"", std::nullopt},
                                         {"1.005", std::nullopt},
                                         {"true", std::nullopt}}) {
    auto amount = receipt_amount(nlohmann::json::parse(c.json));
    if (c.cents) {
      ASSERT_TRUE(amount) << c.json << ": " << amount.error().message;
      EXPECT_EQ(amount->cents, *c.cents) << c.json;
    } else {
      EXPECT_FALSE(amount) << c.json;
    }
  }
}

// Every status name parses back to its status. Sources are matched case-sensitively, so "Other" is
// refused.
TEST(ReceiptRules, StatusNamesRoundTripAndSourcesAreTheFour) {
  for (auto s : {ReceiptStatus::pending, ReceiptStatus::confirmed, ReceiptStatus::voided})
    EXPECT_EQ(receipt_status_from(receipt_status_name(s)), s);
  for (const char* s : {"amazon-settlement", "collection-platform", "multi-channel", "other"}) EXPECT_TRUE(is_receipt_source(s)) << s;
  for (const char* s : {"", "Other", "amazon", "bank"}) EXPECT_FALSE(is_receipt_source(s)) << s;
}

// Numbers are "SK" + the day + a sequence of that day, and keep counting past four digits.
TEST(ReceiptNumbers, FollowTheDaysLastNumberPastFourDigits) {
  // The database must open and migrate before the repository can number anything.
  testing::TempDb t;
  ASSERT_TRUE(t.open());
  ASSERT_TRUE(db::migrate(t.db(), db::all_migrations(), 1));
  const auto org = *auth::create_organization(t.db(), "编号测试", 1);
  const auto other = *auth::create_organization(t.db(), "别家", 1);
  const std::int64_t noon = 1'772'712'000'000;  // a day in March 2026; the number carries its local day
  const std::string day = local_day_of_ms_text(noon);
  ReceiptRepository repo(t.db());
  // Adds an empty receipt for organization `o` at `noon` and returns its number (the pair's
  // second), or the refusal text so a failure shows up in the comparison.
  auto next = [&](std::int64_t o) {
    auto made = repo.add(o, ReceiptFields{}, 1, noon);
    return made ? made->second : "refused: " + made.error().message;
  };
  EXPECT_EQ(next(org), "SK" + day + "0001");
  EXPECT_EQ(next(org), "SK" + day + "0002");
  EXPECT_EQ(next(other), "SK" + day + "0001") << "each company counts its own";
  // The org's second receipt is renumbered to the day's 9999; the next number goes to five digits,
  // 10000, instead of wrapping or clashing.
  ASSERT_TRUE(t.db().execute("UPDATE fund_receipts SET receipt_no = ? WHERE org_id = ? AND receipt_no = ?", "SK" + day + "9999", org,
                             "SK" + day + "0002"));
  EXPECT_EQ(next(org), "SK" + day + "10000");
  EXPECT_EQ(next(org), "SK" + day + "10001");
}

}  // namespace
}  // namespace tovrel::funds

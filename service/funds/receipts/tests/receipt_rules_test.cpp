#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "funds/receipts/receipt_rules.h"

namespace tovrel::funds {
namespace {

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
      ASSERT_FALSE(next) << static_cast<int>(c.action) << " from " << c.from;
      EXPECT_EQ(next.error().code, "conflict");
    }
  }
}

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

TEST(ReceiptRules, StatusNamesRoundTripAndSourcesAreTheFour) {
  for (auto s : {ReceiptStatus::pending, ReceiptStatus::confirmed, ReceiptStatus::voided})
    EXPECT_EQ(receipt_status_from(receipt_status_name(s)), s);
  for (const char* s : {"amazon-settlement", "collection-platform", "multi-channel", "other"}) EXPECT_TRUE(is_receipt_source(s)) << s;
  for (const char* s : {"", "Other", "amazon", "bank"}) EXPECT_FALSE(is_receipt_source(s)) << s;
}

}  // namespace
}  // namespace tovrel::funds

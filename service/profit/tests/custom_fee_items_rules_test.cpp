/*
 * Checks the pure rules for custom fee item names without the service: checked_fee_item_name gives
 * either the trimmed name or an error with a message, and formula_uses says whether a formula
 * holds a name as a whole term.
 */
#include <gtest/gtest.h>

#include "profit/custom_fee_items_rules.h"

namespace tovrel::profit {
namespace {

TEST(CustomFeeItemName, IsTrimmedAndRefusedWhenItCouldNotBeAFormulaTerm) {
  struct Case {
    std::string_view sent;
    const char* kept;  // nullptr: refused
  };
  // The length limit counts characters, not bytes: ten CJK characters of 30 bytes pass while
  // eleven ASCII digits are refused.
  for (auto [sent, kept] : std::vector<Case>{
           {"  海运空运分摊费 ", "海运空运分摊费"},
           {"一二三四五六七八九十", "一二三四五六七八九十"},  // 10 characters, 30 bytes
           {"一二三四五六七八九十一", nullptr},
           {"0123456789", "0123456789"},
           {"01234567890", nullptr},
           {"Sea cargo", "Sea cargo"},
           {"   ", nullptr},
           {"", nullptr},
           {"采购成本", nullptr},
           {" 广告费用 ", nullptr},
           {"头程+尾程", nullptr},
           {"运费（海）", nullptr},
           {"a/b", nullptr},
       }) {
    auto name = checked_fee_item_name(sent);
    if (kept) {
      ASSERT_TRUE(name) << sent << ": " << name.error().message;
      EXPECT_EQ(*name, kept);
    } else {
      EXPECT_FALSE(name) << sent;
    }
  }
}

// A name inside a longer term, such as 海运费 within 海运费用 or cargo within Sea cargo, does not count;
// an empty formula or an empty name never matches.
TEST(CustomFeeItemName, FormulaUsesOnlyWholeTerms) {
  struct Case {
    std::string_view formula, name;
    bool used;
  };
  for (auto [formula, name, used] : std::vector<Case>{
           {"采购成本+海运费", "海运费", true},
           {"海运费 * 2 + 广告费用", "海运费", true},
           {"（海运费＋仓储费）", "海运费", true},
           {"采购成本+海运费用", "海运费", false},
           {"采购成本+海运费用", "海运费用", true},
           {"Sea cargo+VAT税费", "Sea cargo", true},
           {"Sea cargo+VAT税费", "cargo", false},
           {"", "海运费", false},
           {"海运费", "", false},
       })
    EXPECT_EQ(formula_uses(formula, name), used) << formula << " / " << name;
}

}  // namespace
}  // namespace tovrel::profit

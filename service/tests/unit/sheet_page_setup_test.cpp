// What a sheet's page header and footer may hold: a name with "&" prints as written, a long one is
// cut at a character's edge, and one longer than a sheet holds is refused rather than written.
#include <gtest/gtest.h>

#include "xlsx/sheet_writer.h"

namespace tovrel::xlsx {
namespace {

TEST(SheetPageSetup, HeaderTextPrintsAsWrittenAndIsCutBetweenCharacters) {
  struct Case {
    std::string text;
    std::size_t max_bytes;
    std::string want;
  };
  for (const auto& [text, max_bytes, want] : std::vector<Case>{
           {"PingPong & 连连", 255, "PingPong && 连连"},
           {"银行存款", 7, "银行"},  // three bytes a character: the third would be cut in two
           {"银行存款", 6, "银行"},
           {"&P", 255, "&&P"},
       })
    EXPECT_EQ(header_footer_text(text, max_bytes), want) << text << " " << max_bytes;
}

TEST(SheetPageSetup, AHeaderLongerThanASheetHoldsIsRefused) {
  auto sheet = SheetWriter::create("账簿", {{"摘要", 20}});
  ASSERT_TRUE(sheet) << sheet.error().message;
  EXPECT_TRUE((*sheet)->set_page_setup({1, "&C" + std::string(200, 'x'), "&C&P"}));
  auto refused = (*sheet)->set_page_setup({1, "&C" + std::string(300, 'x'), ""});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "invalid");
}

}  // namespace
}  // namespace tovrel::xlsx

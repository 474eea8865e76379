#include "amazon/performance_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "migration/datasets/datasets.h"

namespace tovrel::amazon {
namespace {

const MarketplaceDay kUtcDay = [](const std::string&, std::int64_t ms) { return utc_date_of(ms); };

// A refused value is quoted in the message the connection keeps and the page shows: quoted in part,
// it must still be whole characters, or the message cannot be written out as JSON text at all.
TEST(PerformanceReport, ARefusedValueIsQuotedInWholeCharacters) {
  const std::string document = R"({"coupons": [{"couponId": "C1", "marketplaceId": "ATVPDKIKX0DER",
      "budget": "x预算是五百美元左右但是这里写的是一段很长的中文说明而不是金额"}]})";
  auto table = performance_report_table(migration::kCouponDataset, document, kUtcDay, 100);
  ASSERT_FALSE(table);
  const std::string message = table.error().message;
  EXPECT_NE(message.find("budget"), std::string::npos) << message;
  EXPECT_NO_THROW((void)nlohmann::json(message).dump()) << "the message is not valid UTF-8";
}

}  // namespace
}  // namespace tovrel::amazon

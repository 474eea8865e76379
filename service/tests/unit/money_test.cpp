#include "money.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tovrel {
namespace {

TEST(Money, ParsesDecimalTextIntoCents) {
  for (auto [text, cents] : std::vector<std::pair<std::string, std::int64_t>>{
           {"12.30", 1230}, {"12.3", 1230}, {"7", 700}, {"0.01", 1}, {"-0.5", -50}, {"+3.07", 307},
           {".5", 50}, {"-0", 0}, {"999999999999999.99", 99999999999999999}}) {
    auto m = Money::parse(text);
    ASSERT_TRUE(m) << text;
    EXPECT_EQ(m->cents, cents) << text;
  }
}

TEST(Money, RefusesWhatIsNotAnExactAmount) {
  for (const std::string text : {"50.005", "1,000.00", "1e3", "12.", "", "-", "abc", "1.2.3", " 1.00", "1000000000000000.00",
                                 "0x10", "١٢"}) {
    auto m = Money::parse(text);
    EXPECT_FALSE(m) << text;
    if (!m) {
      EXPECT_EQ(m.error().code, "invalid") << text;
    }
  }
}

TEST(Money, ReadsJsonNumbersAsTheDecimalTheSenderWrote) {
  // 0.1 + 0.2 style values: as doubles they are inexact, yet they must arrive as exact cents.
  for (auto [json_text, cents] : std::vector<std::pair<std::string, std::int64_t>>{
           {"0.1", 10}, {"0.29", 29}, {"1.15", 115}, {"123456789.99", 12345678999}, {"42", 4200}, {"-8.1", -810},
           {"\"19.99\"", 1999}}) {
    auto m = Money::from_json(nlohmann::json::parse(json_text));
    ASSERT_TRUE(m) << json_text;
    EXPECT_EQ(m->cents, cents) << json_text;
  }
  for (const std::string json_text : {"0.001", "1e300", "true", "null", "[1]"})
    EXPECT_FALSE(Money::from_json(nlohmann::json::parse(json_text))) << json_text;
}

TEST(Money, PrintsTwoDecimals) {
  for (auto [cents, text] : std::vector<std::pair<std::int64_t, std::string>>{
           {1230, "12.30"}, {5, "0.05"}, {-5, "-0.05"}, {-123456, "-1234.56"}, {0, "0.00"}})
    EXPECT_EQ(Money{cents}.to_string(), text);
}

}  // namespace
}  // namespace tovrel

#include <gtest/gtest.h>

#include "currency.h"

namespace tovrel {
namespace {

TEST(CurrencyCode, KeepsIsoCurrenciesInUpperCase) {
  for (auto [sent, kept] : std::vector<std::pair<std::string, std::string>>{
           {"usd", "USD"}, {"CNY", "CNY"}, {" eur ", "EUR"}, {"Jpy", "JPY"}, {"XOF", "XOF"}, {"ZWG", "ZWG"}}) {
    auto code = currency_code(sent);
    ASSERT_TRUE(code) << sent << ": " << code.error().message;
    EXPECT_EQ(*code, kept) << sent;
  }
}

TEST(CurrencyCode, RefusesWhatIsNoCurrency) {
  // Three letters are not enough: one "QQQ" invoice once stopped every conversion of a company.
  for (const char* sent : {"QQQ", "ABC", "XXX", "XTS", "HRK", "", "US", "USDT", "U$D", "12A", "€", "usd1"}) {
    auto code = currency_code(sent);
    EXPECT_FALSE(code) << sent;
    if (!code) EXPECT_EQ(code.error().code, "invalid") << sent;
  }
}

}  // namespace
}  // namespace tovrel

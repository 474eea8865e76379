#include "auth/jwt.h"

#include <gtest/gtest.h>

#include "auth/crypto.h"

namespace tovrel::auth {
namespace {

const std::string kSecret = "0123456789abcdef0123456789abcdef-test";
constexpr std::int64_t kNow = 1'700'000'000;

std::string segment(const std::string& token, int index) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) start = token.find('.', start) + 1;
  return token.substr(start, token.find('.', start) - start);
}

// A token with any header and payload, signed correctly with secret: shows that the checks
// after the signature (algorithm, expiry) hold on their own.
std::string forge(const std::string& header, const nlohmann::json& payload, const std::string& secret) {
  const std::string input = base64url_encode(header) + "." + base64url_encode(payload.dump());
  return input + "." + base64url_encode(hmac_sha256(secret, input));
}

TEST(Jwt, SignedTokenVerifiesWithItsPayload) {
  ASSERT_TRUE(init_crypto());
  const nlohmann::json payload = {{"sub", "7"}, {"name", "张三"}, {"exp", kNow + 60}};
  auto verified = verify_jwt(sign_jwt(payload, kSecret), kSecret, kNow);
  ASSERT_TRUE(verified) << verified.error().message;
  EXPECT_EQ(*verified, payload);
}

TEST(Jwt, RefusesEveryTokenThatIsNotGenuineAndCurrent) {
  ASSERT_TRUE(init_crypto());
  const std::string good = sign_jwt({{"sub", "7"}, {"exp", kNow + 60}}, kSecret);
  const std::string other_payload = base64url_encode(nlohmann::json{{"sub", "1"}, {"exp", kNow + 60}}.dump());
  std::string flipped_signature = good;
  flipped_signature.back() = flipped_signature.back() == 'A' ? 'B' : 'A';

  struct Case {
    std::string name, token;
  };
  const std::vector<Case> cases = {
      {"expired", sign_jwt({{"sub", "7"}, {"exp", kNow - 1}}, kSecret)},
      {"expiring this second", sign_jwt({{"sub", "7"}, {"exp", kNow}}, kSecret)},
      {"no expiry", sign_jwt({{"sub", "7"}}, kSecret)},
      {"expiry as text", sign_jwt({{"sub", "7"}, {"exp", std::to_string(kNow + 60)}}, kSecret)},
      {"payload swapped", segment(good, 0) + "." + other_payload + "." + segment(good, 2)},
      {"signature changed", flipped_signature},
      {"other secret", sign_jwt({{"sub", "7"}, {"exp", kNow + 60}}, kSecret + "x")},
      {"alg none", base64url_encode(R"({"alg":"none"})") + "." + segment(good, 1) + "."},
      {"alg HS512 header", forge(R"({"alg":"HS512","typ":"JWT"})", {{"sub", "7"}, {"exp", kNow + 60}}, kSecret)},
      {"payload not an object", forge(R"({"alg":"HS256"})", nlohmann::json::array({1}), kSecret)},
      {"two parts", segment(good, 0) + "." + segment(good, 1)},
      {"four parts", good + ".x"},
      {"not base64", "!!.!!.!!"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    auto verified = verify_jwt(c.token, kSecret, kNow);
    EXPECT_FALSE(verified) << c.name;
    if (!verified) {
      EXPECT_EQ(verified.error().code, "unauthorized") << c.name;
    }
  }
}

}  // namespace
}  // namespace tovrel::auth

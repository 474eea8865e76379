/*
 * Signs and checks HS256 JSON Web Tokens with the HMAC and base64url helpers from crypto.h.
 * sign_jwt joins the encoded fixed header and payload with a dot and appends the encoded HMAC of
 * that text. verify_jwt needs exactly two dots, checks the MAC in constant time, then decodes and
 * parses header and payload and requires an integer exp later than now. Every refusal goes through
 * refused, so each carries code "unauthorized".
 */
#include "auth/jwt.h"

#include "auth/crypto.h"

namespace tovrel::auth {

namespace {
Error refused(std::string why) { return make_error("unauthorized", std::move(why)); }
}  // namespace

std::string sign_jwt(const nlohmann::json& payload, std::string_view secret) {
  // The header never changes, so it is encoded once and reused.
  static const std::string header = base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
  std::string signing_input = header + "." + base64url_encode(payload.dump());
  return signing_input + "." + base64url_encode(hmac_sha256(secret, signing_input));
}

Result<nlohmann::json> verify_jwt(std::string_view token, std::string_view secret, std::int64_t now_seconds) noexcept {
  try {
    const auto first = token.find('.');
    const auto second = first == std::string_view::npos ? first : token.find('.', first + 1);
    // Exactly three parts are accepted: "a.b" and "a.b.c.d" are both refused.
    if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos)
      return refused("malformed token");

    // Everything before the second dot, the same text sign_jwt signed.
    const std::string_view signing_input = token.substr(0, second);
    auto signature = base64url_decode(token.substr(second + 1));
    if (!signature) return refused("malformed signature");
    // Check the signature before parsing anything an outsider wrote.
    if (!equal_in_constant_time(*signature, hmac_sha256(secret, signing_input))) return refused("bad signature");

    auto header_text = base64url_decode(token.substr(0, first));
    auto payload_text = base64url_decode(token.substr(first + 1, second - first - 1));
    if (!header_text || !payload_text) return refused("malformed token");
    // Parsing with exceptions off returns a discarded value on bad JSON, which fails the is_object
    // test.
    auto header = nlohmann::json::parse(*header_text, nullptr, false);
    if (!header.is_object() || header.value("alg", "") != "HS256") return refused("unsupported algorithm");

    auto payload = nlohmann::json::parse(*payload_text, nullptr, false);
    if (!payload.is_object()) return refused("malformed payload");
    const auto exp = payload.find("exp");
    if (exp == payload.end() || !exp->is_number_integer()) return refused("token has no expiry");
    // An exp equal to now already counts as expired: exp 1000 at now 1000 is refused.
    if (exp->get<std::int64_t>() <= now_seconds) return refused("token expired");
    return payload;
  } catch (const std::exception&) {
    // Any exception thrown during verification becomes a refusal, which keeps the noexcept
    // promise.
    return refused("malformed token");
  }
}

}  // namespace tovrel::auth

#pragma once
// Compact JSON Web Tokens signed with HMAC-SHA256. Only HS256 is accepted when verifying: the
// header's "alg" is checked, never trusted to pick the algorithm.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace tovrel::auth {

std::string sign_jwt(const nlohmann::json& payload, std::string_view secret);

// The payload of a token whose signature matches and whose "exp" (seconds) is later than now.
// Every refusal is an Error with code "unauthorized".
Result<nlohmann::json> verify_jwt(std::string_view token, std::string_view secret, std::int64_t now_seconds) noexcept;

}  // namespace tovrel::auth

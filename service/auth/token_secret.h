#pragma once
#include <filesystem>
#include <string>

#include "common/result.h"

namespace tovrel::auth {

// Shorter secrets make HS256 tokens guessable offline.
inline constexpr std::size_t kMinSecretLength = 32;

// Reads the signing secret from file, or, when the file does not exist, generates one and
// writes it with mode 0600. A file that others may read is refused rather than used.
Result<std::string> load_or_create_token_secret(const std::filesystem::path& file) noexcept;

}  // namespace tovrel::auth

#pragma once
// Thin wrappers over libsodium so that no other file touches raw crypto calls.
#include <string>
#include <string_view>

#include "common/result.h"

namespace tovrel::auth {

// Must succeed once before any other call here; false means libsodium could not start.
bool init_crypto() noexcept;

std::string random_hex(std::size_t bytes);
// Text drawn uniformly from alphabet, for passwords a person types.
std::string random_text(std::size_t length, std::string_view alphabet);

std::string sha256_hex(std::string_view data);
std::string hmac_sha256(std::string_view key, std::string_view message);  // 32 raw bytes
bool equal_in_constant_time(std::string_view a, std::string_view b);

std::string base64url_encode(std::string_view bytes);
Result<std::string> base64url_decode(std::string_view text);

// Argon2id with libsodium's interactive limits; the result carries its own salt and parameters.
Result<std::string> hash_password(std::string_view password);
bool verify_password(std::string_view encoded_hash, std::string_view password);
// A well-formed hash of a random password, checked against when a user does not exist so that
// an unknown user name takes as long to refuse as a wrong password.
const std::string& decoy_password_hash();

// Authenticated encryption of a stored credential under a key text of any length (hashed to the
// cipher's key); the result is printable and carries its own nonce. open_sealed refuses a text that
// was altered or sealed under another key.
std::string seal(std::string_view key_text, std::string_view plain);
Result<std::string> open_sealed(std::string_view key_text, std::string_view sealed);

}  // namespace tovrel::auth

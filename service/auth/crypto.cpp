/*
 * Wraps libsodium for random values, hashing, HMAC, base64url, Argon2id password hashing and
 * secret-box sealing of stored values. Password hashing and verifying share one process-wide
 * semaphore through HashingSlot, so at most as many Argon2id runs as the clamped core count go at
 * once. seal and open_sealed derive their key by hashing the key text, and keep the nonce before
 * the ciphertext behind a "v1." prefix. init_crypto must have returned true before any other call
 * here.
 */
#include "auth/crypto.h"

#include <sodium.h>

#include <array>
#include <algorithm>
#include <semaphore>
#include <thread>
#include <vector>

namespace tovrel::auth {

bool init_crypto() noexcept { return sodium_init() >= 0; }

std::string random_hex(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  // Two hex digits per byte plus the NUL that sodium_bin2hex writes; pop_back drops that NUL, so
  // 16 bytes give 32 characters.
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
  hex.pop_back();
  // Wipes the raw random bytes before the vector frees them.
  sodium_memzero(raw.data(), raw.size());
  return hex;
}

std::string random_text(std::size_t length, std::string_view alphabet) {
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i)
    out.push_back(alphabet[randombytes_uniform(static_cast<std::uint32_t>(alphabet.size()))]);
  return out;
}

std::string sha256_hex(std::string_view data) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  // 32 digest bytes give 64 hex digits, plus one for the NUL, so the returned string has 64
  // characters.
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

std::string hmac_sha256(std::string_view key, std::string_view message) {
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
  std::string mac(crypto_auth_hmacsha256_BYTES, '\0');
  crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char*>(mac.data()));
  return mac;
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  // Unequal lengths return at once, because sodium_memcmp compares only two buffers of the same
  // given length.
  if (a.size() != b.size()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string base64url_encode(std::string_view bytes) {
  const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  // The length from sodium_base64_ENCODED_LEN includes the terminating NUL, so the string is cut
  // back below.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    variant);
  // Keeps only the characters before the NUL that sodium_bin2base64 wrote.
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

Result<std::string> base64url_decode(std::string_view text) {
  // Four characters decode to at most three bytes; the extra three cover a final partial group, so
  // 6 characters leave room for 7 bytes.
  std::string out(text.size() * 3 / 4 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
      end != text.data() + text.size())
    return make_error("invalid", "not base64url");
  out.resize(length);
  return out;
}

namespace {

// Each Argon2id run takes 64 MiB and a core for ~100 ms. Running more at once than there are
// cores only adds memory, so a burst of sign-ins (or an attack) queues here instead of taking
// 64 MiB per request thread.
class HashingSlot {
 public:
  HashingSlot() { slots().acquire(); }
  ~HashingSlot() { slots().release(); }

 private:
  static std::counting_semaphore<64>& slots() {
    static std::counting_semaphore<64> s(
        static_cast<std::ptrdiff_t>(std::clamp(std::thread::hardware_concurrency(), 2u, 64u)));
    return s;
  }
};

}  // namespace

Result<std::string> hash_password(std::string_view password) {
  // The slot is held until the function returns, covering the whole Argon2id run.
  HashingSlot slot;
  char encoded[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(encoded, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
    return make_error("internal", "password hashing ran out of memory");
  return std::string(encoded);
}

bool verify_password(std::string_view encoded_hash, std::string_view password) {
  std::string hash(encoded_hash);  // libsodium wants it NUL-terminated
  // An empty hash, or one too long to fit with its NUL in crypto_pwhash_STRBYTES, returns false
  // before a slot is taken.
  if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
  HashingSlot slot;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

const std::string& decoy_password_hash() {
  static const std::string decoy = [] {
    // Computed once on first call from a random 32-character password; if hashing fails the decoy
    // is an empty string, for which verify_password returns false.
    auto h = hash_password(random_hex(16));
    return h ? *h : std::string();
  }();
  return decoy;
}

namespace {
std::array<unsigned char, crypto_secretbox_KEYBYTES> box_key(std::string_view key_text) {
  std::array<unsigned char, crypto_secretbox_KEYBYTES> key{};
  // An unkeyed generic hash sized to the secretbox key, so key text of any length maps to one
  // fixed 32-byte key, the same text always to the same key.
  crypto_generichash(key.data(), key.size(), reinterpret_cast<const unsigned char*>(key_text.data()), key_text.size(),
                     nullptr, 0);
  return key;
}
}  // namespace

std::string seal(std::string_view key_text, std::string_view plain) {
  const auto key = box_key(key_text);
  // Layout: nonce first, then what crypto_secretbox_easy writes, the MAC followed by the
  // ciphertext.
  std::string out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  // A fresh random nonce each call, so sealing the same value twice gives different texts.
  randombytes_buf(bytes, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(bytes + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                        plain.size(), bytes, key.data());
  return "v1." + base64url_encode(out);
}

Result<std::string> open_sealed(std::string_view key_text, std::string_view sealed) {
  if (!sealed.starts_with("v1.")) return make_error("sealed", "not a sealed value");
  auto raw = base64url_decode(sealed.substr(3));
  // Anything shorter than nonce plus MAC cannot be a sealed value, not even of empty text.
  if (!raw || raw->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
    return make_error("sealed", "not a sealed value");
  const auto key = box_key(key_text);
  const auto* bytes = reinterpret_cast<const unsigned char*>(raw->data());
  std::string plain(raw->size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  // Opens everything after the nonce; a failed MAC check returns an error instead of the plain
  // text.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), bytes + crypto_secretbox_NONCEBYTES,
                                 raw->size() - crypto_secretbox_NONCEBYTES, bytes, key.data()) != 0)
    return make_error("sealed", "the value was sealed under another key or altered");
  return plain;
}

}  // namespace tovrel::auth

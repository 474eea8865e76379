#pragma once
// The key of the embedded database: 32 random bytes written as 64 hex digits and handed to the
// page cipher as a raw key. A raw key needs no passphrase stretching, so each connection of the
// pool opens at once; the randomness already makes it unguessable.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tovrel::db {

struct DatabaseKey {
  std::string hex;
  std::string source;  // where it is kept, for messages ("the keyring", a file, a variable); never the key
};

struct KeyPlaces {
  std::optional<std::string> given;  // a server's key from its own secret store (TOVREL_DB_KEY)
  std::filesystem::path file;        // the key file, mode 0600
  bool file_given = false;           // named by the caller: that file alone, never the keyring
};

// 64 hex digits, either case; anything else is refused with a message that never repeats it.
Result<std::string> parse_database_key(std::string_view text);

// The key of database: the given one, else the key file, else the keyring's entry for the
// database's path. With create, a database without a key gets a new one, stored in the keyring
// where one answers and in the key file otherwise; without it, no key is a refusal.
Result<DatabaseKey> find_database_key(const std::filesystem::path& database, const KeyPlaces& places,
                                      bool create) noexcept;

}  // namespace tovrel::db

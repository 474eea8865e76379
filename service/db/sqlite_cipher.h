#pragma once
// The embedded database's file at rest: encrypted with AES-256 by SQLCipher, pages and journal
// alike. A plain file from a build before encryption is encrypted in place, with its plain copy
// kept beside it until the encrypted one has been checked against it.
#include <filesystem>
#include <optional>
#include <string>

#include "common/result.h"

namespace tovrel::db {

enum class SqliteFileKind { absent, plain, encrypted };

// Read from the file's first bytes (a plain SQLite file begins with its format string; an
// encrypted one with a random salt). An empty file with a journal is asked, not guessed.
SqliteFileKind sqlite_file_kind(const std::filesystem::path& file);

// "x'…'": how the cipher takes a raw key rather than a passphrase to stretch.
std::string raw_key_text(const std::string& hex);

// Readies file for opening with the key: undoes an encryption that stopped before its swap, and
// encrypts a plain database into a copy that is checked (integrity and every table's row count)
// before it takes the file's place. Says what it did, or nothing when there was nothing to do.
Result<std::optional<std::string>> encrypt_plain_database(const std::filesystem::path& file,
                                                          const std::string& hex_key) noexcept;

// After the encrypted file opened: compares it with the plain copy left by the encryption, table
// by table, and removes the copy when they agree. A difference keeps both and is refused.
Result<void> remove_checked_plain_copy(const std::filesystem::path& file, const std::string& hex_key) noexcept;

std::filesystem::path plain_copy_of(const std::filesystem::path& file);

}  // namespace tovrel::db

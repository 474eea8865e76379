#include "db/sqlite_cipher.h"

#include <fcntl.h>
#include <unistd.h>

#include <sqlite3.h>

#include <cstring>
#include <fstream>
#include <map>
#include <vector>

namespace tovrel::db {

namespace {

namespace fs = std::filesystem;

fs::path with_suffix(const fs::path& file, const char* suffix) { return fs::path(file.string() + suffix); }

class Handle {
 public:
  Handle() = default;
  ~Handle() { sqlite3_close_v2(h_); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  sqlite3* get() const { return h_; }
  sqlite3** out() { return &h_; }

 private:
  sqlite3* h_ = nullptr;
};

Error failure(sqlite3* h, const std::string& doing) {
  return make_error("db", doing + ": " + (h ? sqlite3_errmsg(h) : "out of memory"));
}

// The key is set before anything reads the file; nothing is written by opening, so a wrong key
// can never touch the pages.
Result<void> open_handle(Handle& h, const fs::path& file, bool read_only, const std::string* hex_key) {
  // CREATE on the writable handle: a database attached to it (the encrypted copy) is made with its flags.
  const int flags = (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(file.c_str(), h.out(), flags, nullptr) != SQLITE_OK) return failure(h.get(), "cannot open " + file.string());
  sqlite3_busy_timeout(h.get(), 5000);
  if (hex_key) {
    const std::string key = raw_key_text(*hex_key);
    if (sqlite3_key(h.get(), key.data(), static_cast<int>(key.size())) != SQLITE_OK)
      return failure(h.get(), "cannot set the key of " + file.string());
  }
  return {};
}

Result<void> exec(sqlite3* h, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errmsg(h);
    sqlite3_free(message);
    return make_error("db", text);
  }
  return {};
}

// Every stored table's row count, the full-text index's own tables included.
Result<std::map<std::string, std::int64_t>> table_counts(sqlite3* h) {
  std::vector<std::string> names;
  sqlite3_stmt* list = nullptr;
  if (sqlite3_prepare_v2(h, "SELECT name FROM sqlite_schema WHERE type = 'table' AND rootpage > 0 ORDER BY name", -1,
                         &list, nullptr) != SQLITE_OK)
    return failure(h, "cannot list the tables");
  int rc;
  while ((rc = sqlite3_step(list)) == SQLITE_ROW)
    names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
  sqlite3_finalize(list);
  if (rc != SQLITE_DONE) return failure(h, "cannot list the tables");

  std::map<std::string, std::int64_t> counts;
  for (const auto& name : names) {
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += '"';
    sqlite3_stmt* count = nullptr;
    if (sqlite3_prepare_v2(h, ("SELECT count(*) FROM " + quoted).c_str(), -1, &count, nullptr) != SQLITE_OK)
      return failure(h, "cannot count " + name);
    rc = sqlite3_step(count);
    if (rc == SQLITE_ROW) counts[name] = sqlite3_column_int64(count, 0);
    sqlite3_finalize(count);
    if (rc != SQLITE_ROW) return failure(h, "cannot count " + name);
  }
  return counts;
}

Result<std::string> single_text(sqlite3* h, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(h, sql, -1, &stmt, nullptr) != SQLITE_OK) return failure(h, sql);
  std::string text;
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW && sqlite3_column_text(stmt, 0))
    text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  sqlite3_finalize(stmt);
  if (rc != SQLITE_ROW) return failure(h, sql);
  return text;
}

std::string first_difference(const std::map<std::string, std::int64_t>& a, const std::map<std::string, std::int64_t>& b) {
  for (const auto& [name, rows] : a) {
    auto it = b.find(name);
    if (it == b.end()) return "table " + name + " is missing";
    if (it->second != rows)
      return "table " + name + " has " + std::to_string(it->second) + " rows instead of " + std::to_string(rows);
  }
  if (a.size() != b.size()) return "the encrypted copy has other tables";
  return {};
}

void sync_folder(const fs::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

void remove_with_journals(const fs::path& file) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(with_suffix(file, suffix), ec);
}

bool probe_plain(const fs::path& file) {
  Handle h;
  if (!open_handle(h, file, false, nullptr)) return false;
  return sqlite3_exec(h.get(), "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

std::string raw_key_text(const std::string& hex) { return "x'" + hex + "'"; }

fs::path plain_copy_of(const fs::path& file) { return with_suffix(file, ".plain-backup"); }

SqliteFileKind sqlite_file_kind(const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return SqliteFileKind::absent;
  const auto size = fs::file_size(file, ec);
  if (!ec && size == 0) {
    // A database killed before its first checkpoint holds everything in its journal.
    const auto wal = with_suffix(file, "-wal");
    if (!fs::exists(wal, ec) || fs::file_size(wal, ec) == 0) return SqliteFileKind::absent;
    return probe_plain(file) ? SqliteFileKind::plain : SqliteFileKind::encrypted;
  }
  char header[16] = {};
  std::ifstream in(file, std::ios::binary);
  in.read(header, sizeof header);
  if (in.gcount() == sizeof header && std::memcmp(header, "SQLite format 3", 16) == 0) return SqliteFileKind::plain;
  return SqliteFileKind::encrypted;
}

Result<std::optional<std::string>> encrypt_plain_database(const fs::path& file, const std::string& hex_key) noexcept {
  try {
    const fs::path copy = plain_copy_of(file), work = with_suffix(file, ".encrypting");
    std::error_code ec;
    // Stopped between moving the plain file aside and putting the encrypted one in its place.
    if (fs::exists(copy, ec) && !fs::exists(file, ec)) {
      fs::rename(copy, file);
      if (fs::exists(with_suffix(copy, "-wal"), ec)) fs::rename(with_suffix(copy, "-wal"), with_suffix(file, "-wal"));
    }
    remove_with_journals(work);
    if (sqlite_file_kind(file) != SqliteFileKind::plain) return std::optional<std::string>();
    if (fs::exists(copy, ec))
      return make_error("db", "both " + file.string() + " and " + copy.string() +
                                  " hold a plain database; move one of them away and start again");

    std::map<std::string, std::int64_t> plain_counts;
    {
      Handle plain;
      if (auto ok = open_handle(plain, file, false, nullptr); !ok) return ok.error();
      if (auto ok = exec(plain.get(), "PRAGMA wal_checkpoint(TRUNCATE)"); !ok) return ok.error();
      auto counts = table_counts(plain.get());
      if (!counts) return counts.error();
      plain_counts = std::move(*counts);
      auto version = single_text(plain.get(), "PRAGMA user_version");
      if (!version) return version.error();

      sqlite3_stmt* attach = nullptr;
      if (sqlite3_prepare_v2(plain.get(), "ATTACH DATABASE ?1 AS encrypted KEY ?2", -1, &attach, nullptr) != SQLITE_OK)
        return failure(plain.get(), "cannot prepare the encrypted copy");
      const std::string key = raw_key_text(hex_key);
      sqlite3_bind_text(attach, 1, work.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(attach, 2, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      const int rc = sqlite3_step(attach);
      sqlite3_finalize(attach);
      if (rc != SQLITE_DONE) return failure(plain.get(), "cannot create " + work.string());
      for (const std::string& step : {std::string("SELECT sqlcipher_export('encrypted')"),
                                      "PRAGMA encrypted.user_version = " + std::to_string(std::stoll(*version)),
                                      std::string("DETACH DATABASE encrypted")})
        if (auto ok = exec(plain.get(), step); !ok) {
          remove_with_journals(work);
          return make_error("db", "encrypting " + file.string() + ": " + ok.error().message);
        }
    }
    {
      Handle check;
      if (auto ok = open_handle(check, work, true, &hex_key); !ok) return ok.error();
      auto integrity = single_text(check.get(), "PRAGMA integrity_check");
      auto counts = table_counts(check.get());
      std::string problem = !integrity ? integrity.error().message
                            : *integrity != "ok" ? "integrity check: " + *integrity
                            : !counts ? counts.error().message
                                      : first_difference(plain_counts, *counts);
      if (!problem.empty()) {
        remove_with_journals(work);
        return make_error("db", "the encrypted copy of " + file.string() + " failed its check (" + problem +
                                    "); the plain database is unchanged");
      }
    }
    fs::rename(file, copy);
    if (fs::exists(with_suffix(file, "-wal"), ec)) fs::rename(with_suffix(file, "-wal"), with_suffix(copy, "-wal"));
    fs::remove(with_suffix(file, "-shm"), ec);
    fs::rename(work, file);
    sync_folder(file.parent_path());
    return std::optional<std::string>("encrypted the database " + file.string() + " in place (AES-256, " +
                                      std::to_string(plain_counts.size()) + " tables checked)");
  } catch (const std::exception& e) {
    return make_error("db", std::string("encrypting ") + file.string() + ": " + e.what());
  }
}

Result<void> remove_checked_plain_copy(const fs::path& file, const std::string& hex_key) noexcept {
  try {
    const fs::path copy = plain_copy_of(file);
    std::error_code ec;
    if (!fs::exists(copy, ec)) return {};
    std::map<std::string, std::int64_t> plain_counts, encrypted_counts;
    {
      Handle plain;
      if (auto ok = open_handle(plain, copy, false, nullptr); !ok) return ok.error();
      auto counts = table_counts(plain.get());
      if (!counts) return counts.error();
      plain_counts = std::move(*counts);
    }
    {
      Handle encrypted;
      if (auto ok = open_handle(encrypted, file, true, &hex_key); !ok) return ok.error();
      auto counts = table_counts(encrypted.get());
      if (!counts) return counts.error();
      encrypted_counts = std::move(*counts);
    }
    if (auto problem = first_difference(plain_counts, encrypted_counts); !problem.empty())
      return make_error("db", "the encrypted database " + file.string() + " does not match its plain copy " +
                                  copy.string() + " (" + problem + "); both are kept");
    remove_with_journals(copy);
    sync_folder(file.parent_path());
    return {};
  } catch (const std::exception& e) {
    return make_error("db", std::string("checking the encrypted ") + file.string() + ": " + e.what());
  }
}

}  // namespace tovrel::db

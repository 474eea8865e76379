/*
 * Finds the raw key of the encrypted embedded database, or makes one. find_database_key tries, in
 * order, a key given directly, then the key file, then the session keyring's entry for the
 * database's path unless the caller named a file. With create it draws 32 random bytes and stores
 * their hex in the keyring, falling back to the key file. The file steps run under an exclusive
 * lock on the file's folder, and the file is created exclusively, so two services starting
 * together end up with one key. Every key read from any place passes parse_database_key.
 */
#include "db/database_key.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libsecret/secret.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace tovrel::db {

namespace {

constexpr std::size_t kKeyBytes = 32;

// Static so the pointer stays valid for every libsecret call; its one string attribute, database,
// holds the path from keyring_attribute, and the entry with a null name ends the list.
const SecretSchema* key_schema() {
  static const SecretSchema schema = {
      "com.tovrel.finance.DatabaseKey",
      SECRET_SCHEMA_NONE,
      {{"database", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// Without a session bus GLib would try to start one through X11 and leave it running; a server
// or a test has no keyring to ask, so the key file serves them.
bool session_bus_present() {
  // Either a bus address in the environment or a bus socket under the runtime folder counts as a
  // session bus.
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
  }
  return false;
}

std::string keyring_attribute(const std::filesystem::path& database) {
  std::error_code ec;
  // The canonical form lets the same database reached through different paths find one keyring
  // entry; when that fails, the plain absolute path is used.
  auto absolute = std::filesystem::weakly_canonical(database, ec);
  return (ec ? std::filesystem::absolute(database) : absolute).string();
}

std::optional<std::string> keyring_lookup(const std::filesystem::path& database) {
  if (!session_bus_present()) return std::nullopt;
  GError* error = nullptr;
  const std::string attribute = keyring_attribute(database);
  gchar* found = secret_password_lookup_sync(key_schema(), nullptr, &error, "database", attribute.c_str(), nullptr);
  // A keyring error is dropped and reads as no entry, so the search goes on to creating a key or
  // refusing.
  if (error) g_error_free(error);
  if (!found) return std::nullopt;
  std::string text(found);
  // The text is copied before libsecret's buffer is released with its own free function.
  secret_password_free(found);
  return text;
}

bool keyring_store(const std::filesystem::path& database, const std::string& hex) {
  if (!session_bus_present()) return false;
  GError* error = nullptr;
  const std::string attribute = keyring_attribute(database);
  const std::string label = "Tovrel Finance database key (" + attribute + ")";
  const gboolean stored = secret_password_store_sync(key_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), hex.c_str(),
                                                     nullptr, &error, "database", attribute.c_str(), nullptr);
  if (error) g_error_free(error);
  return stored;
}

Result<std::string> random_key() {
  unsigned char bytes[kKeyBytes];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return make_error("db", "no random bytes for a database key");
  // Two lower-case digits per byte, high half first: byte 0xa7 becomes "a7", so 32 bytes give 64
  // digits.
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : bytes) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  // Wipes the raw bytes from the stack once they exist as hex.
  OPENSSL_cleanse(bytes, sizeof bytes);
  return hex;
}

Result<std::optional<std::string>> read_key_file(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) {
    // A missing file means no key, not an error, so the caller moves on to the keyring.
    if (errno == ENOENT) return std::optional<std::string>();
    return make_error("io", "cannot read the database key " + file.string() + ": " + std::strerror(errno));
  }
  // Any group or other permission bit refuses the file: mode 0640 fails here, while 0600 passes.
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    return make_error("io", "the database key " + file.string() + " is readable by others; run chmod 600 on it");
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) return make_error("io", "cannot read the database key " + file.string());
  auto hex = parse_database_key(text.str());
  if (!hex) return make_error("invalid", "the database key in " + file.string() + ": " + hex.error().message);
  return std::optional<std::string>(*hex);
}

Result<void> write_key_file(const std::filesystem::path& file, const std::string& hex) {
  // O_EXCL: of two services starting on one folder only one writes a key; the other must use it.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    // The retry code tells find_database_key to read the other writer's file instead of failing.
    if (errno == EEXIST) return make_error("retry", "the key file appeared meanwhile");
    return make_error("io", "cannot create the database key " + file.string() + ": " + std::strerror(errno));
  }
  const std::string line = hex + "\n";
  bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  // fsync runs even when the write fell short, and on either failure the file is removed so a
  // later start never finds a truncated key.
  ok = ::fsync(fd) == 0 && ok;
  ::close(fd);
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return make_error("io", "cannot write the database key " + file.string());
  }
  return {};
}

}  // namespace

Result<std::string> parse_database_key(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  if (text.size() != kKeyBytes * 2) return make_error("invalid", "a database key is 64 hex digits");
  std::string hex;
  for (char c : text) {
    // Upper-case digits are folded, so "AB" and "ab" give the same lower-case key.
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return make_error("invalid", "a database key is 64 hex digits");
    hex += c;
  }
  return hex;
}

namespace {

// Two services starting on one folder must settle on one key: the second waits here and then
// finds the first one's key instead of storing its own over it.
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& folder)
      : fd_(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    // The exclusive flock waits until any other holder closes its descriptor; if the folder cannot
    // be opened, no lock is taken and the search goes on.
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FolderLock() {
    // Closing the descriptor releases the lock.
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

}  // namespace

Result<DatabaseKey> find_database_key(const std::filesystem::path& database, const KeyPlaces& places,
                                      bool create) noexcept {
  try {
    // A given key skips the lock, the file and the keyring, and a malformed one is refused rather
    // than passed over.
    if (places.given) {
      auto hex = parse_database_key(*places.given);
      if (!hex) return make_error("invalid", "TOVREL_DB_KEY: " + hex.error().message);
      return DatabaseKey{*hex, "TOVREL_DB_KEY"};
    }
    // Held until the function returns, across both the lookup and the writing of a new key.
    FolderLock lock(places.file.parent_path());
    const std::string file_source = "the key file " + places.file.string();
    auto from_file = read_key_file(places.file);
    if (!from_file) return from_file.error();
    if (*from_file) return DatabaseKey{**from_file, file_source};
    // A file named by the caller is the only place looked in or written to.
    if (!places.file_given) {
      if (auto stored = keyring_lookup(database)) {
        auto hex = parse_database_key(*stored);
        if (!hex) return make_error("invalid", "the database key in the keyring: " + hex.error().message);
        return DatabaseKey{*hex, "the keyring"};
      }
    }
    if (!create)
      return make_error("db_key", "the database " + database.string() + " is encrypted and its key is " +
                                      (places.file_given ? "not there: " + file_source + " does not exist"
                                                         : "neither in " + file_source + " nor in the keyring") +
                                      "; give it with TOVREL_DB_KEY or --db-key-file");

    auto hex = random_key();
    if (!hex) return hex.error();
    // The keyring is tried first; a keyring that refuses the store falls through to the file.
    if (!places.file_given && keyring_store(database, *hex)) return DatabaseKey{*hex, "the keyring"};
    auto written = write_key_file(places.file, *hex);
    // Another service created the file between the read above and this open, so its key is read
    // and used, and the new one is dropped.
    if (!written && written.error().code == "retry") {
      auto raced = read_key_file(places.file);
      if (raced && *raced) return DatabaseKey{**raced, file_source};
      return make_error("io", "cannot read the database key " + places.file.string());
    }
    if (!written) return written.error();
    return DatabaseKey{*hex, file_source};
  } catch (const std::exception& e) {
    return make_error("db", e.what());
  }
}

}  // namespace tovrel::db

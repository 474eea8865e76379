/*
 * Checks how the books' SQLite file is kept encrypted: which strings count as a database key, how
 * the key file is made, kept at mode 0600 and found again, and how open_encrypted_sqlite turns a
 * plain file into an encrypted one, recovers when encryption stopped midway, and refuses another
 * key. Each test works in its own Folder, fills the books with write_books and checks them with
 * expect_books, so an encrypted file must still answer both a plain count and a full-text search.
 * What reaches the disk is judged by reading the raw bytes of the file and its journals.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "db/database_key.h"
#include "db/sqlite_cipher.h"
#include "db/sqlite_db.h"

namespace tovrel::db {
namespace {

namespace fs = std::filesystem;

// Sixty-four hex digits, so a well-formed key by the rules the first test checks.
const std::string kKey(64, 'a');
// Searched for as raw bytes, so it shows whether any row text reached the disk in clear.
const std::string kSummary = "收到货款 ACME-7731";  // a voucher summary that must never be readable on disk

// A fresh directory under /tmp, removed with everything in it when the object goes out of scope.
class Folder {
 public:
  Folder() {
    // mkdtemp rewrites the trailing XXXXXX in place, which is why the pattern is a writable array
    // and not a string literal.
    char pattern[] = "/tmp/tovrel-cipher-test-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  ~Folder() { fs::remove_all(dir_); }
  fs::path operator/(const char* name) const { return dir_ / name; }
  const fs::path& path() const { return dir_; }

 private:
  fs::path dir_;
};

// A missing file gives an empty string, because the failed stream inserts nothing, so absent
// journals simply do not match.
std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Everything the store keeps for the file: the file itself and its journals.
bool stored_anywhere(const fs::path& file, const std::string& needle) {
  // The main file, its write-ahead log and its rollback journal: a summary in any one of them
  // counts as stored.
  for (const char* suffix : {"", "-wal", "-journal"})
    if (bytes_of(file.string() + suffix).find(needle) != std::string::npos) return true;
  return false;
}

void write_books(Db& db) {
  // The trigram tokenizer lets MATCH find any three-or-more-character substring, which
  // expect_books relies on to find part of a word.
  ASSERT_TRUE(db.execute_script("CREATE TABLE entries (id INTEGER PRIMARY KEY, summary TEXT NOT NULL);"
                                "CREATE VIRTUAL TABLE entries_search USING fts5(summary, tokenize = 'trigram');"));
  // All 400 inserts commit together; the first failing statement's error ends the body and is
  // handed back.
  auto written = db.transaction([](Sql& tx) -> Result<void> {
    for (int i = 0; i < 200; ++i) {
      // Loop index 137 is the only row holding kSummary; it gets id 138 because ids in the empty
      // table start at 1.
      const std::string summary = i == 137 ? kSummary : "line " + std::to_string(i);
      if (auto ok = tx.execute("INSERT INTO entries (summary) VALUES (?)", summary); !ok) return ok.error();
      // The index rowid is set to i + 1 so that it equals the entries id of the same summary.
      if (auto ok = tx.execute("INSERT INTO entries_search (rowid, summary) VALUES (?, ?)", i + 1, summary); !ok)
        return ok.error();
    }
    return {};
  });
  ASSERT_TRUE(written) << written.error().message;
}

// Both the plain table and its full-text index answer after the file changed form.
void expect_books(Db& db) {
  auto count = db.query("SELECT count(*) FROM entries");
  ASSERT_TRUE(count) << count.error().message;
  EXPECT_EQ((*count)[0].integer(0), 200);
  // The phrase is quoted so its hyphen is read as text, and as a seven-character substring it
  // matches only kSummary.
  auto found = db.query("SELECT rowid FROM entries_search WHERE entries_search MATCH ?", std::string("\"ACME-77\""));
  ASSERT_TRUE(found) << found.error().message;
  ASSERT_EQ(found->size(), 1u);
  // 138 is loop index 137 plus one, the row written with kSummary.
  EXPECT_EQ((*found)[0].integer(0), 138);
}

// Upper-case digits and one trailing newline are accepted; one digit too few or too many, a
// non-hex character or a passphrase is not.
TEST(DatabaseKey, OnlySixtyFourHexDigitsAreAKey) {
  for (auto [text, ok] : std::vector<std::pair<std::string, bool>>{{std::string(64, 'F'), true},
                                                                    {std::string(64, '0') + "\n", true},
                                                                    {std::string(63, '0'), false},
                                                                    {std::string(65, '0'), false},
                                                                    {std::string(63, '0') + "g", false},
                                                                    {"correct horse battery staple", false}})
    EXPECT_EQ(static_cast<bool>(parse_database_key(text)), ok) << text;
}

TEST(DatabaseKey, KeyFileIsMadeOnceKeptPrivateAndNeverGuessed) {
  Folder folder;
  const KeyPlaces places{.given = std::nullopt, .file = folder / "database-key", .file_given = true};
  // The last argument lets a missing key file be created; with false, as in every later call here,
  // a missing file is an error.
  auto made = find_database_key(folder / "books.db", places, true);
  ASSERT_TRUE(made) << made.error().message;
  struct stat info {};
  ASSERT_EQ(::stat(places.file.c_str(), &info), 0);
  // Only the owner may read or write the new key file.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  auto again = find_database_key(folder / "books.db", places, false);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->hex, made->hex);
  // The key's source names the file it was read from.
  EXPECT_NE(again->source.find("database-key"), std::string::npos);

  ::chmod(places.file.c_str(), 0644);
  // Widening the mode to group and world read makes the same file unusable as a key.
  EXPECT_FALSE(find_database_key(folder / "books.db", places, false)) << "a key others can read is refused";

  fs::remove(places.file);
  auto missing = find_database_key(folder / "books.db", places, false);
  // With the file gone and creation not allowed, no new key is made and the error code is db_key.
  ASSERT_FALSE(missing) << "an encrypted database never gets a fresh key";
  EXPECT_EQ(missing.error().code, "db_key");

  auto given = find_database_key(folder / "books.db", KeyPlaces{.given = std::string(64, 'B'), .file = {}, .file_given = false}, false);
  ASSERT_TRUE(given);
  // A key given directly is used as given but lower-cased, and no key file is written for it.
  EXPECT_EQ(given->hex, std::string(64, 'b'));
  EXPECT_FALSE(fs::exists(places.file));
}

// A service killed before its last checkpoint leaves recent commits in the journal only; they
// must come along into the encrypted file.
TEST(EncryptedSqlite, PlainFileWithUncheckpointedJournalIsEncryptedWithAllItsRows) {
  Folder folder;
  const fs::path file = folder / "books.db";
  {
    Folder live;
    auto plain = open_sqlite(live / "books.db", 1);
    ASSERT_TRUE(plain);
    write_books(**plain);
    // A non-empty WAL shows the commits are still in the journal and not yet checkpointed into the
    // main file.
    ASSERT_GT(fs::file_size(live.path() / "books.db-wal"), 0u);
    // Copied while open: the state a killed process leaves behind.
    fs::copy_file(live / "books.db", file);
    fs::copy_file(live / "books.db-wal", folder / "books.db-wal");
  }
  ASSERT_EQ(sqlite_file_kind(file), SqliteFileKind::plain);
  ASSERT_TRUE(stored_anywhere(file, kSummary)) << "the fixture must show the summary in clear text";
  // Together with the line above, this proves the summary exists only in the copied WAL.
  ASSERT_EQ(bytes_of(file).find(kSummary), std::string::npos) << "the fixture keeps its rows in the journal alone";

  std::string told;
  // The callback receives notes on what the opening did; only the last note is kept for the check
  // below.
  auto encrypted = open_encrypted_sqlite(file, kKey, 2, [&](std::string_view note) { told = note; });
  ASSERT_TRUE(encrypted) << encrypted.error().message;
  expect_books(**encrypted);
  EXPECT_NE(told.find("encrypted the database"), std::string::npos) << told;
  EXPECT_EQ(sqlite_file_kind(file), SqliteFileKind::encrypted);
  EXPECT_FALSE(stored_anywhere(file, kSummary));
  // plain_copy_of names the place the plain original is moved to while it is encrypted.
  EXPECT_FALSE(fs::exists(plain_copy_of(file))) << "the plain copy goes once the encrypted file is checked";
  EXPECT_FALSE(fs::exists(folder / "books.db.encrypting"));
}

TEST(EncryptedSqlite, EncryptionStoppedBeforeItsSwapKeepsThePlainBooks) {
  Folder folder;
  const fs::path file = folder / "books.db";
  {
    auto plain = open_sqlite(file, 1);
    ASSERT_TRUE(plain);
    write_books(**plain);
  }
  // Stopped after moving the plain file aside, with a half-written encrypted copy.
  fs::rename(file, plain_copy_of(file));
  // A few bytes that are not a valid database, standing for an encrypted copy cut short.
  std::ofstream(folder / "books.db.encrypting") << "half a page";

  // Opening must ignore the partial copy and rebuild the encrypted file from the plain copy moved
  // aside.
  auto reopened = open_encrypted_sqlite(file, kKey, 1);
  ASSERT_TRUE(reopened) << reopened.error().message;
  expect_books(**reopened);
  EXPECT_EQ(sqlite_file_kind(file), SqliteFileKind::encrypted);
  EXPECT_FALSE(fs::exists(plain_copy_of(file)));
  EXPECT_FALSE(fs::exists(folder / "books.db.encrypting"));
}

TEST(EncryptedSqlite, AnotherKeyIsRefusedAndChangesNoByte) {
  Folder folder;
  const fs::path file = folder / "books.db";
  {
    auto db = open_encrypted_sqlite(file, kKey, 1);
    ASSERT_TRUE(db) << db.error().message;
    write_books(**db);
  }
  // Snapshot of every byte, to show the refused open below writes nothing.
  const std::string before = bytes_of(file);
  auto wrong = open_encrypted_sqlite(file, std::string(64, 'b'), 2);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().code, "db_key");
  EXPECT_NE(wrong.error().message.find("another key"), std::string::npos) << wrong.error().message;
  EXPECT_EQ(bytes_of(file), before);
  // Opening the encrypted file with the plain opener also fails.
  EXPECT_FALSE(open_sqlite(file, 1)) << "no key at all reads nothing either";

  // The right key still reads all the books after the refused attempt.
  auto right = open_encrypted_sqlite(file, kKey, 1);
  ASSERT_TRUE(right) << right.error().message;
  expect_books(**right);
}

}  // namespace
}  // namespace tovrel::db

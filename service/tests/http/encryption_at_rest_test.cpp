// The embedded database at rest, through the real service: what it writes is unreadable without
// its key, a plain database from an earlier version is encrypted at start and reads the same, and
// another key is refused with a message instead of opening (or damaging) anything.
#include <sys/stat.h>

#include <sqlite3.h>

#include <fstream>
#include <sstream>

#include "db/sqlite_cipher.h"
#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// This text is written into the voucher and then searched for in the raw file bytes. Its ACME-7731
// part is what the voucher list filter looks up later.
const std::string kSummary = "加密核对 ACME-7731 货款";

// Reads a whole file as bytes. A file that cannot be opened gives an empty string, so stored_bytes
// may name journal files that are not there.
std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class EncryptionAtRest : public ::testing::Test {
 protected:
  // Crypto setup is asserted first, so a failure stops the test before any service starts. Each
  // test gets its own fresh directory under /tmp, and data_ is only a path that is not created
  // here.
  void SetUp() override {
    ASSERT_TRUE(auth::init_crypto());
    char pattern[] = "/tmp/tovrel-at-rest-XXXXXX";
    root_ = mkdtemp(pattern);
    data_ = root_ / "data";
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path database() const { return data_ / "tovrel-finance.db"; }

  // Starts a service on the SQLite store in data_, with extra_args passed to the program. A failed
  // start gives null, with the reason left in why.
  std::unique_ptr<ServiceProcess> start(std::vector<std::string> extra_args, std::string& why) {
    ServiceOptions options;
    options.data_dir = data_;
    options.sqlite = true;
    options.quiet = true;
    options.extra_args = std::move(extra_args);
    return ServiceProcess::start(options, why);
  }

  // Signs in as the demo company's admin and returns the token and org id. If sign-in fails, a
  // test failure is recorded and both fields fall back to empty strings.
  Auth sign_in(ServiceProcess& s) {
    Reply r = ApiClient(s.base_url()).sign_in(std::string(demo::kDemoCompany), "admin", kDemoPassword);
    EXPECT_EQ(r.status, 200) << r.body;
    return {r.json.value("access_token", ""), r.json.value("org_id", "")};
  }

  // A voucher with the known summary; answers the name of the subject it debits.
  std::string write_voucher(ServiceProcess& s) {
    ApiClient c(s.base_url());
    const Auth admin = sign_in(s);
    // The 2034 periods are initialised before posting a voucher dated in that year. The subjects
    // are then indexed by code so the entries can refer to 1001 and 6001.
    EXPECT_EQ(c.get("finance/accounting/periods/initByYear?year=2034", admin).status, 200);
    std::map<std::string, json> subject;
    for (const auto& row : c.get("finance/accounting/subjects/list", admin).json) subject[row["subjectCode"]] = row;
    // This is a balanced two-line voucher: 880.00 is debited to 1001 and credited to 6001, and
    // both lines carry kSummary.
    json voucher = {{"voucherId", nullptr}, {"voucherType", "记"}, {"voucherNo", "1"}, {"voucherDate", "2034-01-05"},
                    {"voucherStatus", 1},
                    {"entries", json::array({{{"summary", kSummary}, {"subjectId", subject.at("1001")["subjectId"]},
                                              {"debitAmount", "880.00"}},
                                             {{"summary", kSummary}, {"subjectId", subject.at("6001")["subjectId"]},
                                              {"creditAmount", "880.00"}}})}};
    Reply made = c.post("finance/accounting/vouchers", voucher, admin);
    EXPECT_TRUE(made.status == 200 || made.status == 201) << made.body;
    // The debited subject's name is returned so the tests can look for it in the raw bytes as
    // well.
    return subject.at("1001")["subjectName"];
  }

  // Counts the vouchers whose summary matches the code part of kSummary. A result of -1 means the
  // reply carried no total.
  int vouchers_with_summary(ServiceProcess& s) {
    Reply list = ApiClient(s.base_url())
                     .get("finance/accounting/vouchers/list?pageNum=1&pageSize=10&summary=" + url_encode("ACME-7731"),
                          sign_in(s));
    EXPECT_EQ(list.status, 200) << list.body;
    return list.json.value("total", -1);
  }

  // Every file the store keeps for the database: the file and its journals.
  std::string stored_bytes() const {
    std::string all;
    // Concatenates the main file with its WAL and rollback journal. Any of these may be absent,
    // and an absent file adds nothing.
    for (const char* suffix : {"", "-wal", "-journal"}) all += bytes_of(database().string() + suffix);
    return all;
  }

  fs::path root_, data_;
};

// What an earlier version left: the same books in a plain file, and no key anywhere.
void decrypt_to_plain(const fs::path& encrypted, const std::string& key_hex, const fs::path& plain) {
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(encrypted.c_str(), &h), SQLITE_OK);
  // The key file holds 64 hex characters, which raw_key_text converts before they are handed to
  // sqlite3_key, ahead of any read.
  const std::string key = db::raw_key_text(key_hex);
  ASSERT_EQ(sqlite3_key(h, key.data(), static_cast<int>(key.size())), SQLITE_OK);
  // sqlcipher_export copies the whole keyed main database into the attached file. The caller then
  // checks that the summary shows in that file's bytes.
  const std::string script = "ATTACH DATABASE '" + plain.string() +
                             "' AS plain KEY ''; SELECT sqlcipher_export('plain'); DETACH DATABASE plain;";
  EXPECT_EQ(sqlite3_exec(h, script.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
  sqlite3_close(h);
}

TEST_F(EncryptionAtRest, BooksNeverReachTheDiskReadableAndAPlainDatabaseIsEncryptedAtStart) {
  std::string why, account;
  {
    // The first service runs in its own scope, so it has stopped before the bytes at rest are
    // read.
    auto service = start({}, why);
    ASSERT_NE(service, nullptr) << why;
    account = write_voucher(*service);
    ASSERT_FALSE(account.empty());
    // While it runs, the newest pages are in the journal: that must be unreadable too.
    const std::string running = stored_bytes();
    EXPECT_EQ(running.find(kSummary), std::string::npos);
    EXPECT_EQ(running.find(account), std::string::npos) << account;
  }
  std::string key;
  // The service leaves its key as a single line in the data directory, and that line must be 64
  // characters long.
  std::getline(std::ifstream(data_ / "database-key"), key);
  ASSERT_EQ(key.size(), 64u);
  const std::string at_rest = stored_bytes();
  EXPECT_EQ(at_rest.find(kSummary), std::string::npos);
  EXPECT_EQ(at_rest.find(account), std::string::npos) << account;

  // Rebuilds what an earlier version would have left behind: the same books unencrypted under the
  // database's file name, and no key file.
  const fs::path plain = root_ / "plain.db";
  decrypt_to_plain(database(), key, plain);
  ASSERT_NE(bytes_of(plain).find(kSummary), std::string::npos) << "the plain fixture must show the summary";
  fs::rename(plain, database());
  fs::remove(data_ / "database-key");

  auto service = start({}, why);
  ASSERT_NE(service, nullptr) << why;
  // On this start the service must find the plain database, encrypt it and say so in its log.
  // Afterwards the voucher is still listed, the summary is gone from the bytes, no plain copy
  // remains, and the new key file is readable and writable by its owner only.
  EXPECT_NE(service->log_text().find("encrypted the database"), std::string::npos) << service->log_text();
  EXPECT_EQ(vouchers_with_summary(*service), 1);
  EXPECT_EQ(stored_bytes().find(kSummary), std::string::npos);
  EXPECT_FALSE(fs::exists(db::plain_copy_of(database())));
  struct stat info {};
  ASSERT_EQ(::stat((data_ / "database-key").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(EncryptionAtRest, AnotherKeyIsAClearRefusalThatLeavesTheBooksIntact) {
  std::string why;
  {
    auto service = start({}, why);
    ASSERT_NE(service, nullptr) << why;
    write_voucher(*service);
  }
  // This snapshot is taken after a clean stop and compared at the end, to show that neither
  // refused start changed any stored byte.
  const std::string before = stored_bytes();
  const fs::path other_key = root_ / "other-key";
  // Writes a key file of the right length holding a key other than the database's own, limited to
  // owner read and write.
  std::ofstream(other_key) << std::string(64, '7') << "\n";
  fs::permissions(other_key, fs::perms::owner_read | fs::perms::owner_write);

  // Each refused start must give its own reason: one for a different key, one for a key file path
  // that does not exist.
  for (const auto& [args, said] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--db-key-file", other_key.string()}, "encrypted with another key"},
           {{"--db-key-file", (root_ / "no-such-key").string()}, "is encrypted and its key is not there"}}) {
    EXPECT_EQ(start(args, why), nullptr) << "started with " << args[1];
    EXPECT_NE(why.find(said), std::string::npos) << why;
  }
  EXPECT_EQ(stored_bytes(), before);
  // A missing key file is never created for a database that is already encrypted.
  EXPECT_FALSE(fs::exists(root_ / "no-such-key")) << "an encrypted database never gets a new key";

  // Without extra arguments the service uses the key in its data directory again and still finds
  // the voucher.
  auto service = start({}, why);
  ASSERT_NE(service, nullptr) << why;
  EXPECT_EQ(vouchers_with_summary(*service), 1);
}

}  // namespace
}  // namespace tovrel::testing

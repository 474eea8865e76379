// The PostgreSQL store keeps the writes it has prepared for each connection. Whatever ends a
// session or empties that cache, the next write must find its statement, not a name the server has
// forgotten. Runs in the PostgreSQL pass of the tests (TOVREL_TEST_DATABASE_URL).
#include <gtest/gtest.h>

#include "db/postgres_db.h"
#include "errors.h"
#include "tests/support/service_process.h"

namespace tovrel::testing {
namespace {

class PostgresStore : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_database_server()) GTEST_SKIP() << "needs TOVREL_TEST_DATABASE_URL (the PostgreSQL pass of scripts/test)";
    char pattern[] = "/tmp/tovrel-pg-store-XXXXXX";
    dir_ = mkdtemp(pattern);
    std::string why;
    auto url = test_database_for(dir_, why);
    ASSERT_TRUE(url) << why;
    auto opened = db::open_postgres(*url, 1);  // one connection: every call meets the same cache
    ASSERT_TRUE(opened) << opened.error().message;
    store_ = std::move(*opened);
    auto other = db::open_postgres(*url, 1);
    ASSERT_TRUE(other) << other.error().message;
    other_ = std::move(*other);
    ASSERT_TRUE(store_->execute_script("CREATE TABLE things (n BIGINT NOT NULL)"));
  }
  void TearDown() override {
    store_.reset();
    other_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  std::int64_t count() { return (*store_->query_one("SELECT COUNT(*) FROM things"))->integer(0); }

  std::filesystem::path dir_;
  std::unique_ptr<db::Db> store_, other_;
};

TEST_F(PostgresStore, AWritePreparedBeforeTheSessionEndedWorksInTheNextOne) {
  ASSERT_TRUE(store_->execute("INSERT INTO things (n) VALUES (?)", 1));
  const auto pid = (*store_->query_one("SELECT pg_backend_pid()"))->integer(0);
  ASSERT_TRUE(other_->query("SELECT pg_terminate_backend(?::int)", pid));
  // The call that meets the ended session fails; the store reconnects for the next.
  EXPECT_FALSE(store_->execute("INSERT INTO things (n) VALUES (?)", 2));
  auto again = store_->execute("INSERT INTO things (n) VALUES (?)", 3);
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(count(), 2);
}

TEST_F(PostgresStore, WritesStillRunAfterTheCacheOverflowsAndAfterARollback) {
  // A statement first prepared inside a transaction that is rolled back is still there after it.
  auto rolled_back = store_->transaction([](db::Sql& sql) -> Result<void> {
    if (auto ok = sql.execute("INSERT INTO things (n) VALUES (?)", 1); !ok) return ok.error();
    return make_error("conflict", "undone on purpose");
  });
  ASSERT_FALSE(rolled_back);
  EXPECT_EQ(count(), 0);
  ASSERT_TRUE(store_->execute("INSERT INTO things (n) VALUES (?)", 2));
  // More distinct statements than the cache keeps, then the first one again.
  for (int i = 0; i < 600; ++i) {
    auto ok = store_->execute("INSERT INTO things (n) VALUES (? + " + std::to_string(i) + ")", 10);
    ASSERT_TRUE(ok) << i << ": " << ok.error().message;
  }
  auto first = store_->execute("INSERT INTO things (n) VALUES (?)", 3);
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(count(), 602);
}

}  // namespace
}  // namespace tovrel::testing

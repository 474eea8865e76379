/*
 * A throwaway SQLite database for tests: a new directory with one file opened in it, and on
 * destruction the connection closed before the directory is removed; open() reports whether
 * opening succeeded.
 */
#pragma once
// A fresh SQLite file per test, removed afterwards.
#include <unistd.h>

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "db/migrate.h"
#include "db/sqlite_db.h"

namespace tovrel::testing {

class TempDb {
 public:
  TempDb() {
    char pattern[] = "/tmp/tovrel-db-test-XXXXXX";
    dir_ = mkdtemp(pattern);
    // On a failed open db_ stays empty, so callers must check open() before db().
    auto opened = db::open_sqlite(dir_ / "test.db", 2);
    if (opened) db_ = std::move(*opened);
  }
  ~TempDb() {
    // Closed first so the file is no longer in use when its directory is deleted.
    db_.reset();
    std::filesystem::remove_all(dir_);
  }
  db::Db& db() { return *db_; }
  bool open() const { return db_ != nullptr; }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<db::Db> db_;
};

}  // namespace tovrel::testing

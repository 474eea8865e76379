#include "db/sqlite_db.h"

#include "db/concurrency.h"
#include "db/connection_pool.h"
#include "db/sqlite_cipher.h"

#include <sqlite3.h>

#include <unordered_map>

namespace tovrel::db {

std::int64_t Row::integer(std::size_t i) const {
  const auto& v = values_.at(i);
  if (auto p = std::get_if<std::int64_t>(&v)) return *p;
  return 0;
}

std::string Row::text(std::size_t i) const {
  const auto& v = values_.at(i);
  if (auto p = std::get_if<std::string>(&v)) return *p;
  if (auto p = std::get_if<std::int64_t>(&v)) return std::to_string(*p);
  return {};
}

std::optional<std::int64_t> Row::optional_integer(std::size_t i) const {
  if (is_null(i)) return std::nullopt;
  return integer(i);
}

std::optional<std::string> Row::optional_text(std::size_t i) const {
  if (is_null(i)) return std::nullopt;
  return text(i);
}

const std::string& Row::blob(std::size_t i) const {
  static const std::string empty;
  const auto& v = values_.at(i);
  if (auto p = std::get_if<Blob>(&v)) return p->bytes;
  if (auto p = std::get_if<std::string>(&v)) return *p;
  return empty;
}

namespace {

Error sqlite_error(sqlite3* handle, int rc) {
  // Constraint failures are the caller's business (a duplicate name, a missing parent) and are told
  // in the caller's words; the rest are faults of the store, logged with SQLite's own text.
  const int primary = rc & 0xff;
  std::string text = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
  if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) return store_refusal("duplicate");
  if (primary == SQLITE_CONSTRAINT) return store_refusal("conflict");
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return store_refusal("busy");
  return make_error("db", text);
}

class Connection {
 public:
  explicit Connection(sqlite3* handle) : handle_(handle) {}
  ~Connection() {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close_v2(handle_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* handle() const { return handle_; }

  Result<Rows> run(std::string_view sql, const std::vector<Value>& params, std::int64_t* changes) {
    Rows rows;
    auto done = visit_rows(sql, params, changes, [&](Row&& row) -> Result<void> {
      rows.push_back(std::move(row));
      return {};
    });
    if (!done) return done.error();
    return rows;
  }

  // visit takes each row as a Row&& and returns Result<void>; a failure ends the walk.
  template <class Visit>
  Result<void> visit_rows(std::string_view sql, const std::vector<Value>& params, std::int64_t* changes, Visit&& visit) {
    auto prepared = prepare(sql);
    if (!prepared) return prepared.error();
    sqlite3_stmt* stmt = *prepared;
    struct Reset {
      sqlite3_stmt* s;
      ~Reset() { sqlite3_reset(s); sqlite3_clear_bindings(s); }
    } reset{stmt};

    if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(stmt))
      return make_error("db", "parameter count does not match the statement");
    for (std::size_t i = 0; i < params.size(); ++i) {
      const int at = static_cast<int>(i) + 1;
      int rc = std::visit(
          [&](const auto& v) -> int {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) return sqlite3_bind_null(stmt, at);
            else if constexpr (std::is_same_v<T, std::int64_t>) return sqlite3_bind_int64(stmt, at, v);
            else if constexpr (std::is_same_v<T, std::string>)
              return sqlite3_bind_text64(stmt, at, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            else return sqlite3_bind_blob64(stmt, at, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT);
          },
          params[i]);
      if (rc != SQLITE_OK) return sqlite_error(handle_, rc);
    }

    const int columns = sqlite3_column_count(stmt);
    for (;;) {
      int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) return sqlite_error(handle_, rc);
      std::vector<Value> values;
      values.reserve(columns);
      for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
          case SQLITE_NULL: values.emplace_back(std::monostate{}); break;
          case SQLITE_INTEGER: values.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(stmt, c))); break;
          case SQLITE_BLOB: {
            auto data = static_cast<const char*>(sqlite3_column_blob(stmt, c));
            values.emplace_back(Blob{std::string(data ? data : "", sqlite3_column_bytes(stmt, c))});
            break;
          }
          case SQLITE_FLOAT:
            // The schema never declares REAL columns; a float here means a wrong expression in the
            // query, and it is refused rather than rounded into money.
            return make_error("db", "query returned a floating-point value");
          default: {
            auto data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            values.emplace_back(std::string(data ? data : "", sqlite3_column_bytes(stmt, c)));
          }
        }
      }
      if (auto ok = visit(Row(std::move(values))); !ok) return ok;
    }
    if (changes) *changes = sqlite3_changes64(handle_);
    return {};
  }

  Result<void> exec(std::string_view script) {
    std::string text(script);
    char* message = nullptr;
    int rc = sqlite3_exec(handle_, text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
      std::string detail = message ? message : sqlite3_errstr(rc);
      sqlite3_free(message);
      // BEGIN IMMEDIATE that waited out the busy timeout behind other writers may be tried again.
      if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) return store_refusal("busy");
      return make_error((rc & 0xff) == SQLITE_CONSTRAINT ? "conflict" : "db", detail);
    }
    return {};
  }

 private:
  Result<sqlite3_stmt*> prepare(std::string_view sql) {
    std::string key(sql);
    if (auto it = statements_.find(key); it != statements_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(handle_, key.c_str(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                                &tail);
    if (rc != SQLITE_OK) return sqlite_error(handle_, rc);
    if (tail && std::string_view(tail).find_first_not_of(" \t\r\n;") != std::string_view::npos) {
      sqlite3_finalize(stmt);
      return make_error("db", "one statement per call; use a transaction for several");
    }
    statements_.emplace(std::move(key), stmt);
    return stmt;
  }

  sqlite3* handle_;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

class SqliteDb;

class ConnectionSql final : public Sql {
 public:
  explicit ConnectionSql(Connection& c) : c_(c) {}
  Result<Rows> query_values(std::string_view sql, std::vector<Value> params) override {
    return c_.run(sql, params, nullptr);
  }
  Result<void> each_row_values(std::string_view sql, std::vector<Value> params, const RowVisitor& visit) override {
    return c_.visit_rows(sql, params, nullptr, [&](Row&& row) { return visit(row); });
  }
  Result<std::int64_t> execute_values(std::string_view sql, std::vector<Value> params) override {
    std::int64_t changes = 0;
    auto rows = c_.run(sql, params, &changes);
    if (!rows) return rows.error();
    return changes;
  }
  Result<void> execute_script(std::string_view sql) override { return c_.exec(sql); }
  Dialect dialect() const override { return Dialect::sqlite; }

 private:
  Connection& c_;
};

class SqliteDb final : public Db {
 public:
  explicit SqliteDb(std::vector<std::unique_ptr<Connection>> connections) : pool_(std::move(connections)) {}

  Result<Rows> query_values(std::string_view sql, std::vector<Value> params) override {
    auto lease = pool_.lease();
    return lease->run(sql, params, nullptr);
  }
  // Holds one connection for the whole walk; keep the visitor quick (no calls back into the Db).
  Result<void> each_row_values(std::string_view sql, std::vector<Value> params, const RowVisitor& visit) override {
    auto lease = pool_.lease();
    return lease->visit_rows(sql, params, nullptr, [&](Row&& row) { return visit(row); });
  }
  Result<std::int64_t> execute_values(std::string_view sql, std::vector<Value> params) override {
    auto lease = pool_.lease();
    std::int64_t changes = 0;
    auto rows = lease->run(sql, params, &changes);
    if (!rows) return rows.error();
    return changes;
  }
  Result<void> execute_script(std::string_view sql) override {
    auto lease = pool_.lease();
    return lease->exec(sql);
  }
  Dialect dialect() const override { return Dialect::sqlite; }

  Result<void> transaction(const std::function<Result<void>(Sql&)>& work) override {
    auto lease = pool_.lease();
    ConnectionSql tx(*lease);
    // IMMEDIATE takes the write lock up front: a deferred transaction that reads and then writes
    // can fail at once with SQLITE_BUSY when another connection wrote in between.
    return run_transaction(*lease, tx, "BEGIN IMMEDIATE", work);
  }

 private:
  ConnectionPool<Connection> pool_;
};

Result<std::unique_ptr<Connection>> open_connection(const std::filesystem::path& file, const std::string* hex_key) {
  sqlite3* handle = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &handle,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    Error e = sqlite_error(handle, rc);
    sqlite3_close_v2(handle);
    return e;
  }
  auto connection = std::make_unique<Connection>(handle);
  sqlite3_busy_timeout(handle, 5000);
  sqlite3_extended_result_codes(handle, 1);
  if (hex_key) {
    const std::string key = raw_key_text(*hex_key);
    if (sqlite3_key(handle, key.data(), static_cast<int>(key.size())) != SQLITE_OK) return sqlite_error(handle, SQLITE_ERROR);
    // The first read decides: another key (or another kind of file) is told apart before any
    // pragma below could write to the file.
    if (auto read = connection->exec("SELECT count(*) FROM sqlite_schema"); !read) {
      if ((sqlite3_extended_errcode(handle) & 0xff) == SQLITE_NOTADB)
        return make_error("db_key", "the key does not open it: it was encrypted with another key, or it is not a "
                                    "database of this service. Nothing was changed");
      return read.error();
    }
  }
  // Each page read from the disk costs a decryption; a cache that holds the books' pages keeps them
  // decrypted once instead of once per request. The pool lends the most recently returned
  // connection first, so the caches of connections that sit idle stay small.
  if (auto ok = connection->exec("PRAGMA cache_size=-65536"); !ok) return ok.error();
  // synchronous=FULL syncs the WAL at every commit. With NORMAL a commit reaches the disk only at
  // the next checkpoint, so a power cut or a system crash could take back writes already answered
  // as done; a killed process alone loses nothing either way.
  for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA foreign_keys=ON", "PRAGMA synchronous=FULL"}) {
    if (auto ok = connection->exec(pragma); !ok) return ok.error();
  }
  return connection;
}

Result<std::unique_ptr<Db>> open_pool(const std::filesystem::path& file, const std::string* hex_key, int connections) {
  std::vector<std::unique_ptr<Connection>> pool;
  for (int i = 0; i < std::max(1, connections); ++i) {
    auto c = open_connection(file, hex_key);
    if (!c) return make_error(c.error().code, "cannot open database " + file.string() + ": " + c.error().message);
    pool.push_back(std::move(*c));
  }
  return std::unique_ptr<Db>(std::make_unique<SqliteDb>(std::move(pool)));
}

}  // namespace

Result<std::unique_ptr<Db>> open_sqlite(const std::filesystem::path& file, int connections) noexcept {
  try {
    return open_pool(file, nullptr, connections);
  } catch (const std::exception& e) {
    return make_error("db", e.what());
  }
}

Result<std::unique_ptr<Db>> open_encrypted_sqlite(const std::filesystem::path& file, const std::string& hex_key,
                                                  int connections, const std::function<void(std::string_view)>& note) noexcept {
  try {
    auto encrypted = encrypt_plain_database(file, hex_key);
    if (!encrypted) return encrypted.error();
    auto db = open_pool(file, &hex_key, connections);
    if (!db) return db.error();
    if (auto checked = remove_checked_plain_copy(file, hex_key); !checked) return checked.error();
    if (*encrypted && note) note(**encrypted);
    return db;
  } catch (const std::exception& e) {
    return make_error("db", e.what());
  }
}

}  // namespace tovrel::db

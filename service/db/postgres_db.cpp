#include "db/postgres_db.h"

#include "db/concurrency.h"
#include "db/connection_pool.h"

#include <libpq-fe.h>

#include <cctype>
#include <charconv>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace tovrel::db {

bool is_postgres_url(std::string_view text) {
  return text.starts_with("postgresql://") || text.starts_with("postgres://");
}

std::string numbered_placeholders(std::string_view sql) {
  std::string out;
  out.reserve(sql.size() + 16);
  int next = 0;
  char quote = 0;
  for (char c : sql) {
    if (quote) {
      if (c == quote) quote = 0;  // a doubled quote closes and reopens: same result
      out.push_back(c);
    } else if (c == '\'' || c == '"') {
      quote = c;
      out.push_back(c);
    } else if (c == '?') {
      out += '$' + std::to_string(++next);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string redacted_url(std::string_view url) {
  // scheme://user:password@host… → scheme://user:***@host…
  const auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::string(url);
  const auto at = url.find('@', scheme + 3);
  if (at == std::string_view::npos) return std::string(url);
  const auto colon = url.find(':', scheme + 3);
  if (colon == std::string_view::npos || colon > at) return std::string(url);
  return std::string(url.substr(0, colon + 1)) + "***" + std::string(url.substr(at));
}

namespace {

// Type oids of the values the schema holds (pg_type.dat).
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kNumeric = 1700, kFloat4 = 700,
              kFloat8 = 701;

Error pg_error(const PGresult* result, PGconn* conn) {
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  // The primary message only: the DETAIL line of a constraint failure quotes the row's values.
  const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  std::string text = primary ? primary : result ? PQresultErrorMessage(result) : PQerrorMessage(conn);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  const std::string_view code = state ? state : "";
  // Class 23: integrity constraints (a duplicate number, a missing parent) are the caller's business.
  // A unique key taken by a concurrent writer is told apart so the area can name what was taken.
  if (code == "23505") return store_refusal("duplicate");
  if (code.starts_with("23")) return store_refusal("conflict");
  // Serialization failures and deadlocks: the work may be tried again.
  if (code == "40001" || code == "40P01") return store_refusal("busy");
  return make_error("db", text);
}

Result<Value> read_value(const PGresult* r, int row, int column) {
  if (PQgetisnull(r, row, column)) return Value{};
  const char* text = PQgetvalue(r, row, column);
  const int length = PQgetlength(r, row, column);
  switch (PQftype(r, column)) {
    case kInt8:
    case kInt4:
    case kInt2:
    case kNumeric: {
      // SUM over BIGINT answers NUMERIC; money stays whole cents, and a fraction means a wrong query.
      std::int64_t v = 0;
      auto [end, ec] = std::from_chars(text, text + length, v);
      if (ec != std::errc() || end != text + length) return make_error("db", "query returned a non-integer number");
      return Value{v};
    }
    case kBool: return Value{std::int64_t{text[0] == 't' ? 1 : 0}};
    case kBytea: {
      std::size_t size = 0;
      unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
      if (!bytes) return make_error("db", "cannot read binary data");
      Blob b{std::string(reinterpret_cast<const char*>(bytes), size)};
      PQfreemem(bytes);
      return Value{std::move(b)};
    }
    case kFloat4:
    case kFloat8: return make_error("db", "query returned a floating-point value");
    default: return Value{std::string(text, static_cast<std::size_t>(length))};
  }
}

// A read: it begins with SELECT or WITH. (A WITH that also writes would only be planned anew on
// each call, which changes its speed, never its result.)
bool is_read(std::string_view sql) {
  const auto start = sql.find_first_not_of(" \t\r\n(");
  if (start == std::string_view::npos) return false;
  std::string word;
  for (char c : sql.substr(start, 6)) word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word.starts_with("SELECT") || word.starts_with("WITH");
}

class Connection {
 public:
  explicit Connection(PGconn* conn) : conn_(conn) {}
  ~Connection() { PQfinish(conn_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // visit takes each row (Row&&) and returns Result<void>; rows arrive one at a time.
  template <class Visit>
  Result<void> run(std::string_view sql, const std::vector<Value>& params, std::int64_t* changes, Visit&& visit) {
    if (auto ok = ensure_open(); !ok) return ok;
    const std::string text = numbered_placeholders(sql);
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    std::vector<int> lengths(params.size(), 0), formats(params.size(), 0);
    for (std::size_t i = 0; i < params.size(); ++i) {
      const auto& p = params[i];
      if (auto v = std::get_if<std::int64_t>(&p)) texts[i] = std::to_string(*v), values[i] = texts[i].c_str();
      else if (auto s = std::get_if<std::string>(&p)) values[i] = s->c_str(), lengths[i] = static_cast<int>(s->size());
      else if (auto b = std::get_if<Blob>(&p)) {
        values[i] = b->bytes.data();
        lengths[i] = static_cast<int>(b->bytes.size());
        formats[i] = 1;  // bytes as they are
      }
    }
    if (is_read(text)) {
      if (!PQsendQueryParams(conn_, text.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                             lengths.data(), formats.data(), 0))
        return pg_error(nullptr, conn_);
    } else {
      auto name = prepared(text, static_cast<int>(params.size()));
      if (!name) return name.error();
      if (!PQsendQueryPrepared(conn_, name->c_str(), static_cast<int>(params.size()), values.data(),
                               lengths.data(), formats.data(), 0))
        return pg_error(nullptr, conn_);
    }
    PQsetSingleRowMode(conn_);

    Result<void> outcome;
    bool failed = false;
    while (PGresult* r = PQgetResult(conn_)) {
      const auto status = PQresultStatus(r);
      if (!failed) {
        if (status == PGRES_SINGLE_TUPLE) {
          std::vector<Value> row;
          const int columns = PQnfields(r);
          row.reserve(columns);
          for (int c = 0; c < columns && !failed; ++c) {
            auto v = read_value(r, 0, c);
            if (!v) outcome = v.error(), failed = true;
            else row.push_back(std::move(*v));
          }
          if (!failed)
            if (auto ok = visit(Row(std::move(row))); !ok) outcome = ok, failed = true;
        } else if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
          if (changes) {
            const char* n = PQcmdTuples(r);
            *changes = n && *n ? std::atoll(n) : 0;
          }
        } else {
          outcome = pg_error(r, conn_);
          failed = true;
        }
      }
      PQclear(r);  // the remaining results are drained even after a failure
    }
    return outcome;
  }

  // What every session of the service needs, set again after a reconnect, which starts a new one.
  Result<void> configure() { return exec("SET client_encoding = 'UTF8'"); }

  Result<void> exec(std::string_view script) {
    if (auto ok = ensure_open(); !ok) return ok;
    const std::string text(script);
    PGresult* r = PQexec(conn_, text.c_str());
    const auto status = PQresultStatus(r);
    Result<void> outcome;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) outcome = pg_error(r, conn_);
    PQclear(r);
    return outcome;
  }

 private:
  // Writes are prepared once per connection and kept: planning each one anew took the server more
  // time than running it (the demo companies' first start: 5.3 s unprepared, 3.4 s). Reads are
  // planned for each call's own values: the plan PostgreSQL keeps for any value read the voucher
  // list's text and subject filters up to twice as slowly. The cache is bounded because some
  // statements compose their text from the values given.
  Result<std::string> prepared(const std::string& text, int parameters) {
    if (auto found = prepared_.find(text); found != prepared_.end()) return found->second;
    if (prepared_.size() >= kMaxPrepared) {
      if (auto ok = exec("DEALLOCATE ALL"); !ok) return ok.error();
      prepared_.clear();
    }
    std::string name = "s" + std::to_string(++statements_);
    PGresult* r = PQprepare(conn_, name.c_str(), text.c_str(), parameters, nullptr);
    Result<std::string> outcome = name;
    if (PQresultStatus(r) != PGRES_COMMAND_OK) outcome = pg_error(r, conn_);
    else prepared_.emplace(text, name);
    PQclear(r);
    return outcome;
  }

  // A server restart or a dropped connection is mended on the next use, not on every request.
  Result<void> ensure_open() {
    if (PQstatus(conn_) == CONNECTION_OK) return {};
    prepared_.clear();  // a new session holds none of them
    PQreset(conn_);
    if (PQstatus(conn_) == CONNECTION_OK) return configure();
    return make_error("db", "database connection lost: " + std::string(PQerrorMessage(conn_)));
  }

  static constexpr std::size_t kMaxPrepared = 512;
  PGconn* conn_;
  std::unordered_map<std::string, std::string> prepared_;  // statement text -> its name
  std::uint64_t statements_ = 0;
};

class ConnectionSql final : public Sql {
 public:
  explicit ConnectionSql(Connection& c) : c_(c) {}
  Result<Rows> query_values(std::string_view sql, std::vector<Value> params) override {
    Rows rows;
    auto done = c_.run(sql, params, nullptr, [&](Row&& row) -> Result<void> {
      rows.push_back(std::move(row));
      return {};
    });
    if (!done) return done.error();
    return rows;
  }
  Result<void> each_row_values(std::string_view sql, std::vector<Value> params, const RowVisitor& visit) override {
    return c_.run(sql, params, nullptr, [&](Row&& row) { return visit(row); });
  }
  Result<std::int64_t> execute_values(std::string_view sql, std::vector<Value> params) override {
    std::int64_t changes = 0;
    auto done = c_.run(sql, params, &changes, [](Row&&) -> Result<void> { return {}; });
    if (!done) return done.error();
    return changes;
  }
  Result<void> execute_script(std::string_view sql) override { return c_.exec(sql); }
  Dialect dialect() const override { return Dialect::postgres; }

 private:
  Connection& c_;
};

class PostgresDb final : public Db {
 public:
  explicit PostgresDb(std::vector<std::unique_ptr<Connection>> connections) : pool_(std::move(connections)) {}

  Result<Rows> query_values(std::string_view sql, std::vector<Value> params) override {
    auto lease = pool_.lease();
    return ConnectionSql(*lease).query_values(sql, std::move(params));
  }
  Result<void> each_row_values(std::string_view sql, std::vector<Value> params, const RowVisitor& visit) override {
    auto lease = pool_.lease();
    return ConnectionSql(*lease).each_row_values(sql, std::move(params), visit);
  }
  Result<std::int64_t> execute_values(std::string_view sql, std::vector<Value> params) override {
    auto lease = pool_.lease();
    return ConnectionSql(*lease).execute_values(sql, std::move(params));
  }
  Result<void> execute_script(std::string_view sql) override {
    auto lease = pool_.lease();
    return lease->exec(sql);
  }
  Dialect dialect() const override { return Dialect::postgres; }

  Result<void> transaction(const std::function<Result<void>(Sql&)>& work) override {
    auto lease = pool_.lease();
    ConnectionSql tx(*lease);
    return run_transaction(*lease, tx, "BEGIN", work);
  }

 private:
  ConnectionPool<Connection> pool_;
};

}  // namespace

Result<std::unique_ptr<Db>> open_postgres(const std::string& url, int connections) noexcept {
  try {
    std::vector<std::unique_ptr<Connection>> pool;
    for (int i = 0; i < std::max(1, connections); ++i) {
      PGconn* conn = PQconnectdb(url.c_str());
      auto c = std::make_unique<Connection>(conn);
      if (PQstatus(conn) != CONNECTION_OK) {
        std::string why = PQerrorMessage(conn);
        while (!why.empty() && why.back() == '\n') why.pop_back();
        return make_error("db", "cannot connect to " + redacted_url(url) + ": " + why);
      }
      // Quiet notices ("relation already exists, skipping") stay out of the service's log.
      PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
      if (auto ok = c->configure(); !ok) return ok.error();
      pool.push_back(std::move(c));
    }
    return std::unique_ptr<Db>(std::make_unique<PostgresDb>(std::move(pool)));
  } catch (const std::exception& e) {
    return make_error("db", e.what());
  }
}

}  // namespace tovrel::db

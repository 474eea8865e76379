#include "db/postgres_listener.h"

#include <libpq-fe.h>
#include <poll.h>

#include <chrono>

#include "db/postgres_db.h"
#include "log.h"

namespace tovrel::db {

namespace {

// A connection that listens, or nullptr with why filled in.
PGconn* connect_listening(const std::string& url, const std::string& channel, std::string& why) {
  PGconn* conn = PQconnectdb(url.c_str());
  if (PQstatus(conn) != CONNECTION_OK) {
    why = PQerrorMessage(conn);
    PQfinish(conn);
    return nullptr;
  }
  PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
  PGresult* r = PQexec(conn, ("LISTEN " + channel).c_str());
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  if (!ok) why = PQresultErrorMessage(r);
  PQclear(r);
  if (!ok) {
    PQfinish(conn);
    return nullptr;
  }
  return conn;
}

}  // namespace

Result<std::unique_ptr<PostgresListener>> PostgresListener::start(std::string url, std::string channel,
                                                                    Receive receive) {
  // The first connection is made here so that a wrong URL fails the start, not a thread later.
  std::string why;
  PGconn* probe = connect_listening(url, channel, why);
  if (!probe) return make_error("db", "cannot listen on " + redacted_url(url) + ": " + why);
  PQfinish(probe);
  return std::unique_ptr<PostgresListener>(new PostgresListener(std::move(url), std::move(channel), std::move(receive)));
}

PostgresListener::PostgresListener(std::string url, std::string channel, Receive receive)
    : url_(std::move(url)), channel_(std::move(channel)), receive_(std::move(receive)) {
  thread_ = std::thread([this] { run(); });
}

PostgresListener::~PostgresListener() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

void PostgresListener::run() {
  PGconn* conn = nullptr;
  bool reported = false;
  while (!stopping_) {
    if (!conn) {
      std::string why;
      conn = connect_listening(url_, channel_, why);
      if (!conn) {
        if (!reported) service::log_line("database events: cannot listen, trying again: " + why);
        reported = true;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        continue;
      }
      if (reported) service::log_line("database events: listening again");
      reported = false;
    }
    // Short waits so that stopping is noticed without a wake-up channel of its own.
    pollfd wait{.fd = PQsocket(conn), .events = POLLIN, .revents = 0};
    const int ready = ::poll(&wait, 1, 200);
    if (ready < 0) continue;
    if (ready > 0 && !PQconsumeInput(conn)) {
      PQfinish(conn);
      conn = nullptr;
      continue;
    }
    while (PGnotify* n = PQnotifies(conn)) {
      receive_(n->extra);
      PQfreemem(n);
    }
  }
  if (conn) PQfinish(conn);
}

}  // namespace tovrel::db

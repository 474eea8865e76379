#include "tests/support/service_process.h"

#include "db/database_key.h"
#include "db/sqlite_cipher.h"
#include "db/sqlite_db.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libpq-fe.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tovrel::testing {

namespace {

// Runs one statement on the server's maintenance database. A failure fills why; state gets its
// SQLSTATE when the server answered.
bool run_admin(const std::string& server, const std::string& statement, std::string& why, std::string* state = nullptr) {
  PGconn* conn = PQconnectdb(server.c_str());
  bool ok = PQstatus(conn) == CONNECTION_OK;
  if (ok) {
    PGresult* r = PQexec(conn, statement.c_str());
    ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok) {
      why = PQresultErrorMessage(r);
      if (const char* code = PQresultErrorField(r, PG_DIAG_SQLSTATE); code && state) *state = code;
    }
    PQclear(r);
  } else {
    why = "cannot reach the test database server: " + std::string(PQerrorMessage(conn));
  }
  PQfinish(conn);
  return ok;
}

// Named after the folder's whole path: two tests may both keep their data in a folder called "data".
std::string database_name(const std::filesystem::path& data_dir) {
  std::string name = "t_";
  for (char c : data_dir.filename().string().substr(0, 30))
    name += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(std::filesystem::absolute(data_dir).string()));
  return name + "_" + hash;
}

// The URL of the data folder's own database on server, created when it is not there yet (a test
// that restarts a service on the same folder finds its data again).
std::optional<std::string> database_for(const std::string& server, const std::filesystem::path& data_dir,
                                        std::string& why) {
  const std::string name = database_name(data_dir);
  std::string state;
  // 42P04: the database is there already.
  if (!run_admin(server, "CREATE DATABASE " + name, why, &state) && state != "42P04") return std::nullopt;
  const auto slash = server.rfind('/');
  return server.substr(0, slash + 1) + name;
}

}  // namespace

Result<std::unique_ptr<db::Db>> open_service_sqlite(const std::filesystem::path& data_dir, int connections) {
  if (db::sqlite_file_kind(data_dir / "tovrel-finance.db") == db::SqliteFileKind::plain)
    return db::open_sqlite(data_dir / "tovrel-finance.db", connections);  // a bench's --unencrypted-db
  auto key = db::find_database_key(data_dir / "tovrel-finance.db",
                                   db::KeyPlaces{.given = std::nullopt, .file = data_dir / "database-key", .file_given = true}, false);
  if (!key) return key.error();
  return db::open_encrypted_sqlite(data_dir / "tovrel-finance.db", key->hex, connections);
}

std::optional<std::string> test_database_server() {
  const char* url = std::getenv("TOVREL_TEST_DATABASE_URL");
  if (!url || !*url) return std::nullopt;
  return std::string(url);
}

std::optional<std::string> test_database_for(const std::filesystem::path& data_dir, std::string& why) {
  auto server = test_database_server();
  if (!server) {
    why = "TOVREL_TEST_DATABASE_URL is not set";
    return std::nullopt;
  }
  return database_for(*server, data_dir, why);
}

std::unique_ptr<ServiceProcess> ServiceProcess::start(const ServiceOptions& options, std::string& why) {
  std::unique_ptr<ServiceProcess> p(new ServiceProcess());
  if (options.data_dir.empty()) {
    char pattern[] = "/tmp/tovrel-service-test-XXXXXX";
    if (!mkdtemp(pattern)) {
      why = "mkdtemp failed";
      return nullptr;
    }
    p->data_dir_ = pattern;
  } else {
    p->data_dir_ = options.data_dir;
    p->owns_data_dir_ = false;
  }

  std::vector<std::string> args = {TOVREL_SERVICE_BINARY, "--listen", "127.0.0.1:0", "--data-dir",
                                   p->data_dir_.string()};
  if (auto server = test_database_server(); server && !options.sqlite) {
    auto url = database_for(*server, p->data_dir_, why);
    if (!url) return nullptr;
    p->database_url_ = *url;
    args.insert(args.end(), {"--database", *url});
  }
  if (options.quiet) args.emplace_back("--quiet");
  args.insert(args.end(), options.extra_args.begin(), options.extra_args.end());

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    why = "pipe failed";
    return nullptr;
  }
  // The log lives outside the data folder, so the service finds that folder as the test left it.
  char log_pattern[] = "/tmp/tovrel-service-log-XXXXXX";
  const int log_fd = mkstemp(log_pattern);
  if (log_fd < 0) {
    why = "mkstemp failed";
    return nullptr;
  }
  close(log_fd);
  p->log_path_ = log_pattern;
  const std::string log_path = p->log_path_.string();
  p->pid_ = fork();
  if (p->pid_ == 0) {
    // From the environment, as a user should pass it: a flag would show in process lists.
    setenv("TOVREL_DB_KEY_FILE", (p->data_dir_ / "database-key").c_str(), 1);
    if (options.demo_password) setenv("TOVREL_DEMO_PASSWORD", options.demo_password->c_str(), 1);
    else unsetenv("TOVREL_DEMO_PASSWORD");
    dup2(out[1], STDOUT_FILENO);
    int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (log >= 0) dup2(log, STDERR_FILENO);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::string text;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd fd{out[0], POLLIN, 0};
    if (poll(&fd, 1, 200) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, n);
    const auto at = text.find("listening on ");
    if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
      const auto end = text.find('\n', at);
      p->base_url_ = text.substr(at + 13, end - at - 13);
      p->stdout_text_ = text;
      close(out[0]);
      return p;
    }
  }
  close(out[0]);
  why = "service did not start; stdout: " + text + "; log: " + p->log_text();
  return nullptr;
}

std::string ServiceProcess::log_text() const {
  std::ifstream in(log_path_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void ServiceProcess::kill_now() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

ServiceProcess::~ServiceProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      usleep(50'000);
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  std::error_code ec;
  if (!log_path_.empty()) std::filesystem::remove(log_path_, ec);
  if (!database_url_.empty() && owns_data_dir_) {
    std::string ignored;
    run_admin(*test_database_server(), "DROP DATABASE IF EXISTS " + database_name(data_dir_) + " WITH (FORCE)", ignored);
  }
  if (owns_data_dir_ && !data_dir_.empty() && std::getenv("TOVREL_KEEP_TEST_DATA") == nullptr)
    std::filesystem::remove_all(data_dir_, ec);
}

}  // namespace tovrel::testing

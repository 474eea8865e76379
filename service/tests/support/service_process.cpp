#include "tests/support/service_process.h"

#include "db/database_key.h"
#include "db/sqlite_cipher.h"
#include "db/sqlite_db.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libpq-fe.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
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

std::string url_of(const std::string& server, const std::string& name) {
  return server.substr(0, server.rfind('/') + 1) + name;
}

// The URL of the data folder's own database on server, created when it is not there yet (a test
// that restarts a service on the same folder finds its data again); a new one is a copy of
// copied_from when that is given.
std::optional<std::string> database_for(const std::string& server, const std::filesystem::path& data_dir,
                                        std::string& why, const std::optional<std::string>& copied_from = std::nullopt) {
  const std::string name = database_name(data_dir);
  std::string state;
  // 42P04: the database is there already.
  if (!run_admin(server, "CREATE DATABASE " + name + (copied_from ? " TEMPLATE " + *copied_from : ""), why, &state) &&
      state != "42P04")
    return std::nullopt;
  return url_of(server, name);
}

// A first start migrates and seeds the demo books: about five seconds of a test's time on
// PostgreSQL, two on SQLite, where a copy takes a fraction of that. So a test service that would
// make exactly those books starts from a copy of books one service seeded and then left. Tests
// that look at the first start itself (another password, their own folder or database, the SQLite
// file during a PostgreSQL run) still start empty.
bool starts_from_seeded_copy(const ServiceOptions& options) {
  if (options.sqlite || !options.data_dir.empty() || options.demo_password != std::string(kDemoPassword)) return false;
  for (const auto& arg : options.extra_args)
    for (const char* seeding : {"--database", "--demo", "--unencrypted", "--db-key"})
      if (arg.rfind(seeding, 0) == 0) return false;
  return true;
}

// One per build of the service, demo password and day: books kept between builds never have an
// older schema, and the demo's dates, which follow today, are today's.
std::string seeded_database_name() {
  std::error_code ec;
  const auto built = std::filesystem::last_write_time(TOVREL_SERVICE_BINARY, ec).time_since_epoch().count();
  const auto day = std::chrono::duration_cast<std::chrono::hours>(std::chrono::system_clock::now().time_since_epoch()).count() / 24;
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016zx",
                std::hash<std::string>{}(std::string(TOVREL_SERVICE_BINARY) + "|" + std::to_string(built) + "|" +
                                         kDemoPassword + "|" + std::to_string(day)));
  return std::string("seeded_") + hash;
}

// The seeded database's name, made by the first caller on the server; test programs running side by
// side take turns under an advisory lock, so it is seeded once.
std::optional<std::string> seeded_database(const std::string& server, std::string& why) {
  static std::mutex made_once;
  static std::string made;
  std::lock_guard guard(made_once);
  if (!made.empty()) return made;
  const std::string name = seeded_database_name();

  PGconn* conn = PQconnectdb(server.c_str());
  auto query = [&](const std::string& sql, const std::vector<std::string>& params = {}) {
    std::vector<const char*> values;
    for (const auto& p : params) values.push_back(p.c_str());
    PGresult* r = PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                               nullptr, 0);
    const auto status = PQresultStatus(r);
    std::optional<int> rows;
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) rows = PQntuples(r);
    else why = PQresultErrorMessage(r);
    PQclear(r);
    return rows;
  };
  auto finish = [&](bool ok) -> std::optional<std::string> {
    PQfinish(conn);
    if (!ok) return std::nullopt;
    made = name;
    return made;
  };
  if (PQstatus(conn) != CONNECTION_OK) {
    why = "cannot reach the test database server: " + std::string(PQerrorMessage(conn));
    return finish(false);
  }
  // Released when this connection closes, whatever happens below.
  if (!query("SELECT pg_advisory_lock(7262031)")) return finish(false);
  auto there = query("SELECT 1 FROM pg_database WHERE datname = $1", {name});
  if (!there) return finish(false);
  if (*there > 0) return finish(true);

  char pattern[] = "/tmp/tovrel-seeded-XXXXXX";
  if (!mkdtemp(pattern)) {
    why = "mkdtemp failed";
    return finish(false);
  }
  const std::filesystem::path folder = pattern;
  std::string seeding_db;
  {
    ServiceOptions seeding;
    seeding.data_dir = folder;  // its own folder: started on an empty database, and the database kept
    auto service = ServiceProcess::start(seeding, why);
    if (!service) {
      std::filesystem::remove_all(folder);
      return finish(false);
    }
    seeding_db = database_name(folder);
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  // A copy needs the source left alone: the stopped service's sessions may take a moment to go.
  query("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = $1", {seeding_db});
  if (!query("ALTER DATABASE " + seeding_db + " RENAME TO " + name)) return finish(false);
  return finish(true);
}

// SQLite runs: the seeded books as the two files that make them (the database and the key it is
// encrypted with), kept beside the build's programs and made by the first test program that needs
// them; the others wait on a file lock.
std::optional<std::filesystem::path> seeded_files(std::string& why) {
  static std::mutex made_once;
  static std::filesystem::path made;
  std::lock_guard guard(made_once);
  if (!made.empty()) return made;
  const auto root = std::filesystem::path(TOVREL_SERVICE_BINARY).parent_path().parent_path() / "test-seeded";
  const auto folder = root / seeded_database_name();
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  const int lock = open((root / ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) {
    if (lock >= 0) close(lock);
    why = "cannot lock " + (root / ".lock").string();
    return std::nullopt;
  }
  if (!std::filesystem::exists(folder / "tovrel-finance.db")) {
    for (const auto& older : std::filesystem::directory_iterator(root, ec))
      if (older.is_directory()) std::filesystem::remove_all(older.path(), ec);
    const auto work = root / "making";
    std::filesystem::create_directories(work, ec);
    {
      ServiceOptions seeding;
      seeding.data_dir = work;  // its own folder, so this start seeds instead of copying
      if (!ServiceProcess::start(seeding, why)) {
        close(lock);
        return std::nullopt;
      }
    }
    std::filesystem::rename(work, folder, ec);
    if (ec) {
      close(lock);
      why = "cannot keep the seeded books: " + ec.message();
      return std::nullopt;
    }
  }
  close(lock);
  made = folder;
  return made;
}

}  // namespace

const char* service_binary() { return TOVREL_SERVICE_BINARY; }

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
    std::optional<std::string> seeded;
    if (starts_from_seeded_copy(options) && !(seeded = seeded_database(*server, why))) return nullptr;
    auto url = database_for(*server, p->data_dir_, why, seeded);
    if (!url) return nullptr;
    p->database_url_ = *url;
    args.insert(args.end(), {"--database", *url});
  } else if (starts_from_seeded_copy(options)) {
    auto seeded = seeded_files(why);
    if (!seeded) return nullptr;
    for (const char* file : {"tovrel-finance.db", "database-key"}) {
      std::error_code ec;
      std::filesystem::copy_file(*seeded / file, p->data_dir_ / file, ec);
      if (ec) {
        why = "cannot copy the seeded " + std::string(file) + ": " + ec.message();
        return nullptr;
      }
    }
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
    // Only calls that are safe between fork and exec: the message goes to the log the test reads.
    const char* failed = "cannot run the service binary ";
    (void)!write(STDERR_FILENO, failed, strlen(failed));
    (void)!write(STDERR_FILENO, argv[0], strlen(argv[0]));
    (void)!write(STDERR_FILENO, "\n", 1);
    _exit(127);
  }
  close(out[1]);

  // A first start seeds the demo books, which on a loaded machine has taken most of a minute.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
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
  why = "service did not start (" + p->how_it_ended() + "); stdout: " + text + "; log: " + p->log_text();
  return nullptr;
}

std::string ServiceProcess::how_it_ended() {
  // Its standard output closes a moment before the process can be waited for.
  int status = 0;
  for (int i = 0; i < 20; ++i) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      if (WIFEXITED(status)) return "it exited with status " + std::to_string(WEXITSTATUS(status));
      if (WIFSIGNALED(status)) return "it was ended by signal " + std::to_string(WTERMSIG(status));
      return "it ended";
    }
    usleep(50'000);
  }
  return "it is still running but never said it was listening";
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

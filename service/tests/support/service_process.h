#pragma once
// Starts the real service binary on a free loopback port with a fresh data folder, for HTTP
// tests and the bench. The port is chosen by the service itself (--listen 127.0.0.1:0) and read
// from its "listening on" line, so parallel test runs never race for a port.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "db/db.h"

namespace tovrel::testing {

inline constexpr const char* kDemoPassword = "demo-Pass-2024!";

// The service binary of this build.
const char* service_binary();

struct ServiceOptions {
  std::vector<std::string> extra_args;
  bool quiet = false;
  std::optional<std::string> demo_password = std::string(kDemoPassword);  // nullopt: let it generate one
  std::filesystem::path data_dir;  // empty: a fresh folder, removed afterwards; else reused and kept
  bool sqlite = false;             // the folder's SQLite file even when the tests run on PostgreSQL
};

class ServiceProcess {
 public:
  // nullptr (with why) when the service did not come up within 20 seconds.
  static std::unique_ptr<ServiceProcess> start(const ServiceOptions& options, std::string& why);
  ~ServiceProcess();

  const std::string& base_url() const { return base_url_; }  // "http://127.0.0.1:PORT"
  const std::filesystem::path& data_dir() const { return data_dir_; }
  std::string log_text() const;     // everything the service wrote to standard error
  std::string stdout_text() const { return stdout_text_; }
  // SIGKILL, as a crash would end it: no shutdown code runs. Returns once the process is gone; the
  // data folder and the database stay for a service started on them again.
  void kill_now();

 private:
  ServiceProcess() = default;
  std::string how_it_ended();  // for a start that failed: its exit status, or that it still runs
  pid_t pid_ = -1;
  bool owns_data_dir_ = true;
  std::string base_url_;
  std::filesystem::path data_dir_;
  std::filesystem::path log_path_;
  std::string stdout_text_;
  std::string database_url_;  // PostgreSQL runs: this service's own database, dropped with it
};

// The SQLite file of a service on data_dir, opened directly with the key that service keeps in
// data_dir/database-key (test services keep their key there, never in the developer's keyring).
Result<std::unique_ptr<db::Db>> open_service_sqlite(const std::filesystem::path& data_dir, int connections = 1);

// With TOVREL_TEST_DATABASE_URL (a PostgreSQL server's URL) set, every service of the tests gets its
// own database on that server, named after its data folder; otherwise SQLite in the data folder.
std::optional<std::string> test_database_server();
// The URL of the database a service on data_dir gets on that server, created empty if need be.
std::optional<std::string> test_database_for(const std::filesystem::path& data_dir, std::string& why);

}  // namespace tovrel::testing

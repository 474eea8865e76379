#pragma once
// The service's settings, from flags and environment (a flag wins over its variable). No setting
// has a secret default: the token secret is generated into the data folder when none is given.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tovrel::service {

struct Config {
  // migrate-data copies the SQLite file copy_from into the PostgreSQL database database_url.
  // publish-release makes the channel offer a release to the desktop's upgrade prompt.
  enum class Action { run, help, version, migrate_data, publish_release };
  Action action = Action::run;
  std::filesystem::path copy_from;
  struct Release {
    std::string version;
    std::optional<std::string> min_version;
    std::string enforcement = "recommended";  // or "forced"
    std::string channel = "stable";
  } release;

  std::string listen_host = "127.0.0.1";
  int listen_port = 8787;
  std::filesystem::path data_dir;
  std::filesystem::path database;  // a SQLite file; empty: <data_dir>/tovrel-finance.db
  std::string database_url;        // postgresql://…: PostgreSQL instead of the SQLite file
  // The SQLite file's key: from the environment only (TOVREL_DB_KEY), else the keyring or the file.
  std::optional<std::string> database_key;
  std::filesystem::path database_key_file;  // empty: <data_dir>/database-key
  bool database_key_file_given = false;     // a named key file is used alone, never the keyring
  bool unencrypted_db = false;              // benches only: what the encryption costs
  int db_connections = 8;
  std::vector<std::string> allowed_origins = {"tovrel://app", "http://localhost:5111", "http://127.0.0.1:5111"};
  std::optional<std::string> token_secret;  // from the environment only: flags show in process lists
  std::filesystem::path token_secret_file;  // empty: <data_dir>/token-secret
  std::filesystem::path tls_cert, tls_key;
  std::string public_url;                   // how callers reach the service; derived when empty
  std::optional<std::string> demo_password;
  std::int64_t access_token_ttl_s = 7200;
  int sign_in_failures_per_user = 5;
  int sign_in_failures_per_address = 20;
  int threads = 32;
  std::int64_t max_body_bytes = 16 * 1024 * 1024;  // file uploads take their own, larger limit
  bool quiet = false;
  bool list_routes = false;  // print every route and exit (the route sweep reads it)

  bool tls() const { return !tls_cert.empty(); }
};

using Environment = std::function<std::optional<std::string>(std::string_view name)>;
Environment process_environment();

// args excludes the program name. Fills data_dir, database, token_secret_file and public_url
// when they were not given.
Result<Config> parse_config(const std::vector<std::string>& args, const Environment& env);

std::string help_text();

bool is_loopback_host(std::string_view host);

// A PostgreSQL server on another machine is reached only over TLS that checks its certificate
// (sslmode verify-full, in the URL or PGSSLMODE): the books travel over that connection.
Result<void> check_database_transport(const std::string& url, const Environment& env);

}  // namespace tovrel::service

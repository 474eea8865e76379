#include "service_app.h"

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include <httplib.h>

#include "amazon/amazon.h"
#include "auth/auth_routes.h"
#include "auth/crypto.h"
#include "auth/rate_limiter.h"
#include "auth/token_secret.h"
#include "auth/token_service.h"
#include "clock.h"
#include "db/copy_store.h"
#include "db/database_key.h"
#include "db/migrate.h"
#include "db/postgres_db.h"
#include "db/postgres_listener.h"
#include "db/sqlite_cipher.h"
#include "db/sqlite_db.h"
#include "db/startup_lock.h"
#include "demo/demo_seed.h"
#include "settlement/line_kinds.h"
#include "settlement/settlement_sums.h"
#include "http/origin_policy.h"
#include "http/router.h"
#include "log.h"
#include "notifications/notification_hub.h"
#include "notifications/notification_relay.h"
#include "platform/platform_routes.h"
#include "routes.h"

namespace tovrel::service {

namespace {

int fail(const std::string& message) {
  log_line(message);
  return 1;
}

Result<void> prepare_data_dir(const std::filesystem::path& dir) {
  std::error_code ec;
  if (!std::filesystem::exists(dir, ec)) {
    std::filesystem::create_directories(dir, ec);
    if (ec) return make_error("io", "cannot create data folder " + dir.string() + ": " + ec.message());
    // The folder holds the token secret and every business record: its owner's eyes only.
    ::chmod(dir.c_str(), 0700);
  }
  if (!std::filesystem::is_directory(dir, ec)) return make_error("io", dir.string() + " is not a folder");
  return {};
}

// The embedded store, encrypted with its key. Only a file that is not encrypted yet may get a new
// key: an encrypted one without its key is refused, never replaced by an empty database.
Result<std::unique_ptr<db::Db>> open_embedded(const Config& config, const std::filesystem::path& file, int connections) {
  if (config.unencrypted_db) {
    if (db::sqlite_file_kind(file) == db::SqliteFileKind::encrypted)
      return make_error("db", "the database " + file.string() + " is encrypted; --unencrypted-db does not decrypt it");
    log_line("the database " + file.string() + " is NOT encrypted (--unencrypted-db)");
    return db::open_sqlite(file, connections);
  }
  const db::KeyPlaces places{config.database_key, config.database_key_file, config.database_key_file_given};
  auto key = db::find_database_key(file, places, db::sqlite_file_kind(file) != db::SqliteFileKind::encrypted);
  if (!key) return key.error();
  auto opened = db::open_encrypted_sqlite(file, key->hex, connections, [](std::string_view done) { log_line(done); });
  if (!opened && opened.error().code == "db_key")
    return make_error("db_key", opened.error().message + " (the key came from " + key->source + ")");
  return opened;
}

// Replicas on one PostgreSQL database take turns at migrating and seeding; one SQLite file has a
// single service, so it needs nothing.
Result<std::unique_ptr<db::StartupLock>> hold_startup_lock(const Config& config) {
  if (config.database_url.empty()) return std::unique_ptr<db::StartupLock>();
  return db::StartupLock::acquire(config.database_url, [] {
    log_line("another instance is starting on this database; waiting for it to finish");
  });
}

void print_demo_accounts(const demo::SeedOutcome& seeded) {
  // A first start that takes long says where the time went.
  for (const auto& step : seeded.steps_run) std::cout << "Demo step " << step.name << ": " << step.took_ms << " ms\n";
  std::cout.flush();
  if (!seeded.created_accounts) return;
  std::cout << "Demo accounts created:\n";
  for (const auto& a : seeded.accounts)
    std::cout << "  company " << a.company << "  user " << a.username << "  (" << a.note << ")\n";
  if (seeded.printed_password)
    std::cout << "  password for all of them: " << *seeded.printed_password
              << "\n  (shown only this once and stored hashed; restart with --demo-password to set another)\n";
  else
    std::cout << "  password: the one given by --demo-password or TOVREL_DEMO_PASSWORD\n";
  std::cout.flush();
}

}  // namespace

int run_service(const Config& config) noexcept {
  try {
    // Signals are taken by one waiting thread; block them before any other thread starts.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // The database, its journal files and the secret are for the service's owner only.
    ::umask(077);

    if (!auth::init_crypto()) return fail("libsodium failed to start");
    // Made now, so the first unknown user name is not slower to refuse than the rest.
    if (auth::decoy_password_hash().empty()) return fail("password hashing does not work");
    if (auto ok = prepare_data_dir(config.data_dir); !ok) return fail(ok.error().message);

    std::string secret;
    if (config.token_secret) {
      secret = *config.token_secret;
    } else {
      auto loaded = auth::load_or_create_token_secret(config.token_secret_file);
      if (!loaded) return fail(loaded.error().message);
      secret = std::move(*loaded);
    }

    auto db = config.database_url.empty() ? open_embedded(config, config.database, config.db_connections)
                                          : db::open_postgres(config.database_url, config.db_connections);
    if (!db) return fail(db.error().message);
    if (config.database_url.empty()) ::chmod(config.database.c_str(), 0600);
    auto startup = hold_startup_lock(config);
    if (!startup) return fail(startup.error().message);
    auto migrated = db::migrate(**db, db::all_migrations(), now_ms());
    if (!migrated) return fail(std::string("tovrel-finance-service ") + TOVREL_SERVICE_VERSION + ": " + migrated.error().message);
    if (auto ok = platform::publish_running_version(**db, TOVREL_SERVICE_VERSION); !ok) return fail(ok.error().message);
    if (auto ok = settlement::refresh_line_kinds(**db); !ok) return fail("settlement line kinds: " + ok.error().message);
    if (auto ok = settlement::add_pending_gains(**db); !ok) return fail("settlement sums: " + ok.error().message);
    auto seeded = demo::seed_demo(**db, config.demo_password, now_ms());
    if (!seeded) return fail("demo data: " + seeded.error().message);
    startup->reset();
    print_demo_accounts(*seeded);

    std::unique_ptr<httplib::Server> server;
    if (config.tls()) {
      auto tls = std::make_unique<httplib::SSLServer>(config.tls_cert.c_str(), config.tls_key.c_str());
      if (!tls->is_valid()) return fail("cannot load the TLS certificate or key");
      server = std::move(tls);
    } else {
      server = std::make_unique<httplib::Server>();
    }
    const std::size_t threads = static_cast<std::size_t>(config.threads);
    server->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server->set_read_timeout(10, 0);
    server->set_write_timeout(10, 0);
    // Small JSON answers otherwise wait ~40 ms for the peer's delayed ACK (Nagle).
    server->set_tcp_nodelay(true);
    // The interface sends bursts of calls; reconnecting after every fifth one costs a handshake.
    server->set_keep_alive_max_count(100);
    // The library's default also sets SO_REUSEPORT, which lets a second service bind the same port
    // and take half the requests to another database. SO_REUSEADDR alone still allows a quick
    // restart over connections in TIME_WAIT, but never two listeners.
    server->set_socket_options([](socket_t sock) {
      int yes = 1;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });

    int port = config.listen_port;
    if (port == 0) {
      port = server->bind_to_any_port(config.listen_host);
      if (port < 0) return fail("cannot listen on " + config.listen_host);
    } else if (!server->bind_to_port(config.listen_host, port)) {
      return fail("cannot listen on " + config.listen_host + ":" + std::to_string(port) + " (in use?)");
    }
    std::string public_url = config.public_url;
    if (public_url.empty() || config.listen_port == 0) {
      const std::string host = config.listen_host.find(':') != std::string::npos ? "[" + config.listen_host + "]"
                                                                                  : config.listen_host;
      public_url = std::string(config.tls() ? "https://" : "http://") + host + ":" + std::to_string(port);
    }

    auth::TokenService tokens(**db, auth::TokenSettings{.secret = secret, .access_ttl_s = config.access_token_ttl_s},
                              now_ms);
    constexpr std::int64_t kWindow = 15 * 60 * 1000;
    // On PostgreSQL other instances may share the database, so they share the counts too.
    std::unique_ptr<auth::FailureCounter> user_failures, address_failures;
    if (config.database_url.empty()) {
      user_failures = std::make_unique<auth::FailureLimiter>(config.sign_in_failures_per_user, kWindow);
      address_failures = std::make_unique<auth::FailureLimiter>(config.sign_in_failures_per_address, kWindow);
    } else {
      user_failures = std::make_unique<auth::SharedFailureLimiter>(**db, "user", config.sign_in_failures_per_user, kWindow);
      address_failures =
          std::make_unique<auth::SharedFailureLimiter>(**db, "address", config.sign_in_failures_per_address, kWindow);
    }
    auth::AuthContext auth{**db, tokens, *user_failures, *address_failures, config.allowed_origins, config.tls()};
    notifications::NotificationHub hub(std::max<std::size_t>(8, threads / 2));
    // Instances sharing one PostgreSQL database see each other's events (declared after the hub,
    // so the listener stops before the hub it feeds is gone).
    std::unique_ptr<db::PostgresListener> events;
    if (!config.database_url.empty()) {
      auto listening = db::PostgresListener::start(config.database_url, notifications::kRelayChannel,
                                                   [&hub](std::string_view payload) {
                                                     notifications::deliver_relayed(hub, payload);
                                                   });
      if (!listening) return fail(listening.error().message);
      events = std::move(*listening);
      notifications::relay_through_database(hub, **db);
    }

    http::OriginPolicy origins(config.allowed_origins,
                               http::OriginPolicy::hosts_for(config.listen_host, port, config.public_url));
    http::Router router(*server,
                        [&tokens](std::string_view token) { return tokens.verify_access_token(token); },
                        std::move(origins), config.tls(), static_cast<std::size_t>(config.max_body_bytes));
    if (config.quiet) server->set_logger([](const httplib::Request&, const httplib::Response&) {});
    AppContext app{**db, auth, hub, public_url};
    register_all_routes(router, app);
    auto amazon_key = amazon::load_credentials_key(config.data_dir);
    if (!amazon_key) return fail(amazon_key.error().message);
    amazon::Settings amazon_settings{.credentials_key = *amazon_key, .public_url = public_url};
    // The stand-in answers for Amazon only where it is asked for, like a test or the demo.
    if (const char* dir = std::getenv("TOVREL_AMAZON_STAND_IN"); dir && *dir) amazon_settings.stand_in_dir = dir;
    amazon::AmazonService amazon_service(**db, std::move(amazon_settings));
    amazon_service.register_routes(router);
    if (auto ok = amazon_service.connect_demo_store(); !ok) log_line("amazon: demo store: " + ok.error().message);
    router.refuse_unknown_paths();

    std::thread stopper([&] {
      int signal_number = 0;
      sigwait(&stop_signals, &signal_number);
      log_line("stopping");
      hub.shutdown();
      server->stop();
    });

    std::cout << "listening on " << public_url << std::endl;
    log_line(std::string("tovrel-finance-service ") + TOVREL_SERVICE_VERSION + " listening on " + public_url +
             ", data in " + config.data_dir.string());
    amazon_service.start_schedule();
    const bool served = server->listen_after_bind();
    amazon_service.stop();
    if (stopper.joinable()) {
      // listen_after_bind also returns on its own failure; wake the signal thread so it can end.
      pthread_kill(stopper.native_handle(), SIGTERM);
      stopper.join();
    }
    hub.shutdown();
    return served ? 0 : 1;
  } catch (const std::exception& e) {
    return fail(std::string("fatal: ") + e.what());
  }
}

int run_migrate_data(const Config& config) noexcept {
  try {
    if (!std::filesystem::is_regular_file(config.copy_from))
      return fail("migrate-data: no SQLite database at " + config.copy_from.string());
    // A plain file from an earlier version is read as it is: the copy leaves the source's form alone.
    auto source = db::sqlite_file_kind(config.copy_from) == db::SqliteFileKind::plain
                      ? db::open_sqlite(config.copy_from, 1)
                      : open_embedded(config, config.copy_from, 1);
    if (!source) return fail("migrate-data: " + source.error().message);
    auto target = db::open_postgres(config.database_url, 1);
    if (!target) return fail("migrate-data: " + target.error().message);
    auto startup = hold_startup_lock(config);
    if (!startup) return fail("migrate-data: " + startup.error().message);
    // Both at this build's schema, so every table and column has its place on the other side.
    for (db::Db* store : {source->get(), target->get()})
      if (auto migrated = db::migrate(*store, db::all_migrations(), now_ms()); !migrated)
        return fail("migrate-data: " + migrated.error().message);
    auto copied = db::copy_sqlite_to(**source, **target);
    if (!copied) return fail("migrate-data: " + copied.error().message);
    std::int64_t rows = 0;
    for (const auto& t : *copied) {
      std::cout << "  " << t.name << ": " << t.rows << " rows\n";
      rows += t.rows;
    }
    std::cout << "copied " << copied->size() << " tables, " << rows << " rows, into " << db::redacted_url(config.database_url)
              << "; row counts and posted books checked\n";
    return 0;
  } catch (const std::exception& e) {
    return fail(std::string("fatal: ") + e.what());
  }
}

int run_publish_release(const Config& config) noexcept {
  try {
    ::umask(077);
    const bool embedded = config.database_url.empty();
    // Publishing into a file of its own would be lost on the service, which never reads it.
    if (embedded && !std::filesystem::is_regular_file(config.database))
      return fail("publish-release: no database at " + config.database.string() +
                  "; start the service once, or name its --data-dir or --database");
    auto db = embedded ? open_embedded(config, config.database, 1) : db::open_postgres(config.database_url, 1);
    if (!db) return fail("publish-release: " + db.error().message);
    auto startup = hold_startup_lock(config);
    if (!startup) return fail("publish-release: " + startup.error().message);
    if (auto migrated = db::migrate(**db, db::all_migrations(), now_ms()); !migrated)
      return fail(std::string("publish-release: tovrel-finance-service ") + TOVREL_SERVICE_VERSION + ": " +
                  migrated.error().message);
    const auto& r = config.release;
    auto published = platform::publish_release(
        **db, {.channel = r.channel, .version = r.version, .min_version = r.min_version, .enforcement = r.enforcement});
    if (!published) return fail("publish-release: " + published.error().message);
    std::cout << "published finance " << r.version << " on channel " << r.channel << " (" << r.enforcement
              << (r.min_version ? ", required below " + *r.min_version : std::string()) << ")\n";
    return 0;
  } catch (const std::exception& e) {
    return fail(std::string("fatal: ") + e.what());
  }
}

}  // namespace tovrel::service

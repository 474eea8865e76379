/*
 * Builds the service's `Config` from the command-line arguments and an injectable `Environment`
 * lookup, and writes the help text. A table pairs each flag with its environment variable and a
 * lambda that checks the value and writes it into the config. Environment values are applied
 * first, and then arguments override them. A leading "migrate-data" or "publish-release" word
 * picks an action, and publish-release reads its own flags first. After parsing, checks that span
 * several settings run, such as the TLS pair, TLS for non-loopback listening and
 * certificate-checked TLS for a remote PostgreSQL server. Defaults derived from the data folder
 * and listen address come last.
 */
#include "config.h"

#include "db/database_key.h"
#include "db/postgres_db.h"

#include <libpq-fe.h>

#include <array>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>

namespace tovrel::service {

namespace {

// As the upgrade prompt reads a version: digits in up to three parts, an optional leading "v" and
// a suffix after "-" or "+" that does not count when comparing.
bool is_release_version(const std::string& text) {
  static const std::regex pattern("v?[0-9]{1,9}(\\.[0-9]{1,9}){0,2}([-+][0-9A-Za-z.+-]{1,64})?");
  return std::regex_match(text, pattern);
}

// Compares two versions by their first three numeric parts, and returns -1, 0 or 1.
int compare_release_versions(const std::string& a, const std::string& b) {
  // Starts at the first digit and fills up to three parts, with missing parts left at 0. For
  // example, "v1.4.0-rc1" gives {1,4,0}, so the suffix is ignored and "1.4" equals "1.4.0".
  auto parts = [](const std::string& text) {
    std::array<long, 3> out{0, 0, 0};
    std::size_t at = text.find_first_of("0123456789");
    for (std::size_t i = 0; i < 3 && at != std::string::npos && at < text.size(); ++i) {
      std::size_t end = at;
      while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
      // Callers pass only text that matched `is_release_version`, so each part has at most nine
      // digits and fits in a long.
      out[i] = std::stol(text.substr(at, end - at));
      // A part that is not followed by "." ends the reading, as with "1.2-rc", which stops after
      // 2.
      if (end >= text.size() || text[end] != '.') break;
      at = end + 1;
    }
    return out;
  };
  const auto x = parts(a), y = parts(b);
  // `std::array` compares element by element, so {1,10,0} is newer than {1,9,0}.
  return x < y ? -1 : x > y ? 1 : 0;
}

Error invalid(std::string message) { return make_error("invalid", std::move(message)); }

// `from_chars` accepts neither leading spaces nor "+". The end check refuses trailing text such as
// "12a", and an overflow shows up as an error code. Both limits are inclusive.
Result<std::int64_t> whole_number(std::string_view text, std::string_view what, std::int64_t min, std::int64_t max) {
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
    return invalid(std::string(what) + " must be a whole number from " + std::to_string(min) + " to " +
                   std::to_string(max) + ", not \"" + std::string(text) + "\"");
  return value;
}

Result<void> parse_listen(std::string_view text, Config& config) {
  std::string_view host, port;
  // The bracketed form keeps an IPv6 address's own colons out of the split: "[::1]:8787" gives
  // host "::1" and port "8787".
  if (text.starts_with('[')) {  // [::1]:8787
    const auto close = text.find("]:");
    if (close == std::string_view::npos) return invalid("--listen wants HOST:PORT, not \"" + std::string(text) + "\"");
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    // Splitting at the last colon leaves any earlier colons in the host. A leading colon, as in
    // ":8787", would give an empty host and is refused.
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
      return invalid("--listen wants HOST:PORT, not \"" + std::string(text) + "\"");
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  // An empty port fails here as not a whole number.
  auto number = whole_number(port, "the --listen port", 0, 65535);
  if (!number) return number.error();
  config.listen_host = std::string(host);
  config.listen_port = static_cast<int>(*number);
  return {};
}

std::vector<std::string> split_list(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    const auto comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '/')) item.remove_suffix(1);
    if (!item.empty()) out.emplace_back(item);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

Result<std::filesystem::path> default_data_dir(const Environment& env) {
  // An empty variable counts as unset, so the code falls through to HOME and then to an error.
  if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty()) return std::filesystem::path(*xdg) / "tovrel-finance";
  if (auto home = env("HOME"); home && !home->empty())
    return std::filesystem::path(*home) / ".local" / "share" / "tovrel-finance";
  return invalid("no HOME to put the data folder in; give --data-dir DIR");
}

}  // namespace

Environment process_environment() {
  // Reads the process environment each time it is called and returns a copy of the value; an unset
  // variable gives nullopt.
  return [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
}

bool is_loopback_host(std::string_view host) {
  // A purely textual test with no name resolution: "localhost", "::1" and any text starting with
  // "127." count as this machine.
  return host == "localhost" || host == "::1" || host.starts_with("127.");
}

// Refuses a PostgreSQL URL that reaches another machine unless sslmode is verify-full, looking at
// the URL first and then at the PG variables that fill what it leaves out.
Result<void> check_database_transport(const std::string& url, const Environment& env) {
  char* why = nullptr;
  PQconninfoOption* options = PQconninfoParse(url.c_str(), &why);
  if (!options) {
    // libpq allocates `why`, which must be freed with `PQfreemem`; a null `why` alongside a null
    // result means memory ran out.
    std::string text = why ? why : "out of memory";
    PQfreemem(why);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return invalid("the database URL " + db::redacted_url(url) + " cannot be read: " + text);
  }
  std::map<std::string, std::string> given;
  // The option array ends at a null keyword. Only options with a value are kept, and they are
  // copied before `PQconninfoFree` releases them.
  for (auto* o = options; o->keyword; ++o)
    if (o->val) given[o->keyword] = o->val;
  PQconninfoFree(options);
  // What the URL leaves out, libpq takes from its variables.
  auto setting = [&](const std::string& keyword, std::string_view variable) {
    if (auto it = given.find(keyword); it != given.end() && !it->second.empty()) return it->second;
    return env(variable).value_or("");
  };
  std::vector<std::string> remote;
  // Both host and hostaddr may list several hosts separated by commas; every one is checked.
  for (const auto& list : {setting("host", "PGHOST"), setting("hostaddr", "PGHOSTADDR")})
    for (const auto& host : split_list(list)) {
      std::string_view h = host;
      // A bracketed IPv6 literal is unwrapped before the loopback test.
      if (h.starts_with('[') && h.ends_with(']')) h = h.substr(1, h.size() - 2);
      // A socket path (or an abstract socket) is this machine.
      if (!h.empty() && !h.starts_with('/') && !h.starts_with('@') && !is_loopback_host(h)) remote.emplace_back(h);
    }
  // A sslmode given in the URL wins over PGSSLMODE. Any mode other than verify-full, including
  // require and verify-ca, is refused when a remote host is present, and the error names the first
  // such host.
  if (remote.empty() || setting("sslmode", "PGSSLMODE") == "verify-full") return {};
  return invalid("the database server " + remote.front() +
                 " is not on this machine: connect to it over TLS that checks its certificate (sslmode=verify-full "
                 "in the URL or PGSSLMODE, with the server's CA in ~/.postgresql/root.crt or sslrootcert=FILE). "
                 "Encryption at rest is the database server's.");
}

Result<Config> parse_config(const std::vector<std::string>& args, const Environment& env) {
  Config config;

  // `--to` writes `database_url`, just as `--database` does, so this flag is the only trace that
  // `--to` was used outside migrate-data.
  bool to_given = false;
  // Each setting: its flag, its environment variable (none: the flag only), and how to apply a value.
  using Apply = std::function<Result<void>(const std::string&)>;
  struct Setting {
    std::string_view flag, variable;
    Apply apply;
  };
  // The lambdas capture `config` and `to_given` by reference, so this table is usable only within
  // this call.
  const std::vector<Setting> settings = {
      {"--listen", "TOVREL_LISTEN", [&](const std::string& v) { return parse_listen(v, config); }},
      {"--data-dir", "TOVREL_DATA_DIR", [&](const std::string& v) -> Result<void> { config.data_dir = v; return {}; }},
      {"--db", "TOVREL_DB",
       [&](const std::string& v) -> Result<void> {
         // A postgresql URL given to `--db` is routed to `database_url`; anything else is taken as
         // a SQLite file path.
         if (db::is_postgres_url(v)) config.database_url = v;
         else config.database = v;
         return {};
       }},
      {"--database", "TOVREL_DATABASE_URL",
       [&](const std::string& v) -> Result<void> {
         if (!db::is_postgres_url(v)) return invalid("--database takes a postgresql:// URL; a SQLite file goes to --db");
         config.database_url = v;
         return {};
       }},
      {"--db-connections", "TOVREL_DB_CONNECTIONS",
       [&](const std::string& v) -> Result<void> {
         auto n = whole_number(v, "--db-connections", 1, 256);
         if (!n) return n.error();
         config.db_connections = static_cast<int>(*n);
         return {};
       }},
      {"--db-key-file", "TOVREL_DB_KEY_FILE",
       [&](const std::string& v) -> Result<void> {
         config.database_key_file = v;
         config.database_key_file_given = true;
         return {};
       }},
      {"--allowed-origins", "TOVREL_ALLOWED_ORIGINS",
       [&](const std::string& v) -> Result<void> {
         // The whole list is replaced, so a flag discards the environment's list rather than
         // adding to it.
         config.allowed_origins = split_list(v);
         for (const auto& o : config.allowed_origins)
           if (o == "*" || o == "null") return invalid("--allowed-origins takes exact origins, not \"" + o + "\"");
         return {};
       }},
      {"--token-secret-file", "TOVREL_TOKEN_SECRET_FILE",
       [&](const std::string& v) -> Result<void> { config.token_secret_file = v; return {}; }},
      {"--tls-cert", "TOVREL_TLS_CERT", [&](const std::string& v) -> Result<void> { config.tls_cert = v; return {}; }},
      {"--tls-key", "TOVREL_TLS_KEY", [&](const std::string& v) -> Result<void> { config.tls_key = v; return {}; }},
      {"--public-url", "TOVREL_PUBLIC_URL",
       [&](const std::string& v) -> Result<void> {
         if (!v.starts_with("http://") && !v.starts_with("https://"))
           return invalid("--public-url must begin with http:// or https://");
         config.public_url = v;
         while (config.public_url.ends_with('/')) config.public_url.pop_back();
         return {};
       }},
      {"--demo-password", "TOVREL_DEMO_PASSWORD",
       [&](const std::string& v) -> Result<void> {
         if (v.size() < 8) return invalid("--demo-password must have at least 8 characters");
         config.demo_password = v;
         return {};
       }},
      {"--demo-password-file", "TOVREL_DEMO_PASSWORD_FILE",
       [&](const std::string& v) -> Result<void> {
         std::ifstream in(v);
         std::string password;
         if (!in || !std::getline(in, password)) return invalid("cannot read the demo password from " + v);
         // Only the first line is read, and a carriage return from a CRLF file is dropped before
         // the length check, which counts bytes.
         if (!password.empty() && password.back() == '\r') password.pop_back();
         if (password.size() < 8) return invalid("the demo password in " + v + " must have at least 8 characters");
         config.demo_password = password;
         return {};
       }},
      {"--access-token-ttl", "TOVREL_ACCESS_TOKEN_TTL",
       [&](const std::string& v) -> Result<void> {
         // The lifetime ranges from 60 seconds to 7 days (604800 seconds).
         auto n = whole_number(v, "--access-token-ttl", 60, 7 * 24 * 3600);
         if (!n) return n.error();
         config.access_token_ttl_s = *n;
         return {};
       }},
      {"--sign-in-failures", "TOVREL_SIGN_IN_FAILURES",
       [&](const std::string& v) -> Result<void> {
         auto n = whole_number(v, "--sign-in-failures", 1, 1000);
         if (!n) return n.error();
         config.sign_in_failures_per_user = static_cast<int>(*n);
         // The per-address limit is four times the per-user limit: 5 gives 20.
         config.sign_in_failures_per_address = static_cast<int>(*n) * 4;
         return {};
       }},
      {"--from", "",
       [&](const std::string& v) -> Result<void> {
         // "sqlite:" is 7 characters, so the bare prefix with no file is refused, and
         // "sqlite:/x.db" gives "/x.db".
         if (!v.starts_with("sqlite:") || v.size() == 7) return invalid("--from takes sqlite:FILE");
         config.copy_from = v.substr(7);
         return {};
       }},
      {"--to", "",
       [&](const std::string& v) -> Result<void> {
         if (!db::is_postgres_url(v)) return invalid("--to takes a postgresql:// URL");
         config.database_url = v;
         to_given = true;
         return {};
       }},
      {"--max-body-bytes", "TOVREL_MAX_BODY_BYTES",
       [&](const std::string& v) -> Result<void> {
         // The body limit ranges from 64 KiB to 1 GiB.
         auto n = whole_number(v, "--max-body-bytes", 64 * 1024, 1024 * 1024 * 1024);
         if (!n) return n.error();
         config.max_body_bytes = *n;
         return {};
       }},
      {"--threads", "TOVREL_THREADS",
       [&](const std::string& v) -> Result<void> {
         auto n = whole_number(v, "--threads", 4, 512);
         if (!n) return n.error();
         config.threads = static_cast<int>(*n);
         return {};
       }},
  };

  // Environment first, so that flags override it.
  for (const auto& s : settings) {
    // `--from` and `--to` have no variable and come only from the command line.
    if (s.variable.empty()) continue;
    // Empty variables are skipped. A bad value stops parsing with an error prefixed by the
    // variable's name.
    if (auto value = env(s.variable); value && !value->empty()) {
      if (auto applied = s.apply(*value); !applied)
        return invalid(std::string(s.variable) + ": " + applied.error().message);
    }
  }
  // The token secret has no entry in the table, so it can come only from the environment; its
  // length is checked after parsing.
  if (auto secret = env("TOVREL_TOKEN_SECRET"); secret && !secret->empty()) config.token_secret = *secret;
  if (auto key = env("TOVREL_DB_KEY"); key && !key->empty()) {
    auto hex = db::parse_database_key(*key);
    if (!hex) return invalid("TOVREL_DB_KEY: " + hex.error().message);
    config.database_key = *hex;
  }

  std::size_t first = 0;
  // The action word is recognised only as the very first argument.
  if (!args.empty() && args[0] == "migrate-data") {
    config.action = Config::Action::migrate_data;
    first = 1;
  } else if (!args.empty() && args[0] == "publish-release") {
    config.action = Config::Action::publish_release;
    first = 1;
  }
  bool release_version_given = false;
  for (std::size_t i = first; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Returns at once, skipping the checks below; errors from the environment have already been
    // reported by then.
    if (arg == "--help" || arg == "-h") { config.action = Config::Action::help; return config; }
    // Release flags take "--flag=value" or the next argument as their value, and are tried before
    // the general flags.
    if (config.action == Config::Action::publish_release) {
      // Here --version names the release to publish rather than asking for this build's.
      const auto eq = arg.find('=');
      const std::string flag = arg.substr(0, eq);
      if (flag == "--version" || flag == "--min-version" || flag == "--enforcement" || flag == "--channel") {
        std::string value;
        if (eq != std::string::npos) value = arg.substr(eq + 1);
        else if (i + 1 < args.size()) value = args[++i];
        else return invalid(flag + " needs a value");
        if (flag == "--version") {
          if (!is_release_version(value)) return invalid("--version " + value + " is not a version such as 1.4.0");
          config.release.version = value;
          release_version_given = true;
        } else if (flag == "--min-version") {
          if (!is_release_version(value)) return invalid("--min-version " + value + " is not a version such as 1.2.0");
          config.release.min_version = value;
        } else if (flag == "--enforcement") {
          if (value != "recommended" && value != "forced") return invalid("--enforcement is recommended or forced");
          config.release.enforcement = value;
        } else {
          static const std::regex channel_pattern("[A-Za-z0-9._-]{1,64}");
          if (!std::regex_match(value, channel_pattern))
            return invalid("--channel takes letters, digits, '.', '_' and '-' (at most 64)");
          config.release.channel = value;
        }
        continue;
      }
    }
    // Outside publish-release, "--version" ends parsing and asks for this build's version.
    if (arg == "--version") { config.action = Config::Action::version; return config; }
    if (arg == "--quiet") { config.quiet = true; continue; }
    if (arg == "--list-routes") { config.list_routes = true; continue; }
    if (arg == "--unencrypted-db") { config.unencrypted_db = true; continue; }
    const auto eq = arg.find('=');
    const std::string flag = arg.substr(0, eq);
    auto setting = std::find_if(settings.begin(), settings.end(), [&](const Setting& s) { return s.flag == flag; });
    if (setting == settings.end()) return invalid("unknown option " + flag + " (see --help)");
    std::string value;
    // The next argument is taken as the value even when it starts with "--", and "--flag=" applies
    // an empty value.
    if (eq != std::string::npos) value = arg.substr(eq + 1);
    else if (i + 1 < args.size()) value = args[++i];
    else return invalid(flag + " needs a value");
    if (auto applied = setting->apply(value); !applied) return applied.error();
  }

  if (config.action == Config::Action::publish_release) {
    if (!release_version_given) return invalid("publish-release needs --version");
    // For example, --min-version 1.10.0 with --version 1.9.0 compares {1,10,0} with {1,9,0} and is
    // refused.
    if (config.release.min_version && compare_release_versions(*config.release.min_version, config.release.version) > 0)
      return invalid("--min-version " + *config.release.min_version + " is newer than --version " +
                     config.release.version);
  }
  if (config.action == Config::Action::migrate_data) {
    if (config.copy_from.empty()) return invalid("migrate-data needs --from sqlite:FILE");
    if (config.database_url.empty())
      return invalid("migrate-data needs --to postgresql://… (or TOVREL_DATABASE_URL, which keeps a password out of process lists)");
  } else if (!config.copy_from.empty() || to_given) {
    return invalid("--from and --to belong to migrate-data");
  }
  // The certificate and key must be given together or not at all.
  if (config.tls_cert.empty() != config.tls_key.empty()) return invalid("--tls-cert and --tls-key go together");
  if (!is_loopback_host(config.listen_host) && !config.tls())
    return invalid("listening on " + config.listen_host +
                   " would send passwords and tokens over the network in clear; give --tls-cert and --tls-key, "
                   "or listen on 127.0.0.1");
  // The transport check runs only when a PostgreSQL URL is set.
  if (!config.database_url.empty())
    if (auto ok = check_database_transport(config.database_url, env); !ok) return ok.error();
  if (config.token_secret && config.token_secret->size() < 32)
    return invalid("TOVREL_TOKEN_SECRET must have at least 32 characters");

  // Defaults are filled only after validation. Each file path that was not given lands in the data
  // folder.
  if (config.data_dir.empty()) {
    auto dir = default_data_dir(env);
    if (!dir) return dir.error();
    config.data_dir = *dir;
  }
  if (config.database.empty()) config.database = config.data_dir / "tovrel-finance.db";
  if (config.token_secret_file.empty()) config.token_secret_file = config.data_dir / "token-secret";
  if (config.database_key_file.empty()) config.database_key_file = config.data_dir / "database-key";
  if (config.public_url.empty()) {
    const std::string host = config.listen_host == "0.0.0.0" ? "127.0.0.1"
                             : config.listen_host.find(':') != std::string::npos ? "[" + config.listen_host + "]"
                                                                                : config.listen_host;
    config.public_url = std::string(config.tls() ? "https://" : "http://") + host + ":" + std::to_string(config.listen_port);
  }
  return config;
}

// The defaults this text names are not read from the code here.
std::string help_text() {
  return R"(tovrel-finance-service — the Tovrel Finance service: sign-in and business data over HTTP(S)+JSON.

Usage: tovrel-finance-service [options]
       tovrel-finance-service migrate-data --from sqlite:FILE --to postgresql://…
                             copies every table of a SQLite database into an empty PostgreSQL
                             database (schema made first), then checks that each table holds as
                             many rows on both sides and the posted books balance the same way;
                             --to may come from TOVREL_DATABASE_URL instead
       tovrel-finance-service publish-release --version X.Y.Z [--min-version X.Y.Z]
                             [--enforcement recommended|forced] [--channel NAME]
                             makes the channel (default stable) offer release X.Y.Z to the
                             desktop's upgrade prompt, on the database the options below name;
                             forced, or a running version below --min-version, makes the
                             upgrade required (default: recommended)

Every option can also come from the environment variable in brackets; an option given on the
command line wins.

  --listen HOST:PORT         address to listen on [TOVREL_LISTEN] (default 127.0.0.1:8787).
                             Addresses other than loopback need --tls-cert and --tls-key.
  --data-dir DIR             folder for the database, the token secret and nothing else
                             [TOVREL_DATA_DIR] (default $XDG_DATA_HOME/tovrel-finance, else
                             ~/.local/share/tovrel-finance)
  --db FILE                  SQLite database file [TOVREL_DB] (default DIR/tovrel-finance.db)
  --database URL             a PostgreSQL database instead, postgresql://user@host:port/name
                             [TOVREL_DATABASE_URL]; prefer the environment or a password file
                             (PGPASSFILE) for the password: flags show in process lists
  --db-key-file FILE         file holding the SQLite database's key, 64 hex digits
                             [TOVREL_DB_KEY_FILE]. By default the key is random, kept in the
                             system keyring where one answers, else in DIR/database-key (mode
                             0600). TOVREL_DB_KEY may hold the key itself, for servers that keep
                             it in their own secret store. The database is encrypted with AES-256;
                             a plain one from an earlier version is encrypted at its first start.
                             A PostgreSQL server elsewhere needs sslmode=verify-full; encryption
                             at rest there is the server's.
  --db-connections N         connections kept open to the database [TOVREL_DB_CONNECTIONS] (default 8)
  --allowed-origins LIST     comma-separated origins of the interface that may call the service
                             from a browser or webview [TOVREL_ALLOWED_ORIGINS]
                             (default tovrel://app,http://localhost:5111,http://127.0.0.1:5111)
  --token-secret-file FILE   file holding the token signing secret [TOVREL_TOKEN_SECRET_FILE]
                             (default DIR/token-secret, generated with mode 0600 when absent).
                             TOVREL_TOKEN_SECRET may hold the secret itself (32+ characters);
                             there is no flag for it, because flags show in process lists.
  --tls-cert FILE            PEM certificate: serve HTTPS [TOVREL_TLS_CERT]
  --tls-key FILE             PEM private key of the certificate [TOVREL_TLS_KEY]
  --public-url URL           address callers use to reach this service, for links it hands out
                             (avatars) [TOVREL_PUBLIC_URL] (default from --listen)
  --demo-password-file FILE  file whose first line is the password of the demo accounts
                             [TOVREL_DEMO_PASSWORD_FILE]; TOVREL_DEMO_PASSWORD may hold the
                             password itself. Use one of these two: a password given with
                             --demo-password PASSWORD shows in process lists. Without any, the
                             first start generates one and prints it once. Given on a later
                             start, it resets the demo accounts to it.
  --access-token-ttl SECONDS lifetime of access tokens [TOVREL_ACCESS_TOKEN_TTL] (default 7200)
  --sign-in-failures N       failed sign-ins allowed per user in 15 minutes, four times as many
                             per address [TOVREL_SIGN_IN_FAILURES] (default 5)
  --threads N                request threads [TOVREL_THREADS] (default 32; event streams hold one each)
  --max-body-bytes N         largest request body, file uploads aside [TOVREL_MAX_BODY_BYTES]
                             (default 16777216)
  --quiet                    do not log each request
  --unencrypted-db           keep a new SQLite database unencrypted, to measure what encryption
                             costs (scripts/bench); an encrypted one is refused, never decrypted
  --list-routes              print every call the service answers ("route METHOD ACCESS
                             BODY-LIMIT PATH") and exit, opening no database
                             and listening nowhere
  --version                  print the version and exit
  --help                     print this text and exit
)";
}

}  // namespace tovrel::service

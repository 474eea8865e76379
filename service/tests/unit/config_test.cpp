#include "config.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace tovrel::service {
namespace {

Environment env_of(std::map<std::string, std::string> values) {
  return [values](std::string_view name) -> std::optional<std::string> {
    auto it = values.find(std::string(name));
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

TEST(Config, DefaultsListenOnLoopbackAndKeepDataPerUser) {
  auto c = parse_config({}, env_of({{"HOME", "/home/li"}}));
  ASSERT_TRUE(c) << c.error().message;
  EXPECT_EQ(c->listen_host, "127.0.0.1");
  EXPECT_EQ(c->listen_port, 8787);
  EXPECT_EQ(c->data_dir, "/home/li/.local/share/tovrel-finance");
  EXPECT_EQ(c->database, "/home/li/.local/share/tovrel-finance/tovrel-finance.db");
  EXPECT_EQ(c->token_secret_file, "/home/li/.local/share/tovrel-finance/token-secret");
  EXPECT_EQ(c->public_url, "http://127.0.0.1:8787");
  EXPECT_EQ(c->allowed_origins,
            (std::vector<std::string>{"tovrel://app", "http://localhost:5111", "http://127.0.0.1:5111"}));
  EXPECT_FALSE(c->demo_password);
}

TEST(Config, FlagsWinOverEnvironment) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string host;
    int port;
    std::string data_dir;
  };
  const std::vector<Case> cases = {
      {{}, {{"HOME", "/h"}, {"XDG_DATA_HOME", "/x"}}, "127.0.0.1", 8787, "/x/tovrel-finance"},
      {{}, {{"HOME", "/h"}, {"TOVREL_LISTEN", "127.0.0.2:9000"}}, "127.0.0.2", 9000, "/h/.local/share/tovrel-finance"},
      {{"--listen", "127.0.0.1:9100"}, {{"HOME", "/h"}, {"TOVREL_LISTEN", "127.0.0.2:9000"}}, "127.0.0.1", 9100,
       "/h/.local/share/tovrel-finance"},
      {{"--listen=[::1]:9200", "--data-dir=/d"}, {{"TOVREL_DATA_DIR", "/e"}}, "::1", 9200, "/d"},
      {{"--data-dir", "/d"}, {}, "127.0.0.1", 8787, "/d"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_config(c.args, env_of(c.env));
    ASSERT_TRUE(parsed) << parsed.error().message;
    EXPECT_EQ(parsed->listen_host, c.host);
    EXPECT_EQ(parsed->listen_port, c.port);
    EXPECT_EQ(parsed->data_dir, c.data_dir);
  }
}

TEST(Config, RefusesUnsafeOrMalformedSettings) {
  const std::map<std::string, std::string> home = {{"HOME", "/h"}};
  const std::vector<std::pair<std::vector<std::string>, std::map<std::string, std::string>>> cases = {
      {{"--listen", "0.0.0.0:8787"}, home},  // clear-text passwords over the network
      {{"--listen", "192.168.1.5:8787"}, home},
      {{"--listen", "127.0.0.1"}, home},
      {{"--listen", "127.0.0.1:70000"}, home},
      {{"--listen", "127.0.0.1:80a"}, home},
      {{"--tls-cert", "c.pem"}, home},
      {{"--allowed-origins", "*"}, home},
      {{"--database", "/var/finance.db"}, home},  // a file path belongs to --db
      {{"--db-connections", "0"}, home},
      {{"migrate-data", "--to", "postgresql://h/books"}, home},  // from what?
      {{"migrate-data", "--from", "sqlite:/var/f.db"}, home},    // to where?
      {{"migrate-data", "--from", "/var/f.db", "--to", "postgresql://h/books"}, home},
      {{"--from", "sqlite:/var/f.db"}, home},  // copying belongs to migrate-data
      {{"--to", "postgresql://h/books"}, home},
      {{"--demo-password", "short"}, home},
      {{"--access-token-ttl", "5"}, home},
      {{"--max-body-bytes", "1000"}, home},  // too small for any call's JSON
      {{"--max-body-bytes", "16M"}, home},
      {{"--no-such-flag", "1"}, home},
      {{"--data-dir"}, home},
      {{}, {}},  // nowhere to keep data
      {{}, {{"HOME", "/h"}, {"TOVREL_TOKEN_SECRET", "too-short"}}},
  };
  for (const auto& [args, env] : cases) {
    auto parsed = parse_config(args, env_of(env));
    EXPECT_FALSE(parsed) << (args.empty() ? "(no args)" : args.front());
  }
}

TEST(Config, APostgresUrlChoosesPostgres) {
  for (const std::string flag : {"--db", "--database"}) {
    auto c = parse_config({flag, "postgresql://finance@127.0.0.1:5432/books"}, env_of({{"HOME", "/h"}}));
    ASSERT_TRUE(c) << c.error().message;
    EXPECT_EQ(c->database_url, "postgresql://finance@127.0.0.1:5432/books") << flag;
  }
  auto file = parse_config({"--db", "/var/finance.db"}, env_of({{"HOME", "/h"}}));
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->database_url.empty());
  EXPECT_EQ(file->database, "/var/finance.db");
}

TEST(Config, MigrateDataTakesTheTargetFromTheFlagOrTheEnvironment) {
  auto flag = parse_config({"migrate-data", "--from", "sqlite:/var/f.db", "--to", "postgresql://h/books?sslmode=verify-full"},
                           env_of({{"HOME", "/h"}}));
  ASSERT_TRUE(flag) << flag.error().message;
  EXPECT_EQ(flag->action, Config::Action::migrate_data);
  EXPECT_EQ(flag->copy_from, "/var/f.db");
  EXPECT_EQ(flag->database_url, "postgresql://h/books?sslmode=verify-full");
  auto env = parse_config({"migrate-data", "--from", "sqlite:/var/f.db"},
                          env_of({{"HOME", "/h"}, {"TOVREL_DATABASE_URL", "postgresql://u:secret@127.0.0.1/books"}}));
  ASSERT_TRUE(env) << env.error().message;
  EXPECT_EQ(env->database_url, "postgresql://u:secret@127.0.0.1/books");
}

TEST(Config, PublishReleaseTakesItsOwnVersionFlag) {
  const auto home = env_of({{"HOME", "/h"}});
  auto full = parse_config({"publish-release", "--version", "1.4.0", "--min-version=1.2.0", "--enforcement", "forced",
                            "--channel", "beta", "--database", "postgresql://127.0.0.1/books"},
                           home);
  ASSERT_TRUE(full) << full.error().message;
  EXPECT_EQ(full->action, Config::Action::publish_release);
  EXPECT_EQ(full->release.version, "1.4.0");
  EXPECT_EQ(full->release.min_version, "1.2.0");
  EXPECT_EQ(full->release.enforcement, "forced");
  EXPECT_EQ(full->release.channel, "beta");
  EXPECT_EQ(full->database_url, "postgresql://127.0.0.1/books");

  auto plain = parse_config({"publish-release", "--version", "v2.0.1-rc.1"}, home);
  ASSERT_TRUE(plain) << plain.error().message;
  EXPECT_EQ(plain->release.enforcement, "recommended");
  EXPECT_EQ(plain->release.channel, "stable");
  EXPECT_FALSE(plain->release.min_version);

  const std::vector<std::vector<std::string>> refused = {
      {"publish-release"},
      {"publish-release", "--version"},
      {"publish-release", "--version", "latest"},
      {"publish-release", "--version", "1.4.0", "--enforcement", "optional"},
      {"publish-release", "--version", "1.4.0", "--min-version", "1.10.0"},  // 10 > 4, not "1" < "4"
      {"publish-release", "--version", "1.4.0", "--channel", "stable; DROP"},
      {"--min-version", "1.2.0"},  // not outside publish-release
  };
  for (const auto& args : refused) {
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    EXPECT_FALSE(parse_config(args, home)) << shown;
  }
}

TEST(Config, APostgresServerElsewhereNeedsACheckedTlsConnection) {
  struct Case {
    std::string url;
    std::map<std::string, std::string> env;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"postgresql://finance@127.0.0.1:5432/books", {}, true},
      {"postgresql://finance@localhost/books", {}, true},
      {"postgresql://finance@[::1]:5432/books", {}, true},
      {"postgresql:///books?host=/run/postgresql", {}, true},  // a socket on this machine
      {"postgresql:///books", {}, true},
      {"postgresql://db.example.com/books?sslmode=verify-full", {}, true},
      {"postgresql://db.example.com/books", {{"PGSSLMODE", "verify-full"}}, true},
      {"postgresql://db.example.com/books", {}, false},
      {"postgresql://db.example.com/books?sslmode=require", {}, false},  // encrypted, but to whom?
      {"postgresql://db.example.com/books?sslmode=verify-ca", {}, false},
      {"postgresql://127.0.0.1,db.example.com/books", {}, false},
      {"postgresql://127.0.0.1/books?hostaddr=10.0.0.5", {}, false},
      {"postgresql:///books", {{"PGHOST", "db.example.com"}}, false},
      {"postgresql://db.example.com/books?sslmode=disable", {{"PGSSLMODE", "verify-full"}}, false},
  };
  for (const auto& c : cases) {
    auto env = c.env;
    env["HOME"] = "/h";
    auto parsed = parse_config({"--database", c.url}, env_of(env));
    EXPECT_EQ(static_cast<bool>(parsed), c.ok) << c.url << (parsed ? "" : ": " + parsed.error().message);
  }
  auto refused = parse_config({"--database", "postgresql://finance:hunter2@db.example.com/books"}, env_of({{"HOME", "/h"}}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message.find("hunter2"), std::string::npos) << refused.error().message;
}

TEST(Config, DatabaseKeySettings) {
  auto defaults = parse_config({}, env_of({{"HOME", "/h"}}));
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->database_key_file, "/h/.local/share/tovrel-finance/database-key");
  EXPECT_FALSE(defaults->database_key_file_given);
  EXPECT_FALSE(defaults->database_key);

  auto given = parse_config({"--db-key-file", "/keys/finance"},
                            env_of({{"HOME", "/h"}, {"TOVREL_DB_KEY", std::string(64, 'A')}}));
  ASSERT_TRUE(given) << given.error().message;
  EXPECT_EQ(given->database_key_file, "/keys/finance");
  EXPECT_TRUE(given->database_key_file_given);
  EXPECT_EQ(given->database_key, std::string(64, 'a'));

  auto weak = parse_config({}, env_of({{"HOME", "/h"}, {"TOVREL_DB_KEY", "secret-passphrase"}}));
  ASSERT_FALSE(weak);
  EXPECT_EQ(weak.error().message.find("secret-passphrase"), std::string::npos) << weak.error().message;
}

TEST(Config, NetworkAddressIsAllowedWithTls) {
  auto c = parse_config({"--listen", "0.0.0.0:8443", "--tls-cert", "c.pem", "--tls-key", "k.pem"}, env_of({{"HOME", "/h"}}));
  ASSERT_TRUE(c) << c.error().message;
  EXPECT_TRUE(c->tls());
  EXPECT_EQ(c->public_url, "https://127.0.0.1:8443");
}

TEST(Config, OriginsAndSecretsComeFromEnvironment) {
  auto c = parse_config({}, env_of({{"HOME", "/h"},
                                    {"TOVREL_ALLOWED_ORIGINS", "tovrel://app, https://finance.example.com/"},
                                    {"TOVREL_TOKEN_SECRET", std::string(40, 's')},
                                    {"TOVREL_DEMO_PASSWORD", "long-enough"}}));
  ASSERT_TRUE(c) << c.error().message;
  EXPECT_EQ(c->allowed_origins, (std::vector<std::string>{"tovrel://app", "https://finance.example.com"}));
  EXPECT_EQ(c->token_secret, std::string(40, 's'));
  EXPECT_EQ(c->demo_password, "long-enough");
}

TEST(Config, DemoPasswordComesFromAFileSoItStaysOutOfProcessLists) {
  const auto file = std::filesystem::temp_directory_path() / ("tovrel-demo-password-" + std::to_string(::getpid()));
  const std::map<std::string, std::string> home = {{"HOME", "/h"}};
  for (auto [content, expected] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"from-a-file-1\n", "from-a-file-1"}, {"crlf-ends-it\r\nsecond line", "crlf-ends-it"}, {"short\n", std::nullopt}}) {
    std::ofstream(file) << content;
    auto c = parse_config({"--demo-password-file", file.string()}, env_of(home));
    EXPECT_EQ(c ? c->demo_password : std::nullopt, expected) << content;
  }
  std::filesystem::remove(file);
  EXPECT_FALSE(parse_config({"--demo-password-file", file.string()}, env_of(home)));  // missing file
}

TEST(Config, HelpAndVersionStopBeforeValidation) {
  EXPECT_EQ(parse_config({"--help"}, env_of({}))->action, Config::Action::help);
  EXPECT_EQ(parse_config({"--version"}, env_of({}))->action, Config::Action::version);
}

}  // namespace
}  // namespace tovrel::service

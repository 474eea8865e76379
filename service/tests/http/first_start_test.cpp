/*
 * Runs the service on an empty directory and checks what the first start leaves behind. A
 * generated demo password is printed once to stdout and is found nowhere in the log or data files,
 * and files and directory get private modes. A password given on a later start resets the demo
 * accounts. Tokens stay valid across restarts only while the token-secret file is kept. Processes
 * run in nested scopes, so one has stopped before the next starts on the same data directory.
 */
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

std::string file_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Returns the permission bits, or -1 when stat fails; -1 has every low bit set, so a missing path
// never matches an expected mode.
int mode_of(const std::filesystem::path& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

class FirstStart : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tovrel-first-start-XXXXXX";
    root = mkdtemp(pattern);
    data = root / "data";  // not there yet: the service makes it
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  // With a null password the service generates one or keeps the stored one. A failed start is
  // recorded with its reason and returns null.
  std::unique_ptr<ServiceProcess> start(std::optional<std::string> password) {
    std::string why;
    ServiceOptions options;
    options.demo_password = std::move(password);
    options.data_dir = data;
    auto s = ServiceProcess::start(options, why);
    EXPECT_NE(s, nullptr) << why;
    return s;
  }

  std::filesystem::path root, data;
};

TEST_F(FirstStart, GeneratedPasswordIsPrintedOnceAndKeptOnlyHashed) {
  std::string printed;
  {
    auto s = start(std::nullopt);
    ASSERT_NE(s, nullptr);
    std::smatch m;
    const std::string out = s->stdout_text();
    // The password is taken from the printed line. It must be at least 16 characters, sign in, and
    // be absent from the log.
    ASSERT_TRUE(std::regex_search(out, m, std::regex("password for all of them: (\\S+)"))) << out;
    printed = m[1];
    EXPECT_GE(printed.size(), 16u);
    EXPECT_NE(out.find("演示公司"), std::string::npos);
    EXPECT_EQ(ApiClient(s->base_url()).sign_in("演示公司", "admin", printed).status, 200);
    EXPECT_EQ(s->log_text().find(printed), std::string::npos);
  }
  // After the stop, no file in the data directory holds the password in its bytes, and no file
  // grants any group or other permission.
  for (const auto& entry : std::filesystem::directory_iterator(data)) {
    EXPECT_EQ(file_bytes(entry.path()).find(printed), std::string::npos) << entry.path();
    EXPECT_EQ(mode_of(entry.path()) & 077, 0) << entry.path();
  }
  EXPECT_EQ(mode_of(data), 0700);

  // A second start on the same data prints no password, and the first password still signs in.
  auto again = start(std::nullopt);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->stdout_text().find("password"), std::string::npos) << again->stdout_text();
  EXPECT_EQ(ApiClient(again->base_url()).sign_in("演示公司", "admin", printed).status, 200);
}

TEST_F(FirstStart, GivenPasswordOnALaterStartResetsTheDemoAccounts) {
  {
    auto s = start(std::string("first-Pass-1"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->stdout_text().find("first-Pass-1"), std::string::npos);
  }
  auto s = start(std::string("second-Pass-2"));
  ASSERT_NE(s, nullptr);
  ApiClient c(s->base_url());
  EXPECT_EQ(c.sign_in("演示公司", "admin", "second-Pass-2").status, 200);
  EXPECT_EQ(c.sign_in("云帆贸易", "viewer", "second-Pass-2", "").status, 200);
  // Once a new password has been given, the old one is refused.
  EXPECT_EQ(c.sign_in("演示公司", "admin", "first-Pass-1").status, 401);
}

TEST_F(FirstStart, TokensSurviveARestartButNotAnotherSecret) {
  std::string access;
  {
    auto s = start(std::string("first-Pass-1"));
    ASSERT_NE(s, nullptr);
    access = ApiClient(s->base_url()).sign_in("演示公司", "admin", "first-Pass-1").json["access_token"];
  }
  {
    auto s = start(std::nullopt);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ApiClient(s->base_url()).get("users/me", {access, ""}).status, 200);
  }
  // Removing the token secret makes the next start use a different one, so the earlier token is
  // refused.
  std::filesystem::remove(data / "token-secret");
  auto s = start(std::nullopt);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(ApiClient(s->base_url()).get("users/me", {access, ""}).status, 401);
}

}  // namespace
}  // namespace tovrel::testing

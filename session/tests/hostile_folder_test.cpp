// The runtime folder can be named by an environment variable and is shared by every program of the
// user: a folder or file that another user (or another program) prepared must not plant a session,
// receive the tokens, block the writers or stall a reader.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "session/ipc.h"
#include "session/lock.h"
#include "session/store.h"
#include "session/tests/test_support.h"
#include "session/watch.h"

namespace tovrel::session::testing {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

using HostileFolder = RuntimeDirTest;

constexpr uid_t kOtherUser = 65534;  // nobody

const char* kValidSession =
    R"({"version":1,"accessToken":"planted","refreshToken":"planted","expiresAt":9999999999999,"orgId":"evil",)"
    R"("userKey":"attacker:evil","updatedAt":1,"updatedBy":"attacker"})";

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST_F(HostileFolder, AFolderOfAnotherUserOrOpenToOthersIsNeitherReadNorWritten) {
  struct Case {
    const char* name;
    mode_t mode;
    bool other_owner;
  };
  for (const auto& c : std::vector<Case>{{"another user's private folder", 0700, true},
                                         {"another user's shared folder", 0777, true},
                                         {"own folder writable by everybody", 0777, false},
                                         {"own folder writable by the group", 0770, false}}) {
    SCOPED_TRACE(c.name);
    if (c.other_owner && ::geteuid() != 0) GTEST_SKIP() << "needs root to hand a folder to another user";
    fs::remove_all(dir_);
    put("tovrel-session.json", kValidSession);
    ASSERT_EQ(::chmod(dir_.c_str(), c.mode), 0);
    if (c.other_owner) {
      ASSERT_EQ(::chown(dir_.c_str(), kOtherUser, kOtherUser), 0);
    }

    EXPECT_EQ(read(), std::nullopt) << "a planted session was followed";
    EXPECT_TRUE(read_session_credential().is_null());
    const auto written = write_unlocked(make_session("u1:org9", "mine", "mine", 5));
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().message.find("runtime folder"), std::string::npos) << written.error().message;
    const auto lock = SessionLock::try_acquire();
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error().code, "io");
    // The commands say why at once instead of waiting out the lock and answering "session lock busy".
    const auto started = std::chrono::steady_clock::now();
    WriteSessionArgs args;
    args.access_token = args.refresh_token = "mine";
    args.updated_by = "test";
    const auto command = write_session_credential(args);
    ASSERT_FALSE(command);
    EXPECT_EQ(command.error().message.rfind("session io: runtime folder", 0), 0u) << command.error().message;
    const auto cleared = clear_session_credential();
    ASSERT_FALSE(cleared);
    EXPECT_EQ(cleared.error().message.rfind("session io: runtime folder", 0), 0u) << cleared.error().message;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_FALSE(clear());
    EXPECT_EQ(slurp("tovrel-session.json"), kValidSession) << "the other user's file was touched";
    EXPECT_FALSE(fs::exists(file("tovrel-session.lock")));
  }
}

TEST_F(HostileFolder, OwnFolderAndLockArePrivateFromTheFirstUse) {
  const mode_t old_umask = ::umask(0);
  {
    auto lock = SessionLock::try_acquire();
    ASSERT_TRUE(lock) << lock.error().message;
  }
  ::umask(old_umask);
  EXPECT_EQ(mode_of(dir_), 0700u);
  EXPECT_EQ(mode_of(file("tovrel-session.lock")), 0600u);

  // A folder an older version left readable by others is ours, so it is tightened, not refused.
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  ASSERT_TRUE(write_unlocked(make_session("u1:org9", "a", "r", 5)));
  EXPECT_EQ(mode_of(dir_), 0700u);
  EXPECT_EQ(mode_of(file("tovrel-session.json")), 0600u);
}

// An empty TOVREL_SESSION_RUNTIME_DIR means the working folder: it is checked like any other but
// stays as the user set it.
TEST_F(HostileFolder, TheWorkingFolderIsUsedButNeverTightened) {
  fs::create_directories(dir_);
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  const fs::path previous = fs::current_path();
  fs::current_path(dir_);
  ::setenv(kRuntimeDirEnv, "", 1);
  const bool written = bool(write_unlocked(make_session("u1:org9", "a", "r", 5)));
  const bool locked = bool(SessionLock::try_acquire());
  fs::current_path(previous);
  EXPECT_TRUE(written);
  EXPECT_TRUE(locked);
  EXPECT_EQ(mode_of(dir_), 0755u);
  EXPECT_EQ(mode_of(file("tovrel-session.json")), 0600u);
}

TEST_F(HostileFolder, LinksInTheFolderAreNeverFollowed) {
  const fs::path outside = root_ / "outside";
  std::ofstream(outside) << "untouched";
  fs::create_directories(dir_);
  ASSERT_EQ(::chmod(dir_.c_str(), 0700), 0);

  // The temporary file's old name was the writer's pid: a link planted there received the tokens.
  const fs::path old_temp = file("tovrel-session.tmp." + std::to_string(::getpid()));
  fs::create_symlink(outside, old_temp);
  ASSERT_TRUE(write_unlocked(make_session("u1:org9", "secret-access", "secret-refresh", 5)));
  std::ifstream in(outside);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "untouched");
  EXPECT_FALSE(fs::is_symlink(file("tovrel-session.json")));
  EXPECT_EQ(mode_of(file("tovrel-session.json")), 0600u);
  for (const auto& entry : fs::directory_iterator(dir_)) {
    const auto name = entry.path().filename().string();
    EXPECT_TRUE(name == "tovrel-session.json" || entry.path() == old_temp) << "left behind: " << name;
  }

  // A session file that is a link to someone's file is not a session, and clearing removes the link only.
  fs::remove(file("tovrel-session.json"));
  {
    std::ofstream(outside, std::ios::trunc) << kValidSession;
  }
  fs::create_symlink(outside, file("tovrel-session.json"));
  EXPECT_EQ(read(), std::nullopt);
  ASSERT_TRUE(clear());
  EXPECT_TRUE(fs::exists(outside));

  // A lock that is a link would lock (and create) a file elsewhere.
  fs::create_symlink(root_ / "elsewhere.lock", file("tovrel-session.lock"));
  EXPECT_FALSE(SessionLock::try_acquire());
  EXPECT_FALSE(fs::exists(root_ / "elsewhere.lock"));
}

// Each case once stalled or swelled the reader: a FIFO blocked it for good, /dev/zero grew until
// allocation failed, a 30 MB file cost hundreds of MB. Now each is refused at once.
TEST_F(HostileFolder, ReadingIsBoundedToASmallRegularFile) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> plant;
    const char* error;  // nullptr: reads
  };
  const std::string padded = std::string(kValidSession).substr(0, std::string(kValidSession).size() - 1) + "," +
                             R"("pad":")" + std::string(64 * 1024 - std::string(kValidSession).size() - 10, 'x') + "\"}";
  ASSERT_LE(padded.size(), 64u * 1024u);
  const std::vector<Case> cases{
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "open"},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "not a regular file"},
      {"a 30 MB file", [](const fs::path& p) {
         std::ofstream{p};
         fs::resize_file(p, 30u << 20);
       }, "larger than 64 KiB"},
      {"just under 64 KiB", [&](const fs::path& p) { std::ofstream(p) << padded; }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ASSERT_EQ(::chmod(dir_.c_str(), 0700), 0);
    c.plant(file("tovrel-session.json"));

    auto reading = std::async(std::launch::async, [&] { return read_from(file("tovrel-session.json")); });
    if (reading.wait_for(2s) != std::future_status::ready) {
      // Free the stuck reader before failing, or the test would hang on the future.
      const int fd = ::open(file("tovrel-session.json").c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      FAIL() << "the read did not return";
    }
    const auto session = reading.get();
    if (c.error) {
      ASSERT_FALSE(session);
      EXPECT_NE(session.error().message.find(c.error), std::string::npos) << session.error().message;
    } else {
      ASSERT_TRUE(session) << session.error().message;
      EXPECT_EQ(session->access_token, "planted");
    }
  }
}

TEST_F(HostileFolder, StartingTheWatcherDoesNotWaitOnAStuckFile) {
  fs::create_directories(dir_);
  ASSERT_EQ(::chmod(dir_.c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo(file("tovrel-session.json").c_str(), 0600), 0);
  auto started = std::async(std::launch::async, [] { return spawn_session_watcher(50ms, [](const std::string&, const nlohmann::json&) {}); });
  if (started.wait_for(2s) != std::future_status::ready) {
    const int fd = ::open(file("tovrel-session.json").c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    FAIL() << "starting the watcher waited on the FIFO";
  }
  EXPECT_TRUE(started.get());
}

}  // namespace
}  // namespace tovrel::session::testing

/*
 * Tests the session store through several routes: key derivation in user_key_of, the choice of
 * runtime folder, the exact JSON text and file modes a write produces, the freshness rule that
 * decides whether a write replaces the stored session, which foreign files still parse, clearing,
 * and the causes carried by I/O errors. Fixture tests start in an empty, not yet created runtime
 * folder. write_to, read_from and clear_at take an explicit path, while write_unlocked, read and
 * clear find the file through the runtime-folder environment variable.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "session/store.h"
#include "session/tests/test_support.h"

namespace tovrel::session::testing {
namespace {
namespace fs = std::filesystem;

using StoreTest = RuntimeDirTest;

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
// bits. If stat fails, the zeroed struct yields 0.
mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// A non-empty user key is used as it is. Otherwise the key is ":" plus the org id, or "__legacy__"
// when both are empty or absent. An empty string counts the same as absent.
TEST(UserKey, PrefersUserKeyThenOrgThenLegacy) {
  struct Case {
    std::optional<std::string> user_key, org_id;
    std::string expected;
  };
  for (const auto& c : std::vector<Case>{{"u1:org9", "org9", "u1:org9"},
                                         {std::nullopt, "org9", ":org9"},
                                         {"", "org9", ":org9"},
                                         {"", "", "__legacy__"},
                                         {std::nullopt, std::nullopt, "__legacy__"}}) {
    Session s;
    s.user_key = c.user_key;
    s.org_id = c.org_id;
    EXPECT_EQ(user_key_of(s), c.expected) << c.user_key.value_or("<none>") << " / " << c.org_id.value_or("<none>");
  }
}

// An empty variable is still honoured and yields an empty path. Only an unset variable falls back
// to $HOME/.tovrel/runtime. HOME is restored afterwards, as an empty string if it had been unset.
TEST(RuntimeDir, EnvironmentWinsEvenWhenEmptyElseHomeFolder) {
  ::setenv("TOVREL_SESSION_RUNTIME_DIR", "", 1);
  EXPECT_EQ(runtime_dir(), fs::path(""));
  ::setenv("TOVREL_SESSION_RUNTIME_DIR", "/x/y", 1);
  EXPECT_EQ(runtime_dir(), fs::path("/x/y"));
  ::unsetenv("TOVREL_SESSION_RUNTIME_DIR");
  const char* home = std::getenv("HOME");
  const std::string saved = home ? home : "";
  ::setenv("HOME", "/home/ada", 1);
  EXPECT_EQ(runtime_dir(), fs::path("/home/ada/.tovrel/runtime"));
  ::setenv("HOME", saved.c_str(), 1);
}

// Other programs read this text; key order, indentation and left-out keys are the contract.
TEST_F(StoreTest, WritesTheExactTextInAPrivateNewFolder) {
  // Under umask 022 a default folder and file would get 0755 and 0644, so the 0700 and 0600 checks
  // below show that the store sets private modes itself.
  const mode_t old_umask = ::umask(022);
  Session full = make_session("u1:org9", "acc", "ref", 1700000000000, 1699999000000);
  full.id_token = "idt";
  full.scopes = {"finance", "erp"};
  ASSERT_TRUE(write_to(file("tovrel-session.json"), full));
  ::umask(old_umask);

  // The expected text has two-space indentation, this key order, and no trailing newline.
  EXPECT_EQ(slurp("tovrel-session.json"), R"({
  "version": 1,
  "accessToken": "acc",
  "refreshToken": "ref",
  "idToken": "idt",
  "expiresAt": 1700000000000,
  "orgId": "org9",
  "userKey": "u1:org9",
  "scopes": [
    "finance",
    "erp"
  ],
  "updatedAt": 1699999000000,
  "updatedBy": "test"
})");
  // The fixture leaves dir_ uncreated, so this mode comes from the write that created it.
  EXPECT_EQ(mode_of(dir_), 0700u);
  EXPECT_EQ(mode_of(file("tovrel-session.json")), 0600u);

  // Absent optional fields (idToken, orgId, userKey) are left out of the text, but an empty scopes
  // list is still written as [].
  Session bare = make_session(std::nullopt, "a", "r", 5, 6);
  bare.org_id.reset();
  bare.scopes.clear();
  ASSERT_TRUE(write_to(file("tovrel-session.json"), bare));
  EXPECT_EQ(slurp("tovrel-session.json"), R"({
  "version": 1,
  "accessToken": "a",
  "refreshToken": "r",
  "expiresAt": 5,
  "scopes": [],
  "updatedAt": 6,
  "updatedBy": "test"
})");
  EXPECT_EQ(read_from(file("tovrel-session.json")).value(), bare);
}

// Rule traced from the cases: for the same user key, an incoming session replaces the stored one
// only if its expiry is later, or equal with identical access and refresh tokens. For example,
// with stored expiry 1000 and tokens acc/ref, incoming acc2/ref2 at 1000 is ignored but at 1001
// replaces. A different user key, or no file, always replaces.
TEST_F(StoreTest, FreshnessRuleDecidesWhetherAWriteReplacesTheFile) {
  struct Case {
    const char* name;
    std::optional<Session> stored;  // none: no file
    Session incoming;
    bool replaces;
  };
  const Session stored = make_session("u1:org9", "acc", "ref", 1000);
  Session org_only = make_session(std::nullopt, "acc2", "ref2", 500);
  const std::vector<Case> cases{
      {"same tokens, earlier expiry", stored, make_session("u1:org9", "acc", "ref", 999, 2), false},
      {"same tokens, same expiry", stored, make_session("u1:org9", "acc", "ref", 1000, 2), true},
      {"same tokens, later expiry", stored, make_session("u1:org9", "acc", "ref", 1001, 2), true},
      {"new tokens, same expiry", stored, make_session("u1:org9", "acc2", "ref2", 1000, 2), false},
      {"new refresh token only, same expiry", stored, make_session("u1:org9", "acc", "ref2", 1000, 2), false},
      {"new tokens, later expiry", stored, make_session("u1:org9", "acc2", "ref2", 1001, 2), true},
      {"other user, earlier expiry", stored, make_session("u2:org9", "acc", "ref", 1, 2), true},
      {"org-derived key differs from explicit user key", stored, make_session(std::nullopt, "x", "y", 1, 2), true},
      {"explicit \":org9\" is the same user as org-only", org_only, make_session(":org9", "acc3", "ref3", 500, 2),
       false},
      {"no file yet", std::nullopt, make_session("u1:org9", "acc", "ref", 1, 2), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is cleared before each case so no case sees the previous case's file.
    ASSERT_TRUE(clear_at(file("tovrel-session.json")));
    if (c.stored) {
      ASSERT_TRUE(write_to(file("tovrel-session.json"), *c.stored));
    }
    ASSERT_TRUE(write_to(file("tovrel-session.json"), c.incoming));  // a skipped write is a success
    const auto now = read_from(file("tovrel-session.json"));
    ASSERT_TRUE(now);
    // Comparing whole sessions tells which side won, since both outcomes return success.
    EXPECT_EQ(*now, c.replaces ? c.incoming : *c.stored);
  }
}

// A truncated file cannot be parsed, and the write then replaces it as if no file were there.
TEST_F(StoreTest, AnUnreadableFileIsReplacedByTheNextWrite) {
  put("tovrel-session.json", "{\"version\": 1, \"accessTo");
  const Session incoming = make_session("u1:org9", "acc", "ref", 1);
  ASSERT_TRUE(write_to(file("tovrel-session.json"), incoming));
  EXPECT_EQ(read_from(file("tovrel-session.json")).value(), incoming);
}

// Unknown keys, a higher version number and a null idToken are all accepted. A missing accessToken
// or updatedBy, a fractional expiresAt, a non-string scope, and non-JSON or empty text are
// rejected with messages naming the cause.
TEST_F(StoreTest, ReadsWhatOtherProgramsMayHaveWritten) {
  struct Case {
    const char* text;
    const char* error;  // substring of the error; nullptr: reads
  };
  const std::vector<Case> cases{
      {R"({"version":1})", "missing field `accessToken`"},
      {R"({"version":1,"accessToken":"a","refreshToken":"r","expiresAt":5,"updatedAt":6,"updatedBy":"x"})", nullptr},
      {R"({"version":7,"accessToken":"a","refreshToken":"r","expiresAt":5,"updatedAt":6,"updatedBy":"x",
          "idToken":null,"future":{"a":1}})", nullptr},
      {R"({"version":1,"accessToken":"a","refreshToken":"r","expiresAt":5.5,"updatedAt":6,"updatedBy":"x"})",
       "expiresAt"},
      {R"({"version":1,"accessToken":"a","refreshToken":"r","expiresAt":5,"updatedAt":6})",
       "missing field `updatedBy`"},
      {R"({"version":1,"accessToken":"a","refreshToken":"r","expiresAt":5,"updatedAt":6,"updatedBy":"x",
          "scopes":["a",2]})", "scopes"},
      {"not json", "parse"},
      {"", "parse"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    put("tovrel-session.json", c.text);
    auto s = read_from(file("tovrel-session.json"));
    if (c.error) {
      ASSERT_FALSE(s);
      EXPECT_NE(s.error().message.find(c.error), std::string::npos) << s.error().message;
      // read() gives no session for an unreadable file instead of failing.
      EXPECT_EQ(read(), std::nullopt);
    } else {
      ASSERT_TRUE(s) << s.error().message;
      EXPECT_TRUE(s->scopes.empty());
      EXPECT_FALSE(s->id_token || s->org_id || s->user_key);
      EXPECT_EQ(s->expires_at, 5);
      EXPECT_EQ(read(), *s);
    }
  }
}

TEST_F(StoreTest, ClearRemovesTheFileAndAMissingFileIsFine) {
  ASSERT_TRUE(write_unlocked(make_session("u1:org9", "a", "r", 1)));
  ASSERT_TRUE(read());
  EXPECT_TRUE(clear());
  EXPECT_FALSE(fs::exists(file("tovrel-session.json")));
  // A second clear on an already missing file still succeeds.
  EXPECT_TRUE(clear());
}

TEST_F(StoreTest, FailuresCarryTheCause) {
  // A directory in the file's place: rename and unlink both fail, even for root.
  fs::create_directories(file("tovrel-session.json") / "occupied");
  auto written = write_unlocked(make_session("u1:org9", "a", "r", 1));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, "io");
  EXPECT_NE(written.error().message.find("rename"), std::string::npos) << written.error().message;
  auto cleared = clear();
  ASSERT_FALSE(cleared);
  EXPECT_NE(cleared.error().message.find("tovrel-session.json"), std::string::npos) << cleared.error().message;

  ::setenv(kRuntimeDirEnv, (file("tovrel-session.json") / "occupied" / "x").c_str(), 1);
  fs::remove(file("tovrel-session.json") / "occupied");
  std::ofstream(file("tovrel-session.json") / "occupied") << "a file where a folder should be";
  auto no_folder = write_unlocked(make_session("u1:org9", "a", "r", 1));
  ASSERT_FALSE(no_folder);
  EXPECT_NE(no_folder.error().message.find("create folder"), std::string::npos) << no_folder.error().message;
}

}  // namespace
}  // namespace tovrel::session::testing

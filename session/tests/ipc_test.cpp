/*
 * Tests the session commands of ipc.h against a fresh runtime folder. parse_write_args must accept
 * or reject interface arguments with exact message texts. The expectedSession guard refuses writes
 * made from a stale view. The logout marker and the audit log follow sign-out and the next write.
 * The read view keeps a fixed key order. Folder failures reach callers with set message prefixes.
 * Tests write real files and use the fixture's file, put and slurp helpers to set up and inspect
 * them.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "session/ipc.h"
#include "session/tests/test_support.h"

namespace tovrel::session::testing {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// The exact compact view expected while a logout marker exists and no session can be read: empty
// tokens, null optionals, updatedBy "logout" and updatedAt 0.
constexpr const char* kSignedOutView =
    R"({"loggedOut":true,"accessToken":"","refreshToken":"","idToken":null,"expiresAt":0,"orgId":null,)"
    R"("userKey":"","scopes":[],"updatedBy":"logout","updatedAt":0})";

// The refresh token is derived from the access token ("acc" gives "ref-acc"), so one argument
// yields two distinct tokens. Passing json() or nullptr as user_key stores a session without a
// user key.
json write_args(const std::string& access, std::int64_t expires_at, json user_key = "u1:org9") {
  return {{"accessToken", access},  {"refreshToken", "ref-" + access}, {"idToken", nullptr},
          {"expiresAt", expires_at}, {"orgId", "org9"},                {"userKey", user_key},
          {"scopes", {"finance"}},   {"updatedBy", "desktop"}};
}

// A parse failure is returned unchanged, so callers can tell argument errors from store errors.
Result<void> write_json(const json& args) {
  auto parsed = parse_write_args(args);
  if (!parsed) return parsed.error();
  return write_session_credential(*parsed);
}

// Each case edits a copy of `valid` and must either parse or fail with exactly the given text. The
// expiry cases mark the boundary: -5 and the largest i64 pass, while 2^63, text and 1.5 fail.
TEST(ParseWriteArgs, RefusesWhatTheBridgeMustNotPassOn) {
  struct Case {
    const char* name;
    std::function<void(json&)> edit;
    const char* error;  // exact message; nullptr: accepted
  };
  const json valid = write_args("acc", 1700000000000);
  const std::vector<Case> cases{
      {"as sent by the interface", [](json&) {}, nullptr},
      {"nullable keys left out", [](json& a) { a.erase("idToken"), a.erase("orgId"), a.erase("userKey"); }, nullptr},
      {"negative expiry", [](json& a) { a["expiresAt"] = -5; }, nullptr},
      {"largest i64", [](json& a) { a["expiresAt"] = std::numeric_limits<std::int64_t>::max(); }, nullptr},
      {"guard of nulls", [](json& a) { a["expectedSession"] = {{"accessToken", nullptr}, {"updatedAt", nullptr}}; },
       nullptr},
      {"missing access token", [](json& a) { a.erase("accessToken"); },
       "invalid args `accessToken` for command `write_session_credential`: missing required key"},
      {"missing scopes", [](json& a) { a.erase("scopes"); },
       "invalid args `scopes` for command `write_session_credential`: missing required key"},
      {"expiry as text", [](json& a) { a["expiresAt"] = "1700000000000"; },
       "invalid args `expiresAt` for command `write_session_credential`: expected i64"},
      {"expiry with a fraction", [](json& a) { a["expiresAt"] = 1.5; },
       "invalid args `expiresAt` for command `write_session_credential`: expected i64"},
      {"expiry beyond i64", [](json& a) { a["expiresAt"] = std::uint64_t{1} << 63; },
       "invalid args `expiresAt` for command `write_session_credential`: expected i64"},
      {"scope not a string", [](json& a) { a["scopes"] = {"finance", 1}; },
       "invalid args `scopes` for command `write_session_credential`: expected array of strings"},
      {"updatedBy null", [](json& a) { a["updatedBy"] = nullptr; },
       "invalid args `updatedBy` for command `write_session_credential`: expected string"},
      {"idToken a number", [](json& a) { a["idToken"] = 5; },
       "invalid args `idToken` for command `write_session_credential`: expected string or null"},
      {"guard not an object", [](json& a) { a["expectedSession"] = "acc"; },
       "invalid args `expectedSession` for command `write_session_credential`: expected object or null"},
      {"guard time with a fraction", [](json& a) { a["expectedSession"] = {{"updatedAt", 1.5}}; },
       "invalid args `expectedSession.updatedAt` for command `write_session_credential`: expected i64 or null"},
      {"guard token a number", [](json& a) { a["expectedSession"] = {{"accessToken", 1}}; },
       "invalid args `expectedSession.accessToken` for command `write_session_credential`: expected string or null"},
      {"arguments not an object", [](json& a) { a = json::array(); },
       "invalid args for command `write_session_credential`: expected an object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json args = valid;
    c.edit(args);
    auto parsed = parse_write_args(args);
    if (c.error) {
      ASSERT_FALSE(parsed);
      EXPECT_EQ(parsed.error().message, c.error);
    } else {
      EXPECT_TRUE(parsed) << parsed.error().message;
    }
  }

  // Checks the field mapping one by one. A null refresh token in the guard parses to nullopt,
  // which is distinct from an empty string.
  json full = valid;
  full["idToken"] = "idt";
  full["expectedSession"] = {{"accessToken", "a0"}, {"refreshToken", nullptr}, {"userKey", "u1:org9"}, {"updatedAt", 7}};
  auto parsed = parse_write_args(full);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->access_token, "acc");
  EXPECT_EQ(parsed->refresh_token, "ref-acc");
  EXPECT_EQ(parsed->id_token, "idt");
  EXPECT_EQ(parsed->expires_at, 1700000000000);
  EXPECT_EQ(parsed->org_id, "org9");
  EXPECT_EQ(parsed->user_key, "u1:org9");
  EXPECT_EQ(parsed->scopes, std::vector<std::string>{"finance"});
  EXPECT_EQ(parsed->updated_by, "desktop");
  ASSERT_TRUE(parsed->expected_session);
  EXPECT_EQ(parsed->expected_session->access_token, "a0");
  EXPECT_EQ(parsed->expected_session->refresh_token, std::nullopt);
  EXPECT_EQ(parsed->expected_session->updated_at, 7);
}

class SessionCommands : public RuntimeDirTest {
 protected:
  // read().value() throws when no session is stored, so a case that expected one fails loudly
  // instead of reading garbage.
  std::int64_t stored_updated_at() const { return read().value().updated_at; }
};

// Each guard builder receives the stored updatedAt, so a case can match it exactly or miss it by
// an offset; `nulls` is a guard that expects no session at all.
TEST_F(SessionCommands, GuardRefusesAWriteBasedOnAStaleView) {
  enum class Before { Nothing, Session, Marker, OrgOnlySession };
  struct Case {
    const char* name;
    Before before;
    std::function<json(std::int64_t stored_at)> guard;  // json() for no guard
    bool allowed;
  };
  const auto full = [](std::string user_key, std::int64_t offset) {
    return [user_key, offset](std::int64_t at) {
      return json{{"accessToken", "acc"}, {"refreshToken", "ref-acc"}, {"userKey", user_key}, {"updatedAt", at + offset}};
    };
  };
  const auto nulls = [](std::int64_t) {
    return json{{"accessToken", nullptr}, {"refreshToken", nullptr}, {"userKey", nullptr}, {"updatedAt", nullptr}};
  };
  const std::vector<Case> cases{
      {"expects nothing, nothing there", Before::Nothing, nulls, true},
      {"expects nothing, signed out meanwhile", Before::Marker, nulls, false},
      {"expects nothing, signed in meanwhile", Before::Session, nulls, false},
      {"expects a session, nothing there", Before::Nothing, full("u1:org9", 0), false},
      {"expects exactly the stored session", Before::Session, full("u1:org9", 0), true},
      {"stored session re-saved since", Before::Session, full("u1:org9", 1), false},
      {"guard without user key", Before::Session,
       [](std::int64_t at) { return json{{"accessToken", "acc"}, {"refreshToken", "ref-acc"}, {"updatedAt", at}}; },
       false},
      {"user key derived from the organisation", Before::OrgOnlySession, full(":org9", 0), true},
      {"no guard at all", Before::Session, [](std::int64_t) { return json(); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no session and no marker; clear succeeds even when nothing is stored.
    ASSERT_TRUE(clear());
    fs::remove(file("tovrel-session.logout"));
    std::int64_t stored_at = 0;
    if (c.before == Before::Session || c.before == Before::OrgOnlySession) {
      ASSERT_TRUE(write_json(write_args("acc", 1000, c.before == Before::Session ? json("u1:org9") : json())));
      stored_at = stored_updated_at();
    }
    if (c.before == Before::Marker) put("tovrel-session.logout", "1");
    const std::string file_before = slurp("tovrel-session.json");

    // Expiry 2000 is later than the stored 1000, so the freshness rule never skips these writes
    // and any refusal comes from the guard alone.
    json args = write_args("renewed", 2000, c.before == Before::OrgOnlySession ? json() : json("u1:org9"));
    args["expectedSession"] = c.guard(stored_at);
    auto written = write_json(args);
    if (c.allowed) {
      ASSERT_TRUE(written) << written.error().message;
      EXPECT_EQ(read().value().access_token, "renewed");
      EXPECT_FALSE(fs::exists(file("tovrel-session.logout")));
    } else {
      ASSERT_FALSE(written);
      EXPECT_EQ(written.error().message, "session changed");
      EXPECT_EQ(slurp("tovrel-session.json"), file_before);
      // A refused write leaves the marker exactly as it found it: present only in the Marker case.
      EXPECT_EQ(fs::exists(file("tovrel-session.logout")), c.before == Before::Marker);
    }
  }
}

TEST_F(SessionCommands, LogoutMarkerLastsFromSignOutUntilTheNextWrite) {
  EXPECT_EQ(read_session_credential(), nullptr);
  // The stamp must lie between the clock readings taken before and after the write, which shows
  // the writer sets updatedAt itself.
  const std::int64_t before = now_ms();
  ASSERT_TRUE(write_json(write_args("acc", 1000)));
  const std::int64_t stamped = stored_updated_at();
  EXPECT_GE(stamped, before);
  EXPECT_LE(stamped, now_ms());

  ASSERT_TRUE(clear_session_credential());
  EXPECT_FALSE(fs::exists(file("tovrel-session.json")));
  const std::string marker = slurp("tovrel-session.logout");
  ASSERT_FALSE(marker.empty());
  // The marker holds only digits within a minute of now_ms, so it is a millisecond timestamp of
  // the sign-out.
  EXPECT_EQ(marker.find_first_not_of("0123456789"), std::string::npos) << marker;
  EXPECT_NEAR(static_cast<double>(std::stoll(marker)), static_cast<double>(now_ms()), 60'000.0);
  EXPECT_EQ(read_session_credential().dump(), kSignedOutView);

  // Signing out again with nothing stored still succeeds and is audited again.
  ASSERT_TRUE(clear_session_credential());
  // Each line must be compact JSON with keys in the order at, event, pid, process. There are two
  // lines because the second sign-out is audited even with nothing to remove.
  std::istringstream audit(slurp("tovrel-session.audit.jsonl"));
  int lines = 0;
  for (std::string line; std::getline(audit, line); ++lines) {
    const auto entry = nlohmann::ordered_json::parse(line);
    std::vector<std::string> keys;
    for (const auto& item : entry.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"at", "event", "pid", "process"}));
    EXPECT_EQ(entry["event"], "explicit_logout");
    EXPECT_EQ(entry["pid"], ::getpid());
    EXPECT_EQ(entry["process"], "tovrel_session_tests");
    EXPECT_EQ(line, entry.dump());  // compact
  }
  EXPECT_EQ(lines, 2);
  struct stat st {};
  // The audit log gets mode 0600 like the session file.
  ASSERT_EQ(::stat(file("tovrel-session.audit.jsonl").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ASSERT_TRUE(write_json(write_args("acc", 1000)));
  EXPECT_FALSE(fs::exists(file("tovrel-session.logout")));
  EXPECT_EQ(read_session_credential()["loggedOut"], false);

  // Even a write the freshness rule skips ends the signed-out state.
  put("tovrel-session.logout", "1");
  const std::string stored = slurp("tovrel-session.json");
  // Same tokens with expiry 999 against a stored 1000: is_fresh returns 999 >= 1000, which is
  // false, so the file stays byte for byte while the command still succeeds and removes the
  // marker.
  ASSERT_TRUE(write_json(write_args("acc", 999)));
  EXPECT_EQ(slurp("tovrel-session.json"), stored);
  EXPECT_FALSE(fs::exists(file("tovrel-session.logout")));
}

TEST_F(SessionCommands, ReadViewShowsTheStoredSessionInContractOrder) {
  // The userKey is stored as null, yet the view shows ":org9": the view reports the key as
  // user_key_of derives it.
  ASSERT_TRUE(write_json(write_args("acc", 1700000000000, nullptr)));
  const std::string expected = R"({"loggedOut":false,"accessToken":"acc","refreshToken":"ref-acc","idToken":null,)"
                               R"("expiresAt":1700000000000,"orgId":"org9","userKey":":org9","scopes":["finance"],)"
                               R"("updatedBy":"desktop","updatedAt":)" +
                               std::to_string(stored_updated_at()) + "}";
  EXPECT_EQ(read_session_credential().dump(), expected);
}

TEST_F(SessionCommands, MalformedFileReadsAsNoSession) {
  // A file with missing fields, a truncated file and an array each read as no session: null
  // without a marker, the signed-out view with one.
  for (const char* text : {"{\"version\":1}", "{\"version\":1,\"accessToken\":", "[]"}) {
    SCOPED_TRACE(text);
    put("tovrel-session.json", text);
    fs::remove(file("tovrel-session.logout"));
    EXPECT_EQ(read_session_credential(), nullptr);
    put("tovrel-session.logout", "1");
    EXPECT_EQ(read_session_credential().dump(), kSignedOutView);
  }
}

TEST_F(SessionCommands, FailuresReachTheInterfaceAsTheTextsItMatches) {
  // A non-empty folder at the session path makes renameat fail on write and unlinkat fail on
  // clear, which checks the "session io: rename " and "session io: remove " prefixes.
  fs::create_directories(file("tovrel-session.json") / "occupied");
  auto written = write_json(write_args("acc", 1));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message.rfind("session io: rename ", 0), 0u) << written.error().message;

  auto cleared = clear_session_credential();
  ASSERT_FALSE(cleared);
  EXPECT_EQ(cleared.error().message.rfind("session io: remove ", 0), 0u) << cleared.error().message;
  fs::remove_all(file("tovrel-session.json"));

  // A marker that cannot be written stops the sign-out before the session is touched, and its
  // failure text goes out bare.
  ASSERT_TRUE(write_json(write_args("acc", 1)));
  fs::remove(file("tovrel-session.logout"));
  // The marker path is made a non-empty folder so that the marker cannot be written. The bare
  // error text, the still readable session and the missing audit log show that the marker is
  // written before the session is removed or the sign-out is audited.
  fs::create_directories(file("tovrel-session.logout") / "occupied");
  cleared = clear_session_credential();
  ASSERT_FALSE(cleared);
  EXPECT_EQ(cleared.error().message.rfind("session io: ", 0), std::string::npos);
  EXPECT_NE(cleared.error().message.find("tovrel-session.logout"), std::string::npos) << cleared.error().message;
  EXPECT_TRUE(read());
  EXPECT_FALSE(fs::exists(file("tovrel-session.audit.jsonl")));
}

}  // namespace
}  // namespace tovrel::session::testing

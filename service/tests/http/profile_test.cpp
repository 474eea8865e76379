/*
 * Checks the signed-in user's profile and avatar over HTTP: the profile fields, and an uploaded
 * image served back without a token. It also covers the size, type and field checks on uploads,
 * and which preset addresses are taken. Uploads and presets replace one another as the user's one
 * avatar. A second suite, with a looser sign-in limit, sends SQL metacharacters through every text
 * field and checks they are stored and matched as plain text.
 */
#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using ProfileApi = ServiceSuite<DefaultService>;

// The PNG file signature followed by 18 further bytes. The lengths are given explicitly because
// the literals hold NUL bytes, which would otherwise end the strings early.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\rIHDR-test-image", 18);

TEST_F(ProfileApi, ProfileDescribesTheSignedInUser) {
  SignedIn s = second_admin();
  Reply me = client().get("users/me", s.auth());
  ASSERT_EQ(me.status, 200) << me.body;
  EXPECT_EQ(me.json["username"], "admin");
  EXPECT_EQ(me.json["displayName"], "云帆财务");
  EXPECT_EQ(me.json["email"], "finance@yunfan.tovrel.example");
  EXPECT_EQ(me.json["companyName"], "云帆贸易");
  EXPECT_EQ(me.json["orgId"], s.org_id);
  // An unset avatar comes back as JSON null, not as an empty string.
  EXPECT_TRUE(me.json["avatarUrl"].is_null());
}

TEST_F(ProfileApi, UploadedAvatarIsStoredAndServedBack) {
  SignedIn s = demo_admin();
  Reply up = client().upload("users/me/avatar", "file", kPng, "avatar.png", "image/png", s.auth());
  ASSERT_EQ(up.status, 200) << up.body;
  const std::string url = up.json["avatarUrl"];
  // The avatar address is absolute, built on the service's own base URL under /api/v1/avatars/.
  ASSERT_EQ(url.rfind(service().base_url() + "/api/v1/avatars/", 0), 0u) << url;
  EXPECT_EQ(client().get("users/me", s.auth()).json["avatarUrl"], url);

  // Fetched the way an <img> does: no token.
  auto image = client().raw().Get(url.substr(service().base_url().size()).c_str());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->status, 200);
  // The bytes served back are exactly the bytes uploaded.
  EXPECT_EQ(image->body, kPng);
  EXPECT_EQ(image->get_header_value("Content-Type"), "image/png");
  // nosniff keeps browsers to the declared image type instead of guessing one from the content.
  EXPECT_EQ(image->get_header_value("X-Content-Type-Options"), "nosniff");

  // A new choice replaces the old picture, which is no longer served.
  ASSERT_EQ(client().post("users/me/avatar/preset", {{"presetUrl", "https://avatars.example.com/a.svg"}}, s.auth()).status,
            200);
  // After the preset replaces it, the old upload address answers 404. The arrow assumes some
  // response arrives.
  EXPECT_EQ(client().raw().Get(url.substr(service().base_url().size()).c_str())->status, 404);
}

TEST_F(ProfileApi, AvatarUploadsAreLimitedInSizeAndType) {
  SignedIn s = demo_admin();
  struct Case {
    std::string name, content, file_name, declared_type;
    int status;
  };
  // The first case is 2 MiB plus the 26 PNG bytes, just over the limit, so it gets 413. HTML under
  // a PNG name and type gets 415, which shows the content itself is inspected. An SVG is refused
  // as a type, and an empty file is a bad request.
  const std::vector<Case> cases = {
      {"over 2 MiB", kPng + std::string(2 * 1024 * 1024, 'x'), "avatar.png", "image/png", 413},
      {"html named png", "<html><script>alert(1)</script>", "avatar.png", "image/png", 415},
      {"svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "avatar.svg", "image/svg+xml", 415},
      {"empty", "", "avatar.png", "image/png", 400},
  };
  for (const auto& c : cases) {
    Reply r = client().upload("users/me/avatar", "file", c.content, c.file_name, c.declared_type, s.auth());
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
    // Every refusal carries a readable message, not just a status.
    EXPECT_FALSE(r.message().empty()) << c.name;
  }
  // The image must come in the form field named file, and uploading needs a token.
  EXPECT_EQ(client().upload("users/me/avatar", "picture", kPng, "avatar.png", "image/png", s.auth()).status, 400);
  EXPECT_EQ(client().upload("users/me/avatar", "file", kPng, "avatar.png", "image/png", {}).status, 401);
  // A well-formed but unknown id and an encoded path escape both answer 404.
  EXPECT_EQ(client().get("avatars/" + std::string(32, 'f')).status, 404);
  EXPECT_EQ(client().get("avatars/..%2F..%2Fetc%2Fpasswd").status, 404);
}

TEST_F(ProfileApi, PresetAvatarTakesOnlySafeAddresses) {
  SignedIn s = demo_admin();
  Reply ok = client().post("users/me/avatar/preset", {{"presetUrl", "tovrel://app/avatars/07.png"}}, s.auth());
  ASSERT_EQ(ok.status, 200);
  EXPECT_EQ(ok.json["avatarUrl"], "tovrel://app/avatars/07.png");
  for (const std::string url : {"javascript:alert(1)", "data:text/html,hi", ""})
    EXPECT_EQ(client().post("users/me/avatar/preset", {{"presetUrl", url}}, s.auth()).status, 400) << url;
  EXPECT_EQ(client().get("users/me", s.auth()).json["avatarUrl"], "tovrel://app/avatars/07.png");
}

// Every text the service accepts is bound as a parameter: SQL metacharacters arrive as the text
// they are, find nothing they should not, and break nothing. The many failed sign-ins this sends
// must not trip the sign-in limit, so this suite's service allows more.
struct LenientLimit {
  // Raises the sign-in failure limit to 100 for this suite's service.
  static ServiceOptions get() {
    ServiceOptions o;
    o.extra_args = {"--sign-in-failures", "100"};
    return o;
  }
};
using SqlTextApi = ServiceSuite<LenientLimit>;

TEST_F(SqlTextApi, MetacharactersInEveryTextFieldStayText) {
  // Each text sends three failed sign-ins, 18 across the six texts, which is why the limit is
  // raised.
  const std::vector<std::string> texts = {"' OR '1'='1", "admin'--", "x\"; DROP TABLE users; --",
                                          "'); DELETE FROM sessions; --", "%_\\%", "1; SELECT * FROM users"};
  SignedIn s = demo_admin();
  for (const auto& text : texts) {
    // Sign-in fields: an ordinary failure, never a match.
    for (const auto& body : {nlohmann::json{{"companyName", text}, {"username", "admin"}, {"password", kDemoPassword}},
                             nlohmann::json{{"companyName", "演示公司"}, {"username", text}, {"password", kDemoPassword}},
                             nlohmann::json{{"companyName", "演示公司"}, {"username", "admin"}, {"password", text}}}) {
      Reply r = client().post("auth/headless-login", body);
      EXPECT_EQ(r.status, 401) << text;
    }
    // A text as refresh token or organisation id is an ordinary 401, and as an SSO ticket an
    // ordinary 400.
    EXPECT_EQ(client().post("auth/refresh", {{"refreshToken", text}, {"organizationId", text}}).status, 401) << text;
    EXPECT_EQ(client().post("auth/sso/exchange", {{"ticket", text}}).status, 400) << text;

    // Stored texts come back exactly, and as a filter a text matches only itself.
    nlohmann::json sent = {{"title", text}, {"body", text}, {"category", text}, {"type", text}, {"data", {{text, text}}}};
    Reply made = client().post("notifications", sent, s.auth());
    ASSERT_EQ(made.status, 201) << made.body;
    // The text is URL-encoded so that %, _ and the backslash reach the server literally. Read as a
    // LIKE pattern, "%_\%" would match every category; a total of 1 shows it matched only its own
    // notice.
    Reply listed = client().get("notifications?limit=50&category=" + url_encode(text), s.auth());
    ASSERT_EQ(listed.status, 200) << text;
    EXPECT_EQ(listed.json["total"], 1) << text;
    ASSERT_EQ(listed.json["data"].size(), 1u) << text;
    const auto& n = listed.json["data"][0];
    EXPECT_EQ(n["title"], text);
    EXPECT_EQ(n["body"], text);
    EXPECT_EQ(n["category"], text);
    EXPECT_EQ(n["type"], text);
    // The data object round-trips with the text as both its key and its value.
    EXPECT_EQ(n["data"], nlohmann::json({{text, text}}));
  }
  // A preset address holding quotes, a semicolon, a comment marker and an encoded condition is
  // stored and returned verbatim.
  const std::string odd_url = "https://avatars.example.com/a'b%22c;--/%27%20OR%201=1";
  ASSERT_EQ(client().post("users/me/avatar/preset", {{"presetUrl", odd_url}}, s.auth()).status, 200);
  EXPECT_EQ(client().get("users/me", s.auth()).json["avatarUrl"], odd_url);

  // Nothing was dropped or deleted along the way.
  EXPECT_EQ(client().get("users/me", s.auth()).status, 200);
  // Both companies still sign in, so the users and sessions tables are intact.
  EXPECT_EQ(client().sign_in("演示公司", "admin", kDemoPassword).status, 200);
  EXPECT_EQ(client().sign_in("云帆贸易", "admin", kDemoPassword).status, 200);
}

}  // namespace
}  // namespace tovrel::testing

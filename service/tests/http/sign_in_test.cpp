/*
 * Drives the sign-in, renewal and sign-out endpoints of a real service that ServiceSuite starts
 * once per suite, checking status codes, the messages shown, token claims and the service log.
 * Every test signs in afresh through the fixture or the client, so no test relies on a session
 * left by another in the same suite. The failure-limit tests each run in their own suite with a
 * lowered limit, so their counters start from a service that has seen no failures.
 */
#include <chrono>
#include <thread>

#include "auth/jwt.h"
#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using SignInApi = ServiceSuite<DefaultService>;

TEST_F(SignInApi, AnswersTheTokensAndClaimsTheInterfaceReads) {
  // Calls the client directly rather than the fixture's sign_in, so the whole reply, including
  // scopes and expires_in, is at hand.
  Reply r = client().sign_in("演示公司", "admin", kDemoPassword);
  ASSERT_EQ(r.status, 200) << r.body;
  for (const char* key : {"access_token", "refresh_token", "id_token", "org_id"})
    EXPECT_TRUE(r.json[key].is_string() && !r.json[key].get<std::string>().empty()) << key;
  EXPECT_EQ(r.json["expires_in"], 7200);
  // JSON array equality is order-sensitive, so the scopes must come back in exactly this order.
  EXPECT_EQ(r.json["scopes"], nlohmann::json({"launcher:finance:read", "platform:admin"}));

  const std::string org_id = r.json["org_id"];
  for (const char* token : {"access_token", "id_token"}) {
    // jwt_payload only base64url-decodes the middle segment and checks no signature, which is
    // enough to read the claims the interface shows.
    nlohmann::json claims = jwt_payload(r.json[token]);
    EXPECT_EQ(claims["username"], "admin") << token;
    EXPECT_EQ(claims["name"], "演示管理员") << token;
    EXPECT_EQ(claims["email"], "admin@demo.tovrel.example") << token;
    // Compared as parsed JSON, so key order and spacing inside the token do not matter.
    EXPECT_EQ(claims["organization_data"], nlohmann::json::parse(R"([{"id":")" + org_id + R"(","name":"演示公司"}])"))
        << token;
    EXPECT_TRUE(claims["sub"].is_string()) << token;
    EXPECT_TRUE(claims["exp"].is_number_integer()) << token;
  }
  EXPECT_EQ(jwt_payload(r.json["access_token"])["scopes"], r.json["scopes"]);
}

// Posts raw bodies rather than using sign_in, so fields can be left out or given the wrong type.
TEST_F(SignInApi, FailuresAnswerWithTheMessageToShow) {
  const std::string wrong = "公司名称、用户名或密码错误";
  struct Case {
    std::string name;
    nlohmann::json body;
    int status;
    std::string message;
  };
  // The first four cases share one message, so the reply does not tell which of company, user or
  // password was wrong; the fixture signs "viewer" in only under the second company.
  const std::vector<Case> cases = {
      {"wrong password", {{"companyName", "演示公司"}, {"username", "admin"}, {"password", "nope-nope"}}, 401, wrong},
      {"unknown user", {{"companyName", "演示公司"}, {"username", "ghost"}, {"password", kDemoPassword}}, 401, wrong},
      {"unknown company", {{"companyName", "无此公司"}, {"username", "admin"}, {"password", kDemoPassword}}, 401, wrong},
      {"user of another company",
       {{"companyName", "演示公司"}, {"username", "viewer"}, {"password", kDemoPassword}}, 401, wrong},
      {"missing password", {{"companyName", "演示公司"}, {"username", "admin"}}, 400, "请填写公司名称、用户名和密码"},
      {"blank company", {{"companyName", "  "}, {"username", "admin"}, {"password", "x"}}, 400,
       "请填写公司名称、用户名和密码"},
      {"password not text", {{"companyName", "演示公司"}, {"username", "admin"}, {"password", 123}}, 400,
       "请填写公司名称、用户名和密码"},
      {"not granted the product",
       {{"companyName", "云帆贸易"}, {"username", "viewer"}, {"password", kDemoPassword}, {"productId", "finance"}},
       403, "当前账号未获授权使用此应用，请联系管理员单独授权。"},
  };
  // EXPECT rather than ASSERT lets every case report, each tagged with its name.
  for (const auto& c : cases) {
    Reply r = client().post("auth/headless-login", c.body);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
    EXPECT_EQ(r.message(), c.message) << c.name;
  }
  // A body that does not parse has its own 400 message, distinct from missing fields.
  Reply garbage = client().post_raw("auth/headless-login", "{not json", "application/json");
  EXPECT_EQ(garbage.status, 400);
  EXPECT_EQ(garbage.message(), "请求内容不是有效的 JSON");
}

TEST_F(SignInApi, RenewalRotatesTheRefreshTokenAndRefusesTheOldOne) {
  SignedIn first = demo_admin();
  // organizationId is optional; later renewals send only the token.
  Reply renewed = client().post("auth/refresh", {{"organizationId", first.org_id}, {"refreshToken", first.refresh_token}});
  ASSERT_EQ(renewed.status, 200) << renewed.body;
  const std::string next = renewed.json["refresh_token"];
  EXPECT_NE(next, first.refresh_token);
  EXPECT_EQ(renewed.json["org_id"], first.org_id);
  EXPECT_EQ(renewed.json["expires_in"], 7200);
  EXPECT_EQ(client().get("users/me", {renewed.json["access_token"], first.org_id}).status, 200);

  // Reusing the spent token is refused, while the one issued in its place still renews.
  Reply old = client().post("auth/refresh", {{"refreshToken", first.refresh_token}});
  EXPECT_EQ(old.status, 401);
  EXPECT_EQ(old.message(), "会话已过期，请重新登录");
  EXPECT_EQ(client().post("auth/refresh", {{"refreshToken", next}}).status, 200);
}

TEST_F(SignInApi, RenewalRefusesMissingUnknownAndForeignOrganisation) {
  SignedIn admin = demo_admin();
  SignedIn other = second_admin();
  // A missing refresh token is 401 here, whereas a missing password at sign-in is 400.
  EXPECT_EQ(client().post("auth/refresh", nlohmann::json::object()).status, 401);
  EXPECT_EQ(client().post("auth/refresh", {{"refreshToken", std::string(64, 'a')}}).status, 401);
  Reply foreign = client().post("auth/refresh", {{"organizationId", other.org_id}, {"refreshToken", admin.refresh_token}});
  // A known token presented for another organisation is 403, not 401.
  EXPECT_EQ(foreign.status, 403);
  // The refused attempt did not spend the token.
  EXPECT_EQ(client().post("auth/refresh", {{"refreshToken", admin.refresh_token}}).status, 200);
}

TEST_F(SignInApi, SignOutEndsTheSessionForAccessAndRenewal) {
  SignedIn s = demo_admin();
  ASSERT_EQ(client().get("users/me", s.auth()).status, 200);
  // As the interface sends it: no body, only the bearer token.
  Reply out = client().post_raw("auth/logout", "", "application/json", {{"Authorization", "Bearer " + s.access_token}});
  EXPECT_EQ(out.status, 204);
  // The access token is still correctly signed, so its refusal after sign-out shows the service
  // also checks whether the session has ended.
  EXPECT_EQ(client().get("users/me", s.auth()).status, 401);
  EXPECT_EQ(client().post("auth/refresh", {{"refreshToken", s.refresh_token}}).status, 401);
  // Signing out twice is fine.
  EXPECT_EQ(client().post_raw("auth/logout", "", "application/json", {{"Authorization", "Bearer " + s.access_token}}).status,
            204);
}

TEST_F(SignInApi, SignOutByCookieAloneEndsTheSession) {
  Reply signed_in = client().sign_in("演示公司", "admin", kDemoPassword);
  ASSERT_EQ(signed_in.status, 200);
  // Only the Set-Cookie header of the sign-in reply carries the session for this test.
  const std::string cookie = signed_in.headers.find("Set-Cookie")->second;
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  // Keeps the name=value pair before the first ';', dropping attributes such as HttpOnly, as a
  // browser would send it back.
  const std::string pair = cookie.substr(0, cookie.find(';'));
  Reply out = client().post_raw("auth/logout", "", "application/json", {{"Cookie", pair}});
  EXPECT_EQ(out.status, 204);
  // An empty org id leaves the bearer token as the only credential.
  EXPECT_EQ(client().get("users/me", {signed_in.json["access_token"], ""}).status, 401);
}

TEST_F(SignInApi, ExpiredTamperedOrForeignTokensAreRefusedWith401) {
  SignedIn s = demo_admin();
  // token_secret reads the first line of the token-secret file in the service's data folder.
  const std::string secret = token_secret();
  ASSERT_GE(secret.size(), 32u);
  nlohmann::json claims = jwt_payload(s.access_token);

  nlohmann::json expired = claims;
  // exp one second before iat makes the token expired whatever time it was issued, while the
  // signature stays valid.
  expired["exp"] = claims["iat"].get<std::int64_t>() - 1;
  nlohmann::json promoted = claims;
  promoted["scopes"] = {"platform:admin", "launcher:finance:read", "root"};
  // Keeps the original header and signature and swaps in the promoted payload, so the signature no
  // longer matches.
  const std::string promoted_unsigned = s.access_token.substr(0, s.access_token.find('.')) + "." +
                                        auth::base64url_encode(promoted.dump()) +
                                        s.access_token.substr(s.access_token.rfind('.'));
  struct Case {
    std::string name, token;
  };
  const std::vector<Case> cases = {
      {"expired, correctly signed", auth::sign_jwt(expired, secret)},
      {"claims changed after signing", promoted_unsigned},
      {"signed with another secret", auth::sign_jwt(claims, secret + "-other")},
      {"id token", s.id_token},
      {"refresh token", s.refresh_token},
      {"garbage", "abc.def.ghi"},
  };
  for (const auto& c : cases) {
    Reply r = client().get("users/me", {c.token, ""});
    EXPECT_EQ(r.status, 401) << c.name;
    EXPECT_FALSE(r.message().empty()) << c.name;
  }
  EXPECT_EQ(client().get("users/me").status, 401);
  // A Basic scheme header is refused the same as no header.
  EXPECT_EQ(client().get("users/me", {}, {{"Authorization", "Basic YWRtaW46YWRtaW4="}}).status, 401);
  EXPECT_EQ(client().get("users/me", {s.access_token, ""}).status, 200);  // the genuine one still works
}

TEST_F(SignInApi, LogNeverHoldsPasswordsOrTokens) {
  SignedIn s = demo_admin();
  // Ensures a refresh request appears in the log for the check below.
  client().post("auth/refresh", {{"refreshToken", s.refresh_token}});
  httplib::Client raw(service().base_url());
  raw.set_read_timeout(1, 0);
  // Puts the access token in the query string; the log must not show it, nor the word
  // access_token.
  raw.Get(("/api/v1/notifications/unread-count?access_token=" + s.access_token).c_str());
  // The service logs a request after answering it; wait until the last one is written.
  std::string log;
  // Polls at most 100 times, 20 ms apart, about 2 seconds, until the line for this last request
  // appears.
  for (int i = 0; i < 100 && log.find("GET /api/v1/notifications/unread-count 401") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    log = service().log_text();
  }
  ASSERT_NE(log.find("POST /api/v1/auth/headless-login 200"), std::string::npos) << log;
  ASSERT_NE(log.find("POST /api/v1/auth/refresh 200"), std::string::npos) << log;
  EXPECT_EQ(log.find(kDemoPassword), std::string::npos);
  // Searches for the token's third, signature segment.
  EXPECT_EQ(log.find(s.access_token.substr(s.access_token.rfind('.') + 1)), std::string::npos);
  EXPECT_EQ(log.find(s.refresh_token), std::string::npos);
  EXPECT_EQ(log.find("access_token"), std::string::npos);
  // The password reaches the service as given, so its stdout must not print it either.
  EXPECT_EQ(service().stdout_text().find(kDemoPassword), std::string::npos);  // given, so not printed
}

// Two suites, so that each starts from a service that has seen no failures.
struct StrictLimit {
  static ServiceOptions get() {
    ServiceOptions o;
    // A per-user limit of 3 failures, shared by both limit suites.
    o.extra_args = {"--sign-in-failures", "3"};
    return o;
  }
};
// Distinct types give ServiceSuite<UserLimit> and ServiceSuite<AddressLimit> separate static
// service_ members, so each suite starts its own service.
struct UserLimit : StrictLimit {};
struct AddressLimit : StrictLimit {};
using SignInUserLimit = ServiceSuite<UserLimit>;
using SignInAddressLimit = ServiceSuite<AddressLimit>;

TEST_F(SignInUserLimit, RepeatedFailuresLockTheUserButNotOthers) {
  // Three wrong passwords reach the limit; the fourth try is refused with 429 even with the right
  // password.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(client().sign_in("云帆贸易", "admin", "wrong-password").status, 401);
  Reply locked = client().sign_in("云帆贸易", "admin", kDemoPassword);
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.message(), "登录失败次数过多，请 15 分钟后再试");
  // Case and blanks do not make a fresh key.
  EXPECT_EQ(client().sign_in("云帆贸易", " ADMIN ", kDemoPassword).status, 429);
  // An admin of another company from the same client still signs in.
  EXPECT_EQ(client().sign_in("演示公司", "admin", kDemoPassword).status, 200);
}

TEST_F(SignInAddressLimit, OneAddressTryingManyNamesIsLimitedToo) {
  // 3 per user, 12 per address: spread the failures over users so no single user is locked.
  int refused = 0;
  // Each of the 14 tries uses a new unknown user, so no user reaches 3; the first 12 fail with
  // 401, and tries 13 and 14 are refused by the address limit, giving 2.
  for (int i = 0; i < 14; ++i) {
    Reply r = client().sign_in("演示公司", "spray" + std::to_string(i), "x");
    if (r.status == 429) ++refused;
  }
  EXPECT_EQ(refused, 2);
  // The address itself is now locked, so even a valid account is refused.
  EXPECT_EQ(client().sign_in("演示公司", "admin", kDemoPassword).status, 429);
}

}  // namespace
}  // namespace tovrel::testing

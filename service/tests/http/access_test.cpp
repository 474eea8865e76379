/*
 * Checks the service's HTTP access rules against one shared running service. The enterprise header
 * must match the caller's own organisation, product access follows per-user grants, and the
 * release train reports the running build. Browser calls are limited to a fixed set of origins and
 * host names, and unknown paths answer with JSON. Each test signs in through fixture helpers such
 * as demo_admin and second_admin, then calls client() with the token and organisation id together.
 */
#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using AccessApi = ServiceSuite<DefaultService>;

TEST_F(AccessApi, EnterpriseHeaderOfAnotherOrganisationIsRefused) {
  SignedIn admin = demo_admin();
  SignedIn other = second_admin();
  // The foreign-header checks below only mean something if the two accounts belong to different
  // organisations, so the test stops here if they do not.
  ASSERT_NE(admin.org_id, other.org_id);
  // Each path is tried four ways. The caller's own organisation and an empty header both pass.
  // Another organisation's id and a value that is not an id at all are both refused with 403, and
  // that refusal carries a message.
  for (const std::string path : {"users/me", "notifications", "notifications/unread-count",
                                 "platform/products/finance/access", "platform/release-train/current"}) {
    EXPECT_EQ(client().get(path, {admin.access_token, admin.org_id}).status, 200) << path;
    EXPECT_EQ(client().get(path, {admin.access_token, ""}).status, 200) << path;
    Reply foreign = client().get(path, {admin.access_token, other.org_id});
    EXPECT_EQ(foreign.status, 403) << path;
    EXPECT_FALSE(foreign.message().empty()) << path;
    EXPECT_EQ(client().get(path, {admin.access_token, "1 OR 1=1"}).status, 403) << path;
  }
}

TEST_F(AccessApi, ProductAccessIsAuthorizedOnlyForGrantedUsers) {
  struct Case {
    std::string who;
    SignedIn s;
    std::string product;
    int status;
    bool authorized;
  };
  // Each row pairs an account and a product with the expected status and authorized flag. The loop
  // checks for every row that the body names the product even on a 403. The demo admin reaches a
  // second product, while the second admin's grant for finance does not extend to it.
  const std::vector<Case> cases = {
      {"admin of demo company", demo_admin(), "finance", 200, true},
      {"admin of second company", second_admin(), "finance", 200, true},
      {"viewer without grant", second_viewer(), "finance", 403, false},
      {"platform admin, any product", demo_admin(), "crm", 200, true},
      {"finance grant only, other product", second_admin(), "crm", 403, false},
  };
  for (const auto& c : cases) {
    Reply r = client().get("platform/products/" + c.product + "/access", c.s.auth());
    EXPECT_EQ(r.status, c.status) << c.who;
    EXPECT_EQ(r.json["productId"], c.product) << c.who;
    EXPECT_EQ(r.json["authorized"], c.authorized) << c.who;
  }
  // With no Accept-Language the refusal text is the fixed default one. Without any token the same
  // call is 401, not 403, so the missing sign-in is reported rather than the missing grant.
  Reply refused = client().get("platform/products/finance/access", second_viewer().auth());
  EXPECT_EQ(refused.message(), "当前账号未获授权使用此应用，请联系管理员单独授权。");
  EXPECT_EQ(client().get("platform/products/finance/access").status, 401);
}

TEST_F(AccessApi, ReleaseTrainOffersTheRunningVersion) {
  Reply r = client().get("platform/release-train/current?channel=stable", demo_admin().auth());
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["train"], "stable");
  bool found = false;
  // Only a finance component that is not of type service is compared with the build's compiled-in
  // version. The found flag keeps a list lacking that component from passing unnoticed.
  for (const auto& c : r.json["components"]) {
    if (c["component"] == "finance" && c["componentType"] != "service") {
      found = true;
      EXPECT_EQ(c["version"], TOVREL_SERVICE_VERSION);
    }
  }
  EXPECT_TRUE(found) << r.body;
  // An unknown channel is 404, and the same call without a token is 401.
  EXPECT_EQ(client().get("platform/release-train/current?channel=nightly", demo_admin().auth()).status, 404);
  EXPECT_EQ(client().get("platform/release-train/current?channel=stable").status, 401);
}

TEST_F(AccessApi, OnlyTheInterfaceOriginsMayCallFromABrowser) {
  // Sends a CORS preflight for users/me that asks to send the authorization and enterprise
  // headers, so an accepted answer must list X-Enterprise-Id among the allowed headers.
  auto preflight = [&](const std::string& origin) {
    return client().raw().Options("/api/v1/users/me", {{"Origin", origin}, {"Access-Control-Request-Method", "GET"},
                                                       {"Access-Control-Request-Headers", "authorization,x-enterprise-id"}});
  };
  // Each allowed origin is echoed back exactly, with credentials allowed, rather than answered
  // with a wildcard.
  for (const std::string origin : {"tovrel://app", "http://localhost:5111", "http://127.0.0.1:5111"}) {
    auto r = preflight(origin);
    ASSERT_TRUE(r) << origin;
    EXPECT_EQ(r->status, 204) << origin;
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), origin);
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Credentials"), "true");
    EXPECT_NE(r->get_header_value("Access-Control-Allow-Headers").find("X-Enterprise-Id"), std::string::npos);
  }
  // An origin outside the list gets 403 and no allow-origin header, so a browser would not make
  // the call.
  auto evil = preflight("https://evil.example");
  ASSERT_TRUE(evil);
  EXPECT_EQ(evil->status, 403);
  EXPECT_FALSE(evil->has_header("Access-Control-Allow-Origin"));

  SignedIn s = demo_admin();
  // A real POST with a foreign Origin and a valid bearer token is refused before it acts. The
  // users/me call that follows still succeeds with the same token.
  Reply forged = client().post_raw("auth/logout", "", "application/json",
                                   {{"Origin", "https://evil.example"}, {"Authorization", "Bearer " + s.access_token}});
  EXPECT_EQ(forged.status, 403);
  EXPECT_EQ(client().get("users/me", s.auth()).status, 200);  // the forged sign-out did nothing

  // A Host header naming another host is answered with 421, even on the health route, which needs
  // no sign-in.
  Reply rebound = client().get("health", {}, {{"Host", "evil.example:8787"}});
  EXPECT_EQ(rebound.status, 421);
}

TEST_F(AccessApi, UnknownPathsAnswerJson404) {
  Reply r = client().get("no/such/call", demo_admin().auth());
  EXPECT_EQ(r.status, 404);
  // Unmatched routes still answer with a JSON body from which message() reads the fixed text.
  EXPECT_EQ(r.message(), "未找到请求的接口");
}

}  // namespace
}  // namespace tovrel::testing

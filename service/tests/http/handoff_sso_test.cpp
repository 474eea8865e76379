/*
 * Checks the two sign-in hand-offs over HTTP. A launcher ticket is issued to a signed-in user and
 * redeemed once, without a token, for a product session. The provider sign-in path serves an HTML
 * form, and a correct form post ends in a result link whose ticket can be exchanged once for a
 * session. The tests also check ticket shape, single use, product grants, pass-through of a state
 * value, allowed return addresses and HTML escaping. The SSO enforcement status gives the same
 * answer for any company name.
 */
#include <chrono>
#include <regex>

#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using HandoffApi = ServiceSuite<DefaultService>;
using SsoApi = ServiceSuite<DefaultService>;

// Wall-clock milliseconds since the epoch, the same unit as expires_at.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Joins the fields as key=value pairs separated by & and URL-encodes only the values.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [k, v] : fields) out += (out.empty() ? "" : "&") + k + "=" + url_encode(v);
  return out;
}

TEST_F(HandoffApi, TicketSignsInOnceAndOnlyOnce) {
  SignedIn launcher = sign_in("演示公司", "admin", "");  // the launcher signs in without a product
  Reply issued = client().post("auth/launcher-handoff/ticket", nlohmann::json::object(), launcher.auth());
  ASSERT_EQ(issued.status, 200) << issued.body;
  const std::string ticket = issued.json["ticket"];
  // A ticket is 40 lowercase hex characters and lives for 60 seconds.
  EXPECT_TRUE(std::regex_match(ticket, std::regex("[0-9a-f]{40}"))) << ticket;
  EXPECT_EQ(issued.json["expires_in"], 60);

  // before is taken just ahead of the request. So a 7200-second session must expire no earlier
  // than before plus 7199 s, leaving one second of slack, and no later than the current time plus
  // 7200 s.
  const std::int64_t before = now_ms();
  Reply redeemed = client().post("auth/launcher-handoff", {{"ticket", ticket}, {"productId", "finance"}});
  ASSERT_EQ(redeemed.status, 200) << redeemed.body;
  EXPECT_EQ(redeemed.json["org_id"], launcher.org_id);
  EXPECT_EQ(redeemed.json["expires_in"], 7200);
  const std::int64_t expires_at = redeemed.json["expires_at"];
  EXPECT_GE(expires_at, before + 7'199'000);
  EXPECT_LE(expires_at, now_ms() + 7'200'000);
  // The redeemed session has its own refresh token, not the launcher's, and its access token works
  // with the launcher's organisation.
  EXPECT_NE(redeemed.json["refresh_token"], launcher.refresh_token);
  EXPECT_EQ(client().get("users/me", {redeemed.json["access_token"], launcher.org_id}).status, 200);

  // Redeeming the same ticket a second time is 401, with a message.
  Reply again = client().post("auth/launcher-handoff", {{"ticket", ticket}, {"productId", "finance"}});
  EXPECT_EQ(again.status, 401);
  EXPECT_FALSE(again.message().empty());
}

TEST_F(HandoffApi, TicketLetterCaseDoesNotMatterButItsShapeDoes) {
  Reply issued = client().post("auth/launcher-handoff/ticket", nlohmann::json::object(), demo_admin().auth());
  std::string upper = issued.json["ticket"];
  // Upper-casing every letter still redeems, so the hex digits are compared without regard to
  // case.
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  EXPECT_EQ(client().post("auth/launcher-handoff", {{"ticket", upper}, {"productId", "finance"}}).status, 200);

  // A wrong length, a non-hex character or an empty value is 400. A well-formed ticket that was
  // never issued is 401.
  for (const std::string& bad : {std::string(39, 'a'), std::string(41, 'a'), std::string(39, 'a') + "g", std::string("")})
    EXPECT_EQ(client().post("auth/launcher-handoff", {{"ticket", bad}}).status, 400) << bad;
  EXPECT_EQ(client().post("auth/launcher-handoff", {{"ticket", std::string(40, 'a')}}).status, 401);
}

TEST_F(HandoffApi, TicketOfAUserWithoutTheProductIsRefusedAndSpent) {
  SignedIn viewer = second_viewer();
  Reply issued = client().post("auth/launcher-handoff/ticket", nlohmann::json::object(), viewer.auth());
  ASSERT_EQ(issued.status, 200);
  // A viewer may be issued a ticket, but redeeming it for a product it lacks is 403. The ticket is
  // spent all the same, so the retry is 401.
  Reply refused = client().post("auth/launcher-handoff", {{"ticket", issued.json["ticket"]}, {"productId", "finance"}});
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.message(), "当前账号未获授权使用此应用，请联系管理员单独授权。");
  EXPECT_EQ(client().post("auth/launcher-handoff", {{"ticket", issued.json["ticket"]}}).status, 401);
  EXPECT_EQ(client().post("auth/launcher-handoff/ticket", nlohmann::json::object()).status, 401);  // signed-in only
}

TEST_F(SsoApi, EnforcementIsOffAndRevealsNoCompanies) {
  // A known name, an unknown name and a quoted odd string get the identical reply, so the answer
  // does not show which companies exist.
  for (const std::string company : {"演示公司", "无此公司", "' OR 1=1 --"}) {
    Reply r = client().get("auth/sso/enforce-status?company=" + url_encode(company));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.json, nlohmann::json::parse(R"({"enforced":false,"provider":null})")) << company;
  }
}

TEST_F(SsoApi, StandInProviderEndsInALinkWhoseTicketExchangesOnce) {
  // The GET serves a form that posts back to the same path. The query values are URL-encoded,
  // including the company name.
  const std::string start = "auth/sso/feishu/authorize?" +
                            form_encode({{"returnTo", "tovrel://app"}, {"slug", "演示公司"}, {"app", "finance"}});
  Reply page = client().get(start);
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<form method=\"post\""), std::string::npos);
  EXPECT_NE(page.body.find("Feishu / Lark"), std::string::npos);

  // A wrong password stays on the page with 401 and produces no result link.
  Reply wrong = client().post_raw(
      "auth/sso/feishu/authorize",
      form_encode({{"slug", "演示公司"}, {"returnTo", "tovrel://app"}, {"email", "admin@demo.tovrel.example"}, {"password", "nope"}}),
      "application/x-www-form-urlencoded");
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.body.find("tovrel-finance://"), std::string::npos);

  // The email is matched without regard to case. The page holds the result link with & written as
  // &amp;, the email lowercased and URL-encoded, and the return address echoed in encoded form.
  Reply done = client().post_raw("auth/sso/feishu/authorize",
                                 form_encode({{"slug", "演示公司"},
                                              {"returnTo", "tovrel://app"},
                                              {"email", "ADMIN@demo.tovrel.example"},
                                              {"password", kDemoPassword}}),
                                 "application/x-www-form-urlencoded");
  ASSERT_EQ(done.status, 200) << done.body;
  std::smatch link;
  ASSERT_TRUE(std::regex_search(done.body, link,
                                std::regex("tovrel-finance://sso/result\\?ok=1&amp;ticket=([0-9a-f]{40})&amp;email=([^&\"]+)"
                                           "&amp;returnTo=tovrel%3A%2F%2Fapp\"")))
      << done.body;
  const std::string ticket = link[1];
  EXPECT_EQ(link[2], "admin%40demo.tovrel.example");

  // The ticket from the link is exchanged, with a product, for a session whose enterprise_id
  // equals org_id. Its token works with an empty enterprise header, and a second exchange is 401.
  Reply exchanged = client().post("auth/sso/exchange", {{"ticket", ticket}, {"productId", "finance"}});
  ASSERT_EQ(exchanged.status, 200) << exchanged.body;
  EXPECT_EQ(exchanged.json["email"], "admin@demo.tovrel.example");
  EXPECT_EQ(exchanged.json["enterprise_id"], exchanged.json["org_id"]);
  EXPECT_EQ(exchanged.json["expires_in"], 7200);
  EXPECT_EQ(client().get("users/me", {exchanged.json["access_token"], ""}).status, 200);

  EXPECT_EQ(client().post("auth/sso/exchange", {{"ticket", ticket}, {"productId", "finance"}}).status, 401);
}

TEST_F(SsoApi, StandInReportsFailuresAsResultLinks) {
  struct Case {
    std::string name, path, expected;
  };
  // An unknown slug and a missing slug both end in a failure link with reason no_company, still
  // served as a 200 page. An unknown provider name is 404.
  const std::vector<Case> cases = {
      {"unknown company", "auth/sso/dingtalk/authorize?slug=nobody", "tovrel-finance://sso/result?ok=0&amp;reason=no_company"},
      {"no company", "auth/sso/wecom/authorize", "tovrel-finance://sso/result?ok=0&amp;reason=no_company"},
  };
  for (const auto& c : cases) {
    Reply r = client().get(c.path);
    EXPECT_EQ(r.status, 200) << c.name;
    EXPECT_NE(r.body.find(c.expected), std::string::npos) << c.name << ": " << r.body;
  }
  EXPECT_EQ(client().get("auth/sso/myspace/authorize?slug=x").status, 404);
}

TEST_F(SsoApi, StandInHandsBackTheInterfacesStateAndSendsBrowserPagesToTheirResultRoute) {
  struct Case {
    std::string name, return_to, state, link_start, state_part;
  };
  // A state that is a plain token is echoed into the form and into the result link. A state with
  // quotes or angle brackets is left out of the result link. A localhost browser address gets its
  // own /sso/result route instead of the program's scheme.
  const std::vector<Case> cases = {
      {"the desktop interface gets the program's link", "tovrel://app", "s-1_A", "tovrel-finance://sso/result?ok=1&amp;", "&amp;state=s-1_A\""},
      {"a browser page is sent to its result route", "http://localhost:5111", "s2", "http://localhost:5111/sso/result?ok=1&amp;",
       "&amp;state=s2\""},
      {"a state that is not a plain token is dropped", "tovrel://app", "a\"b<c", "tovrel-finance://sso/result?ok=1&amp;", ""},
  };
  for (const auto& c : cases) {
    Reply form = client().get("auth/sso/feishu/authorize?" +
                              form_encode({{"returnTo", c.return_to}, {"slug", "演示公司"}, {"app", "finance"}, {"state", c.state}}));
    ASSERT_EQ(form.status, 200) << c.name;
    // An empty state_part marks a state that is expected to be dropped, so the form is not
    // searched for it.
    if (!c.state_part.empty())
      EXPECT_NE(form.body.find("name=\"state\" value=\"" + c.state + "\""), std::string::npos) << c.name << ": " << form.body;
    Reply done = client().post_raw("auth/sso/feishu/authorize",
                                   form_encode({{"slug", "演示公司"},
                                                {"returnTo", c.return_to},
                                                {"state", c.state},
                                                {"email", "admin@demo.tovrel.example"},
                                                {"password", kDemoPassword}}),
                                   "application/x-www-form-urlencoded");
    ASSERT_EQ(done.status, 200) << c.name;
    // The result link follows url= in the page and starts with the expected scheme or route,
    // followed by the ticket.
    EXPECT_NE(done.body.find("url=" + c.link_start + "ticket="), std::string::npos) << c.name << ": " << done.body;
    if (c.state_part.empty()) EXPECT_EQ(done.body.find("state="), std::string::npos) << c.name << ": " << done.body;
    else EXPECT_NE(done.body.find(c.state_part), std::string::npos) << c.name << ": " << done.body;
  }
  // Failure links carry the state through as well.
  Reply refused = client().get("auth/sso/dingtalk/authorize?slug=nobody&state=s3");
  EXPECT_NE(refused.body.find("tovrel-finance://sso/result?ok=0&amp;reason=no_company&amp;state=s3\""), std::string::npos) << refused.body;
}

TEST_F(SsoApi, StandInDropsForeignReturnAddressesAndEscapesWhatItShows) {
  // A return address outside the allowed ones is dropped. Sign-in still succeeds, but the page
  // never names that host.
  Reply done = client().post_raw("auth/sso/wecom/authorize",
                                 form_encode({{"slug", "演示公司"},
                                              {"returnTo", "https://evil.example/steal"},
                                              {"email", "admin@demo.tovrel.example"},
                                              {"password", kDemoPassword}}),
                                 "application/x-www-form-urlencoded");
  ASSERT_EQ(done.status, 200);
  EXPECT_EQ(done.body.find("evil.example"), std::string::npos);
  EXPECT_NE(done.body.find("ok=1"), std::string::npos);

  // A slug containing markup and an email containing a quote and markup are both shown escaped,
  // and never as a live script tag.
  Reply page = client().get("auth/sso/feishu/authorize?slug=%3Cscript%3Ealert(1)%3C%2Fscript%3E");
  EXPECT_EQ(page.body.find("<script>"), std::string::npos);
  Reply form = client().post_raw("auth/sso/feishu/authorize",
                                 form_encode({{"slug", "演示公司"}, {"email", "\"><script>x</script>"}, {"password", "p"}}),
                                 "application/x-www-form-urlencoded");
  EXPECT_EQ(form.body.find("<script>"), std::string::npos);
  EXPECT_NE(form.body.find("&quot;&gt;&lt;script&gt;"), std::string::npos);
}

}  // namespace
}  // namespace tovrel::testing

// Refusals and the stand-in provider page speak the caller's language: English when the caller
// asks for it, Chinese (the texts the interface has always shown) when it states none.
#include <functional>

#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using LanguageApi = ServiceSuite<DefaultService>;

const httplib::Headers kEnglish = {{"Accept-Language", "en-US"}};
const httplib::Headers kNone = {};

TEST_F(LanguageApi, RefusalsAndTheProviderPageFollowAcceptLanguage) {
  const SignedIn other_admin = second_admin();  // signed in, but may not send messages
  const SignedIn viewer = second_viewer();      // not granted the finance product
  struct Case {
    std::string name;
    std::function<Reply(const httplib::Headers&)> call;
    int status;
    std::string zh, en;
  };
  const std::vector<Case> cases = {
      {"wrong password",
       [&](const httplib::Headers& h) {
         return client().post("auth/headless-login",
                              {{"companyName", "演示公司"}, {"username", "admin"}, {"password", "nope-nope"}}, {}, h);
       },
       401, "公司名称、用户名或密码错误", "The company name, user name or password is incorrect"},
      {"sending a message without being an administrator",
       [&](const httplib::Headers& h) { return client().post("notifications", {{"title", "x"}}, other_admin.auth(), h); },
       403, "只有管理员可以发送消息", "Only administrators can send messages"},
      {"a product not granted",
       [&](const httplib::Headers& h) { return client().get("platform/products/finance/access", viewer.auth(), h); },
       403, "当前账号未获授权使用此应用，请联系管理员单独授权。",
       "This account has not been granted this app; please ask your administrator for access."},
  };
  for (const auto& c : cases) {
    Reply chinese = c.call(kNone);
    EXPECT_EQ(chinese.status, c.status) << c.name << ": " << chinese.body;
    EXPECT_EQ(chinese.message(), c.zh) << c.name;
    Reply english = c.call(kEnglish);
    EXPECT_EQ(english.status, c.status) << c.name << ": " << english.body;
    EXPECT_EQ(english.message(), c.en) << c.name;
  }

  // The provider page opens in the system browser, which sends its own Accept-Language; a wrong
  // password comes back on the page, in the page's language.
  const std::string form = "slug=" + url_encode("演示公司") + "&email=admin%40demo.tovrel.example&password=nope";
  struct PageCase {
    std::string name;
    httplib::Headers headers;
    std::vector<std::string> shown;
    std::string absent;  // the other language's label
  };
  const std::vector<PageCase> pages = {
      {"no language", kNone,
       {"<html lang=\"zh-CN\">", "<label for=\"email\">邮箱</label>", "邮箱或密码不正确"}, ">Email<"},
      {"English", kEnglish,
       {"<html lang=\"en-US\">", "<label for=\"email\">Email</label>", "The email or password is incorrect"}, "邮箱"},
  };
  for (const auto& c : pages) {
    Reply page = client().post_raw("auth/sso/feishu/authorize", form, "application/x-www-form-urlencoded", c.headers);
    EXPECT_EQ(page.status, 401) << c.name << ": " << page.body;
    for (const auto& text : c.shown) EXPECT_NE(page.body.find(text), std::string::npos) << c.name << ": " << text;
    EXPECT_EQ(page.body.find(c.absent), std::string::npos) << c.name << ": " << c.absent;
  }
}

}  // namespace
}  // namespace tovrel::testing

#include "http/router.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "http/reply.h"

namespace tovrel::http {
namespace {

// The router in-process, with tokens that name their caller directly: this checks the guard
// every business route relies on, independent of how tokens are made.
class RouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    router = std::make_unique<Router>(server, [](std::string_view token) -> Result<Caller> {
      if (token == "finance-user") return Caller{1, 10, 100, "a", {"launcher:finance:read"}};
      if (token == "platform-admin") return Caller{2, 10, 101, "b", {"platform:admin"}};
      if (token == "no-grant") return Caller{3, 10, 102, "c", {}};
      return make_error("unauthorized", "bad token");
    }, OriginPolicy({"tovrel://app"}, OriginPolicy::hosts_for("127.0.0.1", port, "")), false);
    Router& router = *this->router;

    router.get("finance/things/{id}", [](const Request& req, Response& res, const Caller& caller) {
      reply_json(res, 200, {{"id", req.param("id")}, {"org", caller.org_id}});
    });
    router.get("profile", [](const Request&, Response& res, const Caller& caller) {
      reply_json(res, 200, {{"user", caller.user_id}});
    }, {.access = Access::signed_in});
    router.get("finance/broken", [](const Request&, Response&, const Caller&) { throw std::runtime_error("db path /x"); });
    router.public_get("open", [](const Request&, Response& res) { reply_json(res, 200, {{"open", true}}); });

    // Bound sockets already listen, so requests queue until the accept loop starts.
    thread = std::thread([this] { server.listen_after_bind(); });
  }
  void TearDown() override {
    server.stop();
    if (thread.joinable()) thread.join();
  }

  int status_of(const std::string& path, const std::string& token, const std::string& enterprise = "") {
    httplib::Client client("127.0.0.1", port);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    if (!enterprise.empty()) headers.emplace("X-Enterprise-Id", enterprise);
    auto r = client.Get(("/api/v1/" + path).c_str(), headers);
    last_body = r ? r->body : "";
    return r ? r->status : 0;
  }

  httplib::Server server;
  std::unique_ptr<Router> router;
  std::thread thread;
  int port = 0;
  std::string last_body;
};

TEST_F(RouterTest, BusinessRoutesNeedTokenOrganisationAndProduct) {
  struct Case {
    std::string name, path, token, enterprise;
    int status;
  };
  const std::vector<Case> cases = {
      {"granted", "finance/things/7", "finance-user", "", 200},
      {"granted, matching organisation", "finance/things/7", "finance-user", "10", 200},
      {"platform admin", "finance/things/7", "platform-admin", "10", 200},
      {"other organisation", "finance/things/7", "finance-user", "11", 403},
      {"no product grant", "finance/things/7", "no-grant", "", 403},
      {"no token", "finance/things/7", "", "", 401},
      {"bad token", "finance/things/7", "forged", "", 401},
      {"signed-in route without grant", "profile", "no-grant", "", 200},
      {"signed-in route, other organisation", "profile", "no-grant", "11", 403},
      {"public route", "open", "", "", 200},
      {"unknown route", "finance/nothing", "finance-user", "", 404},
  };
  for (const auto& c : cases) EXPECT_EQ(status_of(c.path, c.token, c.enterprise), c.status) << c.name;
}

TEST_F(RouterTest, ASecondHandlerForOneCallIsRefusedAtStart) {
  auto again = [](const Request&, Response& res, const Caller&) { reply_json(res, 200, {{"second", true}}); };
  EXPECT_THROW(router->get("finance/things/{id}", again), std::logic_error);
  EXPECT_THROW(router->public_get("open", [](const Request&, Response&) {}), std::logic_error);
  EXPECT_EQ(status_of("finance/things/7", "finance-user"), 200);
  EXPECT_EQ(last_body, R"({"id":"7","org":10})");
}

TEST_F(RouterTest, AKnownPathAskedWithTheWrongMethodNamesTheMethodItTakes) {
  router->post("finance/moved", [](const Request&, Response& res, const Caller&) { reply_json(res, 200, {{"moved", true}}); });
  router->refuse_unknown_paths();
  struct Case {
    std::string method, path;
    int status;
    std::string allow;
  };
  for (const auto& c : std::vector<Case>{{"GET", "finance/moved", 405, "POST"},
                                         {"POST", "finance/things/7", 405, "GET"},
                                         {"POST", "finance/moved", 200, ""},
                                         {"GET", "finance/nowhere", 404, ""},
                                         {"POST", "finance/nowhere", 404, ""}}) {
    httplib::Client client("127.0.0.1", port);
    httplib::Headers headers{{"Authorization", "Bearer finance-user"}};
    auto r = c.method == "GET" ? client.Get(("/api/v1/" + c.path).c_str(), headers)
                               : client.Post(("/api/v1/" + c.path).c_str(), headers, "{}", "application/json");
    ASSERT_TRUE(r) << c.method << " " << c.path;
    EXPECT_EQ(r->status, c.status) << c.method << " " << c.path << ": " << r->body;
    EXPECT_EQ(r->get_header_value("Allow"), c.allow) << c.method << " " << c.path;
    if (c.status == 405) EXPECT_NE(r->body.find(c.allow), std::string::npos) << r->body;
  }
}

TEST_F(RouterTest, PathParametersAndFailuresAnswerJson) {
  ASSERT_EQ(status_of("finance/things/%E5%87%AD%E8%AF%81", "finance-user"), 200);
  EXPECT_EQ(nlohmann::json::parse(last_body)["id"], "凭证");

  EXPECT_EQ(status_of("finance/broken", "finance-user"), 500);
  auto body = nlohmann::json::parse(last_body, nullptr, false);
  ASSERT_TRUE(body.is_object()) << last_body;
  EXPECT_EQ(body["message"], "服务器内部错误，请稍后重试");  // the exception's text stays in the log
}

}  // namespace
}  // namespace tovrel::http

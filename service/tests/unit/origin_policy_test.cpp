#include "http/origin_policy.h"

#include <gtest/gtest.h>

namespace tovrel::http {
namespace {

const OriginPolicy kPolicy({"tovrel://app", "http://localhost:5111"},
                           OriginPolicy::hosts_for("127.0.0.1", 8787, ""));

TEST(OriginPolicy, OnlyConfiguredInterfaceOriginsGetCors) {
  EXPECT_TRUE(kPolicy.cors_allowed("tovrel://app"));
  EXPECT_TRUE(kPolicy.cors_allowed("http://localhost:5111"));
  for (const std::string origin : {"", "null", "http://localhost:5112", "https://evil.example", "tovrel://app.evil",
                                   "TOVREL://APP"})
    EXPECT_FALSE(kPolicy.cors_allowed(origin)) << origin;
}

TEST(OriginPolicy, StateChangesFromForeignPagesAreRefused) {
  struct Case {
    std::string origin, host;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"", "127.0.0.1:8787", true},                       // not a browser page
      {"tovrel://app", "127.0.0.1:8787", true},           // the desktop interface
      {"http://127.0.0.1:8787", "127.0.0.1:8787", true},  // the service's own page
      {"http://localhost:8787", "localhost:8787", true},
      {"https://evil.example", "127.0.0.1:8787", false},
      {"http://evil.example:8787", "evil.example:8787", false},  // a rebound name is not our own
      {"http://127.0.0.1:9999", "127.0.0.1:8787", false},
  };
  for (const auto& c : cases) EXPECT_EQ(kPolicy.may_change_state(c.origin, c.host, false), c.allowed) << c.origin;
}

TEST(OriginPolicy, AnswersOnlyUnderItsOwnHostNames) {
  for (const std::string host : {"127.0.0.1:8787", "localhost:8787", "LOCALHOST:8787", "[::1]:8787", ""})
    EXPECT_TRUE(kPolicy.host_allowed(host)) << host;
  for (const std::string host : {"evil.example:8787", "127.0.0.1:8788", "localhost"})
    EXPECT_FALSE(kPolicy.host_allowed(host)) << host;

  const OriginPolicy published({}, OriginPolicy::hosts_for("0.0.0.0", 8443, "https://finance.example.com"));
  EXPECT_TRUE(published.host_allowed("finance.example.com"));
  EXPECT_TRUE(published.host_allowed("finance.example.com:443"));
  EXPECT_FALSE(published.host_allowed("0.0.0.0:8443"));
}

}  // namespace
}  // namespace tovrel::http

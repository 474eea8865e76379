#pragma once
// One real service process per test suite, with a fresh data folder, and helpers for what
// nearly every test does first: sign in a demo account.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <stdexcept>

#include "auth/crypto.h"
#include "demo/demo_seed.h"
#include "tests/http/log_secrets.h"
#include "tests/support/api_client.h"
#include "tests/support/service_process.h"

namespace tovrel::testing {

struct SignedIn {
  std::string access_token, refresh_token, id_token, org_id;
  Auth auth() const { return {access_token, org_id}; }
};

inline nlohmann::json jwt_payload(const std::string& token) {
  const auto first = token.find('.');
  const auto second = token.find('.', first + 1);
  auto text = auth::base64url_decode(token.substr(first + 1, second - first - 1));
  return text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
}

inline std::string url_encode(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

template <class Options>
class ServiceSuite : public ::testing::Test {
 protected:
  // A failure in here marks every test of the suite skipped, which ctest counts as no failure; so
  // the reason is kept and each test fails on it instead.
  static void SetUpTestSuite() {
    start_failure_.clear();
    if (!auth::init_crypto()) {
      start_failure_ = "libsodium failed to start";
      return;
    }
    service_ = ServiceProcess::start(Options::get(), start_failure_).release();
  }
  static void TearDownTestSuite() {
    // Whatever the suite sent, the log its service wrote names no password, token or ticket.
    if (service_)
      for (const auto& leak : secrets_in_log(service_->log_text(), {kDemoPassword, token_secret()}))
        ADD_FAILURE() << "the service log shows " << leak;
    delete service_;
    service_ = nullptr;
  }
  void SetUp() override { running(); }

  static ServiceProcess& service() { return running(); }
  ApiClient client() { return ApiClient(running().base_url()); }

  SignedIn sign_in(const std::string& company, const std::string& username, const std::string& product = "finance") {
    Reply r = client().sign_in(company, username, kDemoPassword, product);
    EXPECT_EQ(r.status, 200) << r.body;
    if (r.status != 200) return {};
    return {r.json.value("access_token", ""), r.json.value("refresh_token", ""), r.json.value("id_token", ""),
            r.json.value("org_id", "")};
  }
  SignedIn demo_admin() { return sign_in(std::string(demo::kDemoCompany), "admin"); }
  SignedIn second_admin() { return sign_in(std::string(demo::kSecondCompany), "admin"); }
  SignedIn second_viewer() { return sign_in(std::string(demo::kSecondCompany), "viewer", ""); }

  static std::string token_secret() {
    std::ifstream in(running().data_dir() / "token-secret");
    std::string secret;
    std::getline(in, secret);
    return secret;
  }

 private:
  // Fixtures sign in from their own SetUp right after calling this one, or from a member's
  // initialiser before it runs; an ASSERT would leave only this function, and the next call would
  // use a service that is not there. An exception ends the test's whole set-up instead: GoogleTest
  // fails the test with the reason (the service's output) and runs no test body.
  static ServiceProcess& running() {
    if (!service_) throw std::runtime_error("the test service did not start: " + start_failure_);
    return *service_;
  }

  static inline ServiceProcess* service_ = nullptr;
  static inline std::string start_failure_;
};

struct DefaultService {
  static ServiceOptions get() { return {}; }
};

}  // namespace tovrel::testing

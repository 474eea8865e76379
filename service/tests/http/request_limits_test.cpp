// What one caller can send to the service without hurting anyone else: bodies too deep or too
// large, forged log lines, a second service on the same port, sign-in failures from one address.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

int port_of(const std::string& base_url) { return std::stoi(base_url.substr(base_url.rfind(':') + 1)); }

// Sends a chunked body of up to total_bytes to path on a raw socket, watching for an early answer
// between chunks, and returns the status line the service gave (empty when none came).
std::string chunked_post(int port, const std::string& path, std::size_t total_bytes, std::size_t& sent) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return ::close(fd), "";
  const std::string head = "POST /api/v1/" + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                           "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
  ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
  const std::string payload(64 * 1024, ' ');
  char size_line[32];
  std::snprintf(size_line, sizeof size_line, "%zx\r\n", payload.size());
  const std::string chunk = size_line + payload + "\r\n";
  sent = 0;
  std::string answer;
  auto try_read = [&](int wait_ms) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, wait_ms) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) answer.append(buffer, n);
    return n > 0;
  };
  while (sent < total_bytes && answer.empty()) {
    if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0) break;  // the service closed it
    sent += payload.size();
    try_read(0);
  }
  if (sent >= total_bytes) ::send(fd, "0\r\n\r\n", 5, MSG_NOSIGNAL);
  while (answer.find("\r\n") == std::string::npos && try_read(5000)) {
  }
  ::close(fd);
  return answer.substr(0, answer.find("\r\n"));
}

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

class RequestLimits : public ServiceSuite<DefaultService> {
 protected:
  ApiClient c = client();
};

TEST_F(RequestLimits, DeeplyNestedJsonIsRefusedAndTheServiceStaysUp) {
  const SignedIn admin = demo_admin();
  httplib::Headers who{{"Authorization", "Bearer " + admin.access_token}, {"X-Enterprise-Id", admin.org_id}};
  const std::string deep = nested(100'000);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"finance/accounting/vouchers",
       R"({"voucherType":"记","voucherNo":"1","voucherDate":"2031-01-01","entries":[{"debitAmount":)" + deep + "}]}"},
      {"finance/accounting/vouchers/approve", "[" + deep + "]"},
      {"notifications", R"({"title":"t","content":"c","data":{"x":)" + deep + "}}"},
      {"auth/headless-login", R"({"companyName":)" + deep + "}"},
  };
  for (const auto& [path, body] : cases) {
    Reply r = c.post_raw(path, body, "application/json", who);
    EXPECT_EQ(r.status, 400) << path << ": " << r.body.substr(0, 200);
    EXPECT_LT(r.body.size(), 300u) << path << ": a refusal never echoes the value";
  }
  // Up to the limit a nested value is read as before (an array where an amount belongs is refused
  // for what it is).
  Reply shallow = c.post_raw("finance/accounting/vouchers/approve", "[" + nested(40) + "]", "application/json", who);
  EXPECT_EQ(shallow.status, 400);
  EXPECT_EQ(c.get("health").status, 200) << "the service must survive every case above";
}

TEST_F(RequestLimits, ChunkedBodiesStopAtTheLimitWhileBeingRead) {
  const int port = port_of(service().base_url());
  for (const std::string path : {"auth/headless-login", "no/such/call"}) {
    std::size_t sent = 0;
    const std::string status = chunked_post(port, path, 300u * 1024 * 1024, sent);
    EXPECT_NE(status.find(path == "no/such/call" ? " 404" : " 413"), std::string::npos) << path << ": " << status;
    EXPECT_LT(sent, 100u * 1024 * 1024) << path << ": the service kept reading";
  }
  // A small chunked body is still read whole.
  std::size_t sent = 0;
  EXPECT_NE(chunked_post(port, "auth/headless-login", 64 * 1024, sent).find(" 400"), std::string::npos)
      << "blank JSON body: refused for its content, not its size";
  EXPECT_EQ(c.get("health").status, 200);
}

TEST_F(RequestLimits, RequestTextCannotForgeOrCutLogLines) {
  c.get("avatars/x%0A%5Bservice%5D%20period%202031-01%20reopened%20by%20user%201%0A");
  c.get("avatars/y%00z%1B%5B31m");
  const std::string log = service().log_text();
  EXPECT_EQ(log.find('\0'), std::string::npos);
  EXPECT_EQ(log.find('\x1b'), std::string::npos);
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    EXPECT_FALSE(line.starts_with("[service] period")) << "forged line: " << line;
  EXPECT_NE(log.find("avatars/x\\x0a[service] period"), std::string::npos) << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
}

TEST_F(RequestLimits, ASecondServiceCannotTakeTheSamePort) {
  std::string why;
  ServiceOptions second;
  second.extra_args = {"--listen", "127.0.0.1:" + std::to_string(port_of(service().base_url()))};
  auto other = ServiceProcess::start(second, why);
  EXPECT_EQ(other, nullptr) << "two services answered on one port";
  EXPECT_NE(why.find("cannot listen"), std::string::npos) << why;
}

TEST_F(RequestLimits, FailedSignInsOfOneCompanyDoNotLockOutAnother) {
  // Every local caller is 127.0.0.1: twenty wrong passwords for many names of one company.
  for (int i = 0; i < 25; ++i)
    c.sign_in(std::string(demo::kSecondCompany), "nobody-" + std::to_string(i), "wrong-password");
  Reply other = c.sign_in(std::string(demo::kDemoCompany), "admin", kDemoPassword);
  EXPECT_EQ(other.status, 200) << other.body;
  // The company that was guessed at is slowed down from that address.
  Reply guessed = c.sign_in(std::string(demo::kSecondCompany), "admin", kDemoPassword);
  EXPECT_EQ(guessed.status, 429) << guessed.body;
}

}  // namespace
}  // namespace tovrel::testing

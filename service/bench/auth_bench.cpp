// Latency of sign-in and of the token check, measured against the real service binary on
// loopback with a fresh database. Bounded in requests; stops the service when done.
//
//   tovrel-finance-bench [--sign-ins N] [--checks N] [--clients N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/api_client.h"
#include "tests/support/service_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using tovrel::testing::ApiClient;
using tovrel::testing::Auth;

// One run's results: latencies in milliseconds per request, wall time in seconds, and the count of
// calls that returned false.
struct Figures {
  std::string name;
  std::vector<double> ms;
  double wall_s = 0;
  int failures = 0;
};

void print(const Figures& f) {
  std::vector<double> v = f.ms;
  std::sort(v.begin(), v.end());
  // Nearest-rank quantile: index floor(q*n) clamped to n-1; with n=200, q=0.99 gives index 198 and
  // q=0.5 gives 100; empty gives 0.
  auto at = [&](double q) { return v.empty() ? 0.0 : v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))]; };
  std::printf("%-24s n=%-6zu failed=%-3d  p50=%7.2f ms  p90=%7.2f ms  p99=%7.2f ms  max=%7.2f ms  %8.0f req/s\n",
              f.name.c_str(), v.size(), f.failures, at(0.5), at(0.9), at(0.99), v.empty() ? 0.0 : v.back(),
              f.wall_s > 0 ? v.size() / f.wall_s : 0.0);
}

// Runs total requests spread over clients threads, each with its own keep-alive connection.
template <class Call>
Figures run(const std::string& name, const std::string& base_url, int total, int clients, Call call) {
  Figures f{name, {}, 0, 0};
  std::mutex mutex;
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      ApiClient client(base_url);
      std::vector<double> mine;
      int failed = 0;
      // Striding gives thread c requests c, c+clients, …; total 10 over 4 clients gives threads 0
      // and 1 three each, threads 2 and 3 two each.
      for (int i = c; i < total; i += clients) {
        const auto t0 = Clock::now();
        const bool ok = call(client);
        // Failed calls are timed too, so their latency enters the quantiles.
        mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (!ok) ++failed;
      }
      // Each thread merges once after its loop, so the lock is never taken while timing.
      std::lock_guard lock(mutex);
      f.ms.insert(f.ms.end(), mine.begin(), mine.end());
      f.failures += failed;
    });
  }
  for (auto& t : threads) t.join();
  // Wall time includes thread start and connection set-up.
  f.wall_s = std::chrono::duration<double>(Clock::now() - start).count();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  int sign_ins = 200, checks = 5000, clients = 4;
  // Flags come in pairs; a last flag with no value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    // atoi gives 0 for non-numeric text, which becomes 1; each flag is then capped.
    const int value = std::max(1, std::atoi(argv[i + 1]));
    if (flag == "--sign-ins") sign_ins = std::min(value, 5000);
    else if (flag == "--checks") checks = std::min(value, 200000);
    else if (flag == "--clients") clients = std::min(value, 64);
    else {
      std::cerr << "usage: tovrel-finance-bench [--sign-ins N] [--checks N] [--clients N]\n";
      return 2;
    }
  }

  std::string why;
  tovrel::testing::ServiceOptions options;
  options.quiet = true;
  auto service = tovrel::testing::ServiceProcess::start(options, why);
  if (!service) {
    std::cerr << why << "\n";
    return 1;
  }
  const std::string url = service->base_url();
  std::printf("service %s, %d clients, %u cores\n", url.c_str(), clients, std::thread::hardware_concurrency());

  ApiClient setup(url);
  // One sign-in supplies the access token for the token-check run; failure ends the bench with
  // status 1.
  auto signed_in = setup.sign_in("演示公司", "admin", tovrel::testing::kDemoPassword);
  if (signed_in.status != 200) {
    std::cerr << "sign-in failed: " << signed_in.body << "\n";
    return 1;
  }
  const Auth auth{signed_in.json["access_token"], signed_in.json["org_id"]};

  // Not printed: it only opens connections and warms the service before measurement.
  run("warm-up", url, 200, clients, [&](ApiClient& c) { return c.get("health").status == 200; });
  print(run("health (no token)", url, checks, clients, [&](ApiClient& c) { return c.get("health").status == 200; }));
  print(run("token check", url, checks, clients,
            [&](ApiClient& c) { return c.get("platform/products/finance/access", auth).status == 200; }));
  print(run("sign-in (Argon2id)", url, sign_ins, clients, [&](ApiClient& c) {
    return c.sign_in("演示公司", "admin", tovrel::testing::kDemoPassword).status == 200;
  }));
  // A quarter of the sign-ins, at least one, on a single client, for comparison with the
  // concurrent run.
  print(run("sign-in, 1 client", url, std::max(1, sign_ins / 4), 1, [&](ApiClient& c) {
    return c.sign_in("演示公司", "admin", tovrel::testing::kDemoPassword).status == 200;
  }));
  return 0;
}

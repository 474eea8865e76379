// Time to issue one code from a rule whose log already holds many issued codes, alone and with
// eight clients generating from the same rule at once (every code goes through one sequence row).
//
//   tovrel-code-generate-bench [--issued N] [--runs N] [--keep]
#include <cstdio>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "clock.h"
#include "date.h"
#include "tests/support/bench_support.h"

namespace {

using namespace tovrel;
using namespace tovrel::testing::bench;

// A rule "BENCH" (YYYY+SEQ8, never reset) whose log and sequence already hold count codes.
Result<void> fill(db::Db& db, std::int64_t org, int count) {
  // One transaction writes the rule with current_value count, count log rows numbered 1..count,
  // and the cache row at count. The cache key is laid out as sequence_key builds it with empty
  // period and parent.
  return db.transaction([&](db::Sql& tx) -> Result<void> {
    const std::int64_t now = now_ms();
    auto rule = tx.execute(
        "INSERT INTO code_rules (org_id, rule_code, rule_name, rule_type, rule_structure, current_value, created_at, updated_at)"
        " VALUES (?, 'BENCH', '压测规则', 'VOUCHER', 'YYYY+SEQ8', ?, ?, ?)",
        org, count, now, now);
    if (!rule) return rule.error();
    // Codes use the current local year followed by the number padded to eight digits, so i = 42
    // gives the year then 00000042.
    const std::string year = today_local().to_string().substr(0, 4);
    for (int i = 1; i <= count; ++i) {
      char code[32];
      std::snprintf(code, sizeof code, "%s%08d", year.c_str(), i);
      auto made = tx.execute(
          "INSERT INTO code_log (org_id, generated_code, rule_code, rule_name, business_type, business_name, account_set_id,"
          " generated_time, operator, created_at, updated_at) VALUES (?, ?, 'BENCH', '压测规则', 'PZ', '压测', ?, ?, 'admin', ?, ?)",
          org, std::string(code), std::to_string(org), now, now, now);
      if (!made) return made.error();
    }
    auto cache = tx.execute(
        "INSERT INTO code_cache (org_id, cache_key, cache_value, rule_code, account_set_id, created_at, updated_at)"
        " VALUES (?, ?, ?, 'BENCH', ?, ?, ?)",
        org, "BENCH|" + std::to_string(org) + "||", count, std::to_string(org), now, now);
    if (!cache) return cache.error();
    return {};
  });
}

}  // namespace

int main(int argc, char** argv) {
  auto options = parse_options(argc, argv, "tovrel-code-generate-bench", "issued", {.count = 100'000, .runs = 200}, 0, 5'000'000);
  if (!options) return 2;
  std::string why;
  auto folder = DemoFolder::create("tovrel-code-bench", options->keep, why);
  if (!folder) {
    std::cerr << why << "\n";
    return 1;
  }
  {
    auto books = folder->open_books("演示公司");
    if (!books) {
      std::cerr << books.error().message << "\n";
      return 1;
    }
    if (auto filled = fill(*books->db, books->org_id, options->count); !filled) {
      std::cerr << "fill: " << filled.error().message << "\n";
      return 1;
    }
    if (auto settled = settle_after_fill(*books->db); !settled) {
      std::cerr << settled.error().message << "\n";
      return 1;
    }
  }
  auto running = folder->start_signed_in("演示公司", why);
  if (!running) {
    std::cerr << why << "\n";
    return 1;
  }
  const nlohmann::json body = {{"ruleCode", "BENCH"}, {"businessType", "PZ"}, {"businessName", "压测"}};
  std::printf("code generation on %s with %d codes already issued, %d runs (median / min / max):\n", store_name().c_str(),
              options->count, options->runs);
  // Each run issues a real code, so the log grows by runs before the concurrent round starts.
  const Timing one = measure(options->runs, [&] { return running->client->post("finance/code/generate/generate", body, running->auth); });
  if (!one.ok) return 1;
  std::printf("  %-28s %8.2f ms  %8.2f ms  %8.2f ms\n", "one client", one.median, one.min, one.max);

  // Eight clients at once: the wall time for all of them, and whether every code came out once.
  constexpr int kClients = 8;
  // One vector per thread, so threads never share a container. They are read only after every
  // thread is joined.
  std::vector<std::vector<std::string>> codes(kClients);
  const auto started = Clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < kClients; ++c)
    threads.emplace_back([&, c] {
      // Each thread builds its own ApiClient on the service's base URL but reuses the signed-in
      // auth.
      testing::ApiClient own(running->service->base_url());
      for (int i = 0; i < options->runs; ++i) {
        auto r = own.post("finance/code/generate/generate", body, running->auth);
        // Only status-200 responses are kept; the rest show as refused in the summary.
        if (r.status == 200) codes[c].push_back(r.json.value("generatedCode", ""));
      }
    });
  for (auto& t : threads) t.join();
  const double wall = ms_since(started);
  std::set<std::string> distinct;
  std::size_t issued = 0;
  for (const auto& list : codes) {
    issued += list.size();
    distinct.insert(list.begin(), list.end());
  }
  // Throughput is issued codes per second of wall time for all eight threads together.
  std::printf("  %-28s %8.1f codes/s   %zu issued, %zu distinct, %zu refused\n", "eight clients", issued * 1000.0 / wall, issued,
              distinct.size(), static_cast<std::size_t>(kClients * options->runs) - issued);
  // The exit status fails only when some code came out twice; refusals alone do not fail the run.
  return issued == distinct.size() ? 0 : 1;
}

// Response time of the fund journal's day list over a large journal: 200 000 postings over four
// accounts and three years in the demo organisation, written straight into a fresh database, then
// the real service is started on it and the list is asked for its first page and filtered pages.
//
//   tovrel-fund-journal-bench [--postings N] [--runs N] [--keep]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "auth/identity_repository.h"
#include "db/sqlite_db.h"
#include "funds/accounts/fund_setup.h"
#include "funds/journal/journal_rules.h"
#include "tests/support/api_client.h"
#include "tests/support/service_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tovrel;

std::uint64_t lcg(std::uint64_t& state) {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return state >> 33;
}

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

Result<void> fill(db::Db& db, std::int64_t org, int count) {
  return db.transaction([&](db::Sql& tx) -> Result<void> {
    if (auto ready = funds::ensure_fund_setup(tx, org, 1); !ready) return ready.error();
    std::vector<std::int64_t> accounts;
    for (const char* name : {"压测银行卡", "压测支付宝", "压测微信", "压测现金"}) {
      auto row = tx.query_one("INSERT INTO fund_accounts (org_id, account_name, currency_code, balance_cents, created_at)"
                              " VALUES (?, ?, 'CNY', 0, 1) RETURNING id", org, name);
      if (!row) return row.error();
      accounts.push_back((*row)->integer(0));
    }
    auto items = tx.query("SELECT id FROM fund_fee_items WHERE org_id = ?", org);
    if (!items) return items.error();
    const char* const skus[] = {"TH-LAMP-01", "TH-MUG-12", "TO-TENT-02", "TK-KNIFE-05"};

    // Three years back from now, oldest first.
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::int64_t span = 3LL * 365 * 86'400'000;
    std::map<std::pair<std::int64_t, std::string>, std::tuple<std::int64_t, std::int64_t, std::int64_t>> days;
    std::map<std::int64_t, std::int64_t> balances;
    std::uint64_t seed = 20260401;
    for (int i = 0; i < count; ++i) {
      const std::int64_t at = now - span + span * i / count;
      const std::int64_t account = accounts[lcg(seed) % accounts.size()];
      const bool in = lcg(seed) % 3 == 0;
      const std::int64_t cents = 100 + static_cast<std::int64_t>(lcg(seed) % (in ? 3'000'000 : 1'000'000));
      const std::int64_t item = (*items)[lcg(seed) % items->size()].integer(0);
      const bool from_document = lcg(seed) % 4 == 0;
      const std::string day = funds::local_day_of(at).to_string();
      auto made = tx.execute(
          "INSERT INTO fund_postings (org_id, account_id, fee_item_id, direction, amount_cents, posted_at, day, doc_no, sku,"
          " remark, source_kind, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '', ?, ?)",
          org, account, item, in ? "in" : "out", cents, at, day, from_document ? "SK" + std::to_string(100000 + i) : "",
          from_document ? skus[i % 4] : "", from_document ? "receipt" : "manual", at);
      if (!made) return made.error();
      auto& [in_sum, out_sum, n] = days[{account, day}];
      (in ? in_sum : out_sum) += cents;
      ++n;
      balances[account] += in ? cents : -cents;
    }
    for (const auto& [key, sums] : days) {
      auto made = tx.execute("INSERT INTO fund_journal_days (org_id, account_id, day, in_cents, out_cents, live_count) VALUES (?, ?, ?, ?, ?, ?)",
                             org, key.first, key.second, std::get<0>(sums), std::get<1>(sums), std::get<2>(sums));
      if (!made) return made.error();
    }
    for (const auto& [account, cents] : balances) {
      auto set = tx.execute("UPDATE fund_accounts SET balance_cents = ? WHERE id = ?", cents, account);
      if (!set) return set.error();
    }
    return {};
  });
}

struct Timing {
  double median = 0, min = 0, max = 0;
  std::int64_t total = 0;
  std::size_t rows = 0;
  bool ok = true;
};

Timing measure(testing::ApiClient& client, const testing::Auth& auth, const nlohmann::json& body, int runs) {
  Timing t;
  std::vector<double> ms;
  client.post("finance/erp/journal/list", body, auth);  // warm: the first request also opens the connection
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    auto r = client.post("finance/erp/journal/list", body, auth);
    ms.push_back(ms_since(t0));
    if (r.status != 200) {
      std::cerr << body.dump() << " → " << r.status << " " << r.body << "\n";
      t.ok = false;
      return t;
    }
    t.total = r.json.value("total", std::int64_t{0});
    t.rows = r.json["records"].size();
  }
  std::sort(ms.begin(), ms.end());
  t.median = ms[ms.size() / 2];
  t.min = ms.front();
  t.max = ms.back();
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  int postings = 200'000, runs = 15;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--keep") {
      keep = true;
    } else if (i + 1 < argc && flag == "--postings") {
      postings = std::clamp(std::atoi(argv[++i]), 100, 5'000'000);
    } else if (i + 1 < argc && flag == "--runs") {
      runs = std::clamp(std::atoi(argv[++i]), 1, 1000);
    } else {
      std::cerr << "usage: tovrel-fund-journal-bench [--postings N] [--runs N] [--keep]\n";
      return 2;
    }
  }

  char pattern[] = "/tmp/tovrel-journal-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::filesystem::path dir = pattern;
  struct Cleanup {
    std::filesystem::path dir;
    bool keep;
    ~Cleanup() {
      std::error_code ec;
      if (!keep) std::filesystem::remove_all(dir, ec);
    }
  } cleanup{dir, keep};

  testing::ServiceOptions options;
  options.quiet = true;
  options.data_dir = dir;
  std::string why;
  {
    // The first start makes the schema and the demo organisation with its demo year.
    auto first = testing::ServiceProcess::start(options, why);
    if (!first) {
      std::cerr << why << "\n";
      return 1;
    }
  }

  const auto fill_started = Clock::now();
  {
    auto db = db::open_sqlite(dir / "tovrel-finance.db", 1);
    if (!db) {
      std::cerr << db.error().message << "\n";
      return 1;
    }
    auto admin = auth::find_identity_by_login(**db, "演示公司", "admin");
    if (!admin || !*admin) {
      std::cerr << "demo organisation missing\n";
      return 1;
    }
    if (auto filled = fill(**db, (*admin)->org.id, postings); !filled) {
      std::cerr << "fill: " << filled.error().message << "\n";
      return 1;
    }
  }
  std::printf("filled %d postings over four accounts and three years in %.1f s\n", postings, ms_since(fill_started) / 1000);

  auto service = testing::ServiceProcess::start(options, why);
  if (!service) {
    std::cerr << why << "\n";
    return 1;
  }
  testing::ApiClient client(service->base_url());
  auto signed_in = client.sign_in("演示公司", "admin", testing::kDemoPassword);
  if (signed_in.status != 200) {
    std::cerr << "sign-in failed: " << signed_in.body << "\n";
    return 1;
  }
  const testing::Auth auth{signed_in.json["access_token"], signed_in.json["org_id"]};
  std::string bank, item;
  for (const auto& a : client.get("finance/erp/account/getAccountAll", auth).json)
    if (a["name"] == "压测银行卡") bank = a["id"];
  for (const auto& i : client.get("finance/erp/account/getProject", auth).json)
    if (i["name"] == "物流运费") item = i["id"];

  using nlohmann::json;
  const std::pair<const char*, json> cases[] = {
      {"first page, all accounts", {{"page", 1}, {"limit", 20}}},
      {"first page, one account", {{"acc", bank}, {"page", 1}, {"limit", 20}}},
      {"one account, 3 months", {{"acc", bank}, {"fromDate", "2025-01-01"}, {"toDate", "2025-03-31"}, {"page", 1}, {"limit", 20}}},
      {"filtered: fee item", {{"acc", bank}, {"project", item}, {"page", 1}, {"limit", 20}}},
      {"filtered: SKU text", {{"search", "MUG"}, {"page", 1}, {"limit", 20}}},
      {"page 50, all accounts", {{"page", 50}, {"limit", 20}}},
  };
  std::printf("fund journal day list, %d runs each (median / min / max):\n", runs);
  int failed = 0;
  for (const auto& [name, body] : cases) {
    const Timing t = measure(client, auth, body, runs);
    if (!t.ok) {
      ++failed;
      continue;
    }
    std::printf("  %-28s %8.2f ms  %8.2f ms  %8.2f ms   days %-6lld rows %zu\n", name, t.median, t.min, t.max,
                static_cast<long long>(t.total), t.rows);
  }
  if (keep) std::printf("data kept in %s\n", dir.c_str());
  return failed == 0 ? 0 : 1;
}

// Response time of the fund journal's day list over a large journal: 200 000 postings over four
// accounts and three years in the demo organisation, written straight into a fresh database, then
// the real service is started on it and the list is asked for its first page and filtered pages.
//
//   tovrel-fund-journal-bench [--postings N] [--runs N] [--keep]
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "clock.h"
#include "funds/accounts/fund_setup.h"
#include "funds/journal/journal_rules.h"
#include "tests/support/bench_support.h"

namespace {

using namespace tovrel;
using namespace tovrel::testing::bench;

// Builds the test journal in one transaction, writing postings straight into the table and then
// the day totals and balances it summed itself, so the stored figures agree with the postings.
Result<void> fill(db::Db& db, std::int64_t org, int count) {
  return db.transaction([&](db::Sql& tx) -> Result<void> {
    // Setup runs first so the fee items exist to pick from, and before the inserts below, so these
    // four accounts keep a NULL payment method.
    if (auto ready = funds::ensure_fund_setup(tx, org, 1); !ready) return ready.error();
    std::vector<std::int64_t> accounts;
    for (const char* name : {"压测银行卡", "压测支付宝", "压测微信", "压测现金"}) {
      auto row = tx.query_one("INSERT INTO fund_accounts (org_id, account_name, currency_code, balance_cents, created_at)"
                              " VALUES (?, ?, 'CNY', 0, 1) RETURNING id", org, name);
      if (!row) return row.error();
      accounts.push_back((*row)->integer(0));
    }
    // Every fee item of the organisation is a candidate, hidden and built-in ones included.
    auto items = tx.query("SELECT id FROM fund_fee_items WHERE org_id = ?", org);
    if (!items) return items.error();
    const char* const skus[] = {"TH-LAMP-01", "TH-MUG-12", "TO-TENT-02", "TK-KNIFE-05"};

    // Three years back from now, oldest first.
    const std::int64_t now = now_ms();
    // 3 × 365 days in milliseconds: 94 608 000 000.
    const std::int64_t span = 3LL * 365 * 86'400'000;
    // Keyed by (account, day), holding in cents, out cents and posting count, the same columns
    // fund_journal_days stores.
    std::map<std::pair<std::int64_t, std::string>, std::tuple<std::int64_t, std::int64_t, std::int64_t>> days;
    std::map<std::int64_t, std::int64_t> balances;
    // A fixed seed makes every run write the same data.
    std::uint64_t seed = 20260401;
    for (int i = 0; i < count; ++i) {
      // Evenly spaced, oldest first: with 200 000 postings one step is 94 608 000 000 / 200 000 =
      // 473 040 ms; multiplying before dividing keeps the fraction.
      const std::int64_t at = now - span + span * i / count;
      const std::int64_t account = accounts[next_random(seed) % accounts.size()];
      // About one posting in three is income.
      const bool in = next_random(seed) % 3 == 0;
      // Income runs from 100 to 3 000 099 cents, spending from 100 to 1 000 099.
      const std::int64_t cents = 100 + static_cast<std::int64_t>(next_random(seed) % (in ? 3'000'000 : 1'000'000));
      const std::int64_t item = (*items)[next_random(seed) % items->size()].integer(0);
      // About one in four gets a document number SK plus 100000 + i, a SKU cycling with i and
      // source receipt; the others are manual with empty number and SKU.
      const bool from_document = next_random(seed) % 4 == 0;
      const std::string day = local_date_of(at).to_string();
      auto made = tx.execute(
          "INSERT INTO fund_postings (org_id, account_id, fee_item_id, direction, amount_cents, posted_at, day, doc_no, sku,"
          " remark, source_kind, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '', ?, ?)",
          org, account, item, in ? "in" : "out", cents, at, day, from_document ? "SK" + std::to_string(100000 + i) : "",
          from_document ? skus[i % 4] : "", from_document ? "receipt" : "manual", at);
      if (!made) return made.error();
      // The map default-constructs a zero tuple on first use, and the binding refers into it.
      auto& [in_sum, out_sum, n] = days[{account, day}];
      (in ? in_sum : out_sum) += cents;
      ++n;
      // Net in minus out per account, written as its balance below.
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

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse_options(argc, argv, "tovrel-fund-journal-bench", "postings", {200'000, 15}, 100, 5'000'000);
  // Bad options end with exit code 2.
  if (!options) return 2;
  std::string why;
  auto folder = DemoFolder::create("tovrel-journal-bench", options->keep, why);
  if (!folder) {
    std::cerr << why << "\n";
    return 1;
  }

  const auto fill_started = Clock::now();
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
  std::printf("filled %d postings over four accounts and three years in %.1f s\n", options->count,
              ms_since(fill_started) / 1000);

  auto running = folder->start_signed_in("演示公司", why);
  if (!running) {
    std::cerr << why << "\n";
    return 1;
  }
  testing::ApiClient& client = *running->client;
  const testing::Auth& auth = running->auth;
  std::string bank, item;
  // Ids are found by name through the API; if a name is absent the id stays empty and the filtered
  // cases send it empty.
  for (const auto& a : client.get("finance/erp/account/getAccountAll", auth).json)
    if (a["name"] == "压测银行卡") bank = a["id"];
  for (const auto& i : client.get("finance/erp/account/getProject", auth).json)
    if (i["name"] == "物流运费") item = i["id"];

  using nlohmann::json;
  // The three-month case uses fixed dates, while the data spans three years back from the run
  // time, so how many postings it hits depends on when the bench runs.
  const std::pair<const char*, json> cases[] = {
      {"first page, all accounts", {{"page", 1}, {"limit", 20}}},
      {"first page, one account", {{"acc", bank}, {"page", 1}, {"limit", 20}}},
      {"one account, 3 months", {{"acc", bank}, {"fromDate", "2025-01-01"}, {"toDate", "2025-03-31"}, {"page", 1}, {"limit", 20}}},
      {"filtered: fee item", {{"acc", bank}, {"project", item}, {"page", 1}, {"limit", 20}}},
      {"filtered: SKU text", {{"search", "MUG"}, {"page", 1}, {"limit", 20}}},
      {"page 50, all accounts", {{"page", 50}, {"limit", 20}}},
  };
  std::printf("fund journal day list on %s, %d runs each (median / min / max):\n", store_name().c_str(), options->runs);
  int failed = 0;
  for (const auto& [name, body] : cases) {
    // A case whose requests fail adds to failed and prints no line.
    const Timing t = measure(options->runs, [&] { return client.post("finance/erp/journal/list", body, auth); });
    if (!t.ok) {
      ++failed;
      continue;
    }
    // total is the number of days found; rows counts the records on the last response's page.
    std::printf("  %-28s %8.2f ms  %8.2f ms  %8.2f ms   days %-6lld rows %zu\n", name, t.median, t.min, t.max,
                static_cast<long long>(t.last.json.value("total", std::int64_t{0})), t.last.json["records"].size());
  }
  // Any failed case makes the exit code 1.
  return failed == 0 ? 0 : 1;
}

// Response time of the settlement centre's board and SKU summary, and of the profit pages that read the
// same books, over a large book of settlements:
// 2 000 000 Amazon settlement lines (fortnightly over two years on three marketplaces in three
// currencies, 300 SKUs) written straight into a fresh database and summed by the import's own
// code, then the real service is started on it and asked for the board and the summary.
//
//   tovrel-settlement-bench [--lines N] [--runs N] [--keep]
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "clock.h"
#include "date.h"
#include "settlement/settlement_sums.h"
#include "tests/support/bench_support.h"
#include "tests/support/migration_import.h"

namespace {

using namespace tovrel;
using namespace tovrel::testing::bench;

// One marketplace the bench settles on: the shop it belongs to, its country code, its marketplace
// name and its currency.
struct Market {
  const char *shop, *country, *name, *currency;
};
// The European shop appears twice, once for Germany in euros and once for the United Kingdom in
// pounds.
const Market kMarkets[] = {{"Tovrel Home 北美店", "US", "Amazon.com", "USD"},
                           {"Tovrel Home 欧洲店", "DE", "Amazon.de", "EUR"},
                           {"Tovrel Home 欧洲店", "UK", "Amazon.co.uk", "GBP"}};
// Every SKU is listed on every marketplace, giving 900 listings.
constexpr int kSkus = 300;
constexpr int kFortnights = 50;  // two years, inside the demo company's two years of rates

// Seven becomes "BN-0007"; numbers up to 9999 keep four digits.
std::string sku_of(int i) {
  char out[16];
  std::snprintf(out, sizeof out, "BN-%04d", i);
  return out;
}

// Writes everything inside one db.transaction; the first failing step returns its error, which is
// passed back as fill's result.
Result<void> fill(db::Db& db, std::int64_t org, int lines) {
  return db.transaction([&](db::Sql& tx) -> Result<void> {
    // Listings for every SKU on every marketplace, so the summary maps seller SKUs to local ones.
    for (const auto& m : kMarkets) {
      // Finds the shop and marketplace code that the demo data set up for this market, so the
      // listings and settlements attach to them.
      auto market = tx.query_one(
          "SELECT s.id, m.marketplace_code FROM shops s JOIN shop_marketplaces m ON m.shop_id = s.id AND m.org_id = s.org_id"
          " WHERE s.org_id = ? AND s.shop_name = ? AND m.country_code = ?",
          org, m.shop, m.country);
      // A failed query returns its error; a query that finds no row returns an internal error
      // naming the country.
      if (!market) return market.error();
      if (!*market) return make_error("internal", std::string("no demo marketplace ") + m.country);
      for (int k = 0; k < kSkus; ++k) {
        // The seller SKU carries the country, as in "BN-0007-DE", while the local SKU is shared
        // across marketplaces; categories cycle through 12 values and owners through 7.
        auto added = tx.execute(
            "INSERT INTO listings (org_id, shop_id, marketplace_code, platform_sku, local_sku, asin, parent_asin, category, brand,"
            " owner_name, created_at) VALUES (?, ?, ?, ?, ?, ?, '', ?, 'Bench', ?, 1)",
            org, (*market)->integer(0), (*market)->text(1), sku_of(k) + "-" + m.country, sku_of(k), "B0BENCH" + std::to_string(k),
            "品类 " + std::to_string(k % 12), "负责人 " + std::to_string(k % 7));
        if (!added) return added.error();
      }
    }
    // 50 fortnights on three marketplaces give 150 settlements.
    const int settlements = kFortnights * static_cast<int>(std::size(kMarkets));
    // Lines per settlement, rounded down to whole batches of 200: with 2 000 000 lines, 2 000 000
    // / 150 is 13 333, which rounds to 66 batches, so 13 200 lines per settlement.
    const int per_settlement = std::max(3, lines / settlements / 200 * 200);
    // The latest settlement ends three days before today.
    const Date last_end = utc_date_of(now_ms() - 3 * 86'400'000LL);
    // A fixed seed makes every run write the same SKUs, times and prices.
    std::uint64_t seed = 20261213;
    for (int s = 0; s < settlements; ++s) {
      const Market& m = kMarkets[s % std::size(kMarkets)];
      // Fortnights back from the last, the three marketplaces settling in turn.
      const int fortnight = (settlements - 1 - s) / static_cast<int>(std::size(kMarkets));
      const std::int64_t end_ms = utc_ms_of(last_end) - static_cast<std::int64_t>(fortnight) * 14 * 86'400'000LL;
      const std::int64_t start_ms = end_ms - 14 * 86'400'000LL;
      std::vector<std::int64_t> amounts;
      std::int64_t total = 0;
      // The header is written with a zero total, because its lines are not yet drawn; the real
      // total is set once they are.
      auto head = tx.query_one(
          "INSERT INTO amazon_settlements (org_id, seller_account, settlement_id, start_at, end_at, deposit_at, total_cents,"
          " currency_code, created_at) VALUES (?, ?, ?, ?, ?, ?, 0, ?, 1) RETURNING id",
          org, m.shop, "B" + std::to_string(30'000'000'000LL + s), start_ms, end_ms, end_ms + 2 * 86'400'000LL, m.currency);
      if (!head) return head.error();
      const std::int64_t ref = (*head)->integer(0);
      // Lines go in as multi-row INSERTs of 200 rows each.
      for (int from = 0; from < per_settlement; from += 200) {
        std::string sql =
            "INSERT INTO amazon_settlement_lines (org_id, settlement_ref, line_no, transaction_type, order_id, marketplace_name,"
            " amount_type, amount_description, amount_cents, posted_at, posted_date, sku, quantity_purchased) VALUES ";
        std::vector<db::Value> params;
        for (int i = from; i < from + 200; ++i) {
          // Orders of three lines: the price, the commission and the FBA fee.
          const int order = i / 3, part = i % 3;
          // The draw depends only on seed, settlement and order, not on the part, so all three
          // lines of one order get the same SKU, time and price.
          std::uint64_t r = seed + static_cast<std::uint64_t>(s) * 7919 + static_cast<std::uint64_t>(order) * 104729;
          const int sku = static_cast<int>(next_random(r) % kSkus);
          const std::int64_t at = start_ms + static_cast<std::int64_t>(next_random(r) % (14 * 86'400'000ULL));
          // Prices run from 1000 to 6999 cents.
          const std::int64_t price = 1000 + static_cast<std::int64_t>(next_random(r) % 6000);
          const char* desc = part == 0 ? "Principal" : part == 1 ? "Commission" : "FBAPerUnitFulfillmentFee";
          // Commission is minus 15 percent of the price and the fee a flat minus 399: a 4000-cent
          // price gives 4000, minus 600 and minus 399, so 3001 for the order.
          const std::int64_t cents = part == 0 ? price : part == 1 ? -price * 15 / 100 : -399;
          total += cents;
          // The first tuple of a batch has no leading comma; each tuple has eleven placeholders,
          // matching the eleven values pushed below.
          sql += i == from ? "(?, ?, ?, 'Order', ?, ?, ?, ?, ?, ?, '', ?, ?)" : ", (?, ?, ?, 'Order', ?, ?, ?, ?, ?, ?, '', ?, ?)";
          // Values go in the order of the placeholders; only the price line carries a quantity of
          // one, and the fee lines carry a null quantity.
          for (db::Value v : {db::to_value(org), db::to_value(ref), db::to_value(static_cast<std::int64_t>(i + 1)),
                              db::to_value("B-" + std::to_string(s) + "-" + std::to_string(order)), db::to_value(std::string(m.name)),
                              db::to_value(std::string(part == 0 ? "ItemPrice" : "ItemFees")), db::to_value(std::string(desc)),
                              db::to_value(cents), db::to_value(at), db::to_value(sku_of(sku) + "-" + m.country),
                              part == 0 ? db::to_value(std::int64_t{1}) : db::Value{}})
            params.push_back(std::move(v));
        }
        auto added = tx.execute_values(sql, std::move(params));
        if (!added) return added.error();
      }
      // The header's total becomes the sum of the cents of all its lines.
      auto totalled = tx.execute("UPDATE amazon_settlements SET total_cents = ? WHERE id = ?", total, ref);
      if (!totalled) return totalled.error();
      // Runs the import's own summing on the settlement just written, in the same transaction, so
      // the books hold the sums an import would.
      if (auto summed = settlement::record_settlement(tx, org, ref); !summed) return summed;
    }
    return {};
  });
}

}  // namespace

int main(int argc, char** argv) {
  // Bad options end the bench with exit code 2.
  const auto options = parse_options(argc, argv, "tovrel-settlement-bench", "lines", {2'000'000, 15}, 10'000, 10'000'000);
  if (!options) return 2;
  std::string why;
  auto folder = DemoFolder::create("tovrel-settlement-bench", options->keep, why);
  if (!folder) {
    std::cerr << why << "\n";
    return 1;
  }
  // The fill time covers writing the lines and the work settle_after_fill does.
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
  std::printf("filled %d settlement lines (%d settlements, %d SKUs on three marketplaces) in %.1f s\n", options->count,
              kFortnights * static_cast<int>(std::size(kMarkets)), kSkus, ms_since(fill_started) / 1000);

  // Starts the service on the filled folder with a signed-in client for the demo company.
  auto running = folder->start_signed_in("演示公司", why);
  if (!running) {
    std::cerr << why << "\n";
    return 1;
  }
  testing::ApiClient& client = *running->client;
  const testing::Auth& auth = running->auth;
  using nlohmann::json;
  // The first whole month the demo company has rates for.
  const std::string two_years_back = utc_date_of(now_ms() - 700LL * 86'400'000).to_string().substr(0, 7);
  const std::string today = utc_date_of(now_ms()).to_string(), this_month = today.substr(0, 7);
  // Ninety days back from today, the range of the dashboard and profit analysis cases.
  const std::string days_90_back = utc_date_of(now_ms() - 90LL * 86'400'000).to_string();
  // 335 days back, as a month, makes with the current month the twelve months of the monthly
  // profit case.
  const std::string year_back = utc_date_of(now_ms() - 335LL * 86'400'000).to_string().substr(0, 7);
  // Each case names its label, its endpoint under "finance/erp/" and its request body.
  const std::pair<const char*, std::pair<const char*, json>> cases[] = {
      {"board, twelve months", {"settlement/getSummaryMonth", json::object()}},
      {"board, two years", {"settlement/getSummaryMonth", {{"fromDate", two_years_back}}}},
      {"summary by SKU, twelve months", {"settlementSummarySkuMonth/list", {{"charttype", "sku"}, {"currentpage", 1}, {"pagesize", 20}}}},
      {"summary by month, twelve months", {"settlementSummarySkuMonth/list", {{"charttype", "month"}}}},
      {"transactions, first page", {"settlement-transactions/list", {{"page", 1}, {"limit", 20}}}},
      // The profit pages read the same books.
      {"dashboard, 90 days by month", {"dashboard/overview", {{"fromDate", days_90_back}, {"toDate", today}, {"granularity", "month"}}}},
      {"dashboard, 90 days by day", {"dashboard/overview", {{"fromDate", days_90_back}, {"toDate", today}, {"granularity", "day"}}}},
      {"profit report by SKU, this month", {"settlementSummarySkuMonth/list", {{"charttype", "sku"}, {"currency", "CNY"}, {"fatype", "msku"},
                                                                              {"fromDate", this_month}, {"endDate", this_month},
                                                                              {"currentpage", 1}, {"pagesize", 20}}}},
      {"monthly profit, twelve months", {"settlement/getSummaryMonth", {{"currency", "CNY"}, {"datetype", ""}, {"fromDate", year_back},
                                                                      {"endDate", this_month}}}},
      {"profit analysis by SKU, 90 days", {"profit-analysis/list", {{"fromDate", days_90_back}, {"toDate", today}, {"dimension", "sku"},
                                                                  {"page", 1}, {"limit", 20}}}},
      {"profit analysis by order, 90 days", {"profit-analysis/list", {{"fromDate", days_90_back}, {"toDate", today}, {"page", 1},
                                                                    {"limit", 20}}}},
      {"profit analysis summary, 90 days", {"profit-analysis/summary", {{"fromDate", days_90_back}, {"toDate", today}}}},
      {"fee source report, whole book", {"fee-source-report/list", {{"page", 1}, {"limit", 20}}}},
      {"brand analysis, whole book", {"brand-analysis/list", {{"page", 1}, {"limit", 20}}}},
  };
  // The first read in a currency after an import converts the whole book once; later ones read it.
  // The profit analysis converts its orders once more, into the order figures.
  const json analysis_by_sku = {{"fromDate", days_90_back}, {"toDate", today}, {"dimension", "sku"}, {"page", 1}, {"limit", 20}};
  // Each read is timed once, right after the import, so its time includes the one-off conversion
  // of the book.
  for (const auto& [what, call] : std::vector<std::pair<const char*, std::pair<const char*, json>>>{
           {"summary in yuan", {"settlementSummarySkuMonth/list", {{"charttype", "sku"}}}},
           {"dashboard in dollars", {"dashboard/overview", {{"fromDate", days_90_back}, {"toDate", today}}}},
           {"profit analysis in dollars", {"profit-analysis/list", analysis_by_sku}}}) {
    const auto started = Clock::now();
    const auto first = client.post(std::string("finance/erp/") + call.first, call.second, auth);
    std::printf("first %s after the import (converts the book): %.0f ms, status %d\n", what, ms_since(started), first.status);
  }
  std::printf("settlement centre on %s, %d runs each (median / min / max):\n", store_name().c_str(), options->runs);
  // The goal is only printed beside each timing; a slow case does not count as failed.
  const char* goal = store_name() == "PostgreSQL" ? "150 ms" : "50 ms";
  int failed = 0;
  // Each case is run the given number of times; one whose timing is not ok is counted as failed
  // and not printed.
  for (const auto& [name, call] : cases) {
    const Timing t = measure(options->runs, [&] { return client.post(std::string("finance/erp/") + call.first, call.second, auth); });
    if (!t.ok) {
      ++failed;
      continue;
    }
    std::printf("  %-34s %8.2f ms  %8.2f ms  %8.2f ms   (goal: under %s)\n", name, t.median, t.min, t.max, goal);
  }
  // A rate corrected in the middle of the book: the next read brings only the days it touches up to date.
  const std::string rate_day = utc_date_of(now_ms() - 200LL * 86'400'000).to_string();
  // Saving a rate is expected to answer 204; any other status counts as a failure.
  const auto saved = client.post("finance/erp/exchangeRate/saveMyCurrencyRate", {{"name", "USD"}, {"myprice", "7.0123"}, {"byday", rate_day}}, auth);
  if (saved.status != 204) {
    std::printf("could not set a rate: status %d\n", saved.status);
    ++failed;
  }
  // Each read is timed once, right after the rate change.
  for (const auto& [what, call] : std::vector<std::pair<const char*, std::pair<const char*, json>>>{
           {"board", {"settlement/getSummaryMonth", json::object()}}, {"dashboard", {"dashboard/overview", {{"fromDate", days_90_back}, {"toDate", today}}}},
           {"profit analysis", {"profit-analysis/list", analysis_by_sku}}}) {
    const auto started = Clock::now();
    const auto first = client.post(std::string("finance/erp/") + call.first, call.second, auth);
    std::printf("first %s after a rate change: %.0f ms, status %d\n", what, ms_since(started), first.status);
  }
  // One more settlement imported as a user would, selling in the middle of the book: the next read
  // converts its days and, for a company keeping stock, the days from the first cost it moved.
  const std::string sale_day = utc_date_of(now_ms() - 150LL * 86'400'000).to_string();
  // A tab-separated report with a header row and one order line: 12.34 USD for two units of
  // "BN-0001-US" in the North American shop.
  const auto imported = testing::import_file(
      client, auth,
      testing::settlement_report("late.txt",
                                 "B-LATE\t" + sale_day + " 00:00:00 UTC\t" + sale_day + " 00:00:00 UTC\t" + sale_day +
                                     " 08:00:00 UTC\t12.34\tUSD\t\t\t\t\t\t\t\t\t\nB-LATE\t\t\t\t\t\tOrder\tB-LATE-1\tAmazon.com\tItemPrice\t"
                                     "Principal\t12.34\t" + sale_day + "\t" + sku_of(1) + "-US\t2\n",
                                 kMarkets[0].shop));
  if (!imported.ok()) {
    std::printf("could not import a settlement: %s\n", imported.why().c_str());
    ++failed;
  }
  // Each read is timed once, right after the extra import.
  for (const auto& [what, call] : std::vector<std::pair<const char*, std::pair<const char*, json>>>{
           {"board", {"settlement/getSummaryMonth", json::object()}}, {"dashboard", {"dashboard/overview", {{"fromDate", days_90_back}, {"toDate", today}}}},
           {"profit analysis", {"profit-analysis/list", analysis_by_sku}}}) {
    const auto started = Clock::now();
    const auto first = client.post(std::string("finance/erp/") + call.first, call.second, auth);
    std::printf("first %s after importing one more settlement: %.0f ms, status %d\n", what, ms_since(started), first.status);
  }
  // Exit code 1 when any case, the rate change or the import failed.
  return failed == 0 ? 0 : 1;
}

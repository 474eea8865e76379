// Response time of the inventory value pages over a large stock book, and the time the cost book takes
// to be rebuilt under FIFO: 5 000 SKUs with about 1 000 000 stock movements over two years (batches,
// shipments to FBA, counted corrections and the settlements' daily sales), written straight into a
// fresh database, then the real service is started on it and asked for a past day's value.
//
//   tovrel-stock-bench [--skus N] [--runs N] [--keep]
#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "clock.h"
#include "date.h"
#include "stock/cost_book.h"
#include "tests/support/bench_support.h"

namespace {

using namespace tovrel;
using namespace tovrel::testing::bench;

constexpr int kBatches = 12, kShipments = 12, kCorrections = 8, kSaleDays = 150;
constexpr int kSpanDays = 720;

// Zero-padded to five digits, so 42 becomes SB-00042; the 16-byte buffer holds "SB-" plus any int
// and its terminator.
std::string sku_of(int i) {
  char out[16];
  std::snprintf(out, sizeof out, "SB-%05d", i);
  return out;
}

// Only the number of stock movements the fill stands for, kept for the printed summary.
struct Filled {
  std::int64_t movements = 0;
};

// Rows go in 200 at a time; the statement and its values are built by the caller.
class Rows {
 public:
  Rows(db::Sql& tx, std::string head, std::string one) : tx_(tx), head_(std::move(head)), one_(std::move(one)) {}
  // Takes one row's values in the order of the placeholders in `one`; the 200th row sends the
  // batch, so the caller must flush whatever is left below 200.
  Result<void> add(std::vector<db::Value> values) {
    for (auto& v : values) params_.push_back(std::move(v));
    if (++count_ == 200) return flush();
    return {};
  }
  // Builds `head` followed by `one` once per row (two rows give head + " (…), (…)") and binds all
  // collected values in one statement; the buffer and count are reset before the result is
  // checked, so a failed batch is not sent again by a later flush.
  Result<void> flush() {
    if (count_ == 0) return {};
    std::string sql = head_;
    for (int i = 0; i < count_; ++i) sql += (i ? ", " : " ") + one_;
    auto done = tx_.execute_values(sql, std::move(params_));
    params_.clear();
    count_ = 0;
    if (!done) return done.error();
    return {};
  }

 private:
  db::Sql& tx_;
  std::string head_, one_;
  std::vector<db::Value> params_;
  int count_ = 0;
};

// Everything is written through one transaction on the org's first US shop by id, and the cost
// book's version is bumped at its end.
Result<Filled> fill(db::Db& db, std::int64_t org, int skus) {
  Filled filled;
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    auto market = tx.query_one(
        "SELECT s.id, m.marketplace_code FROM shops s JOIN shop_marketplaces m ON m.shop_id = s.id AND m.org_id = s.org_id"
        " WHERE s.org_id = ? AND m.country_code = 'US' ORDER BY s.id",
        org);
    if (!market) return market.error();
    // The books must already hold a US marketplace; without one the fill stops before writing
    // anything.
    if (!*market) return make_error("internal", "no demo US marketplace");
    const std::int64_t shop = (*market)->integer(0);
    const std::string marketplace = (*market)->text(1);
    // Day 0 is 720 days before today (UTC); the largest offset used is 677, the last shipment's
    // receipt day, so every date lies before today.
    const Date first = utc_date_of(now_ms() - static_cast<std::int64_t>(kSpanDays) * 86'400'000LL);
    auto day_at = [&](int offset) { return add_days(first, offset).to_string(); };

    Rows listings(tx, "INSERT INTO listings (org_id, shop_id, marketplace_code, platform_sku, local_sku, asin, parent_asin, category, brand,"
                      " owner_name, created_at) VALUES", "(?, ?, ?, ?, ?, '', '', '', 'Bench', '', 1)");
    Rows batches(tx, "INSERT INTO stock_batches (org_id, batch_no, sku, warehouse_code, quantity, unit_cost_cents, other_cost_cents,"
                     " inbound_day, paid, created_at) VALUES", "(?, ?, ?, 'BW-01', ?, ?, ?, ?, ?, 1)");
    Rows corrections(tx, "INSERT INTO stock_movements (org_id, sku, kind, warehouse_code, day, quantity, created_at) VALUES",
                     "(?, ?, 'adjustment', 'BW-01', ?, ?, 1)");
    Rows sales(tx, "INSERT INTO settlement_day_sums (org_id, day, currency_code, shop_id, marketplace_code, msku, orders, units) VALUES",
               "(?, ?, 'USD', ?, ?, ?, ?, ?)");
    // One seed is threaded through every draw for every SKU in turn, so each value depends on all
    // draws before it.
    std::uint64_t seed = 20261214;
    for (int k = 0; k < skus; ++k) {
      const std::string sku = sku_of(k), msku = sku + "-US";
      if (auto ok = listings.add({db::to_value(org), db::to_value(shop), db::to_value(marketplace), db::to_value(msku), db::to_value(sku)}); !ok)
        return ok;
      // Received every two months, shipped on a week later, counted now and then, sold on some days.
      for (int b = 0; b < kBatches; ++b) {
        // Unit cost drawn between 500 and 5 499 cents.
        const std::int64_t unit = 500 + static_cast<std::int64_t>(next_random(seed) % 5000);
        // Each batch is 500 units with 30 cents of other cost per unit, received every 60 days
        // (day 0 to day 660); only the last batch is left unpaid.
        if (auto ok = batches.add({db::to_value(org), db::to_value("PB-" + std::to_string(k) + "-" + std::to_string(b)), db::to_value(sku),
                                   db::to_value(std::int64_t{500}), db::to_value(unit), db::to_value(std::int64_t{30}),
                                   db::to_value(day_at(b * 60)), db::to_value(std::int64_t{b == kBatches - 1 ? 0 : 1})});
            !ok)
          return ok;
      }
      // Corrections on days 5, 95, … 635. The draw is cast to signed before subtracting 2, so the
      // quantity lies between -2 and +2 instead of wrapping around.
      for (int c = 0; c < kCorrections; ++c)
        if (auto ok = corrections.add({db::to_value(org), db::to_value(sku), db::to_value(day_at(5 + c * 90)),
                                       db::to_value(static_cast<std::int64_t>(next_random(seed) % 5) - 2)});
            !ok)
          return ok;
      for (int d = 0; d < kSaleDays; ++d) {
        const std::int64_t units = 1 + static_cast<std::int64_t>(next_random(seed) % 3);
        // Each SKU sells every fourth day, shifted by k % 4 so that SKUs spread over four
        // neighbouring days: SKU 5 on its third sale day (d = 2) sells on day 10 + 8 + 1 = 19.
        // Orders are set equal to units.
        if (auto ok = sales.add({db::to_value(org), db::to_value(day_at(10 + d * 4 + k % 4)), db::to_value(shop), db::to_value(marketplace),
                                 db::to_value(msku), db::to_value(units), db::to_value(units)});
            !ok)
          return ok;
      }
      // 12 + 8 + 150 + 2 × 12 = 194 per SKU, so 5 000 SKUs report 970 000; each shipment line is
      // counted twice.
      filled.movements += kBatches + kCorrections + kSaleDays + 2 * kShipments;
    }
    // Sends the rows left below a full 200 in each of the four tables.
    for (Rows* rows : {&listings, &batches, &corrections, &sales})
      if (auto ok = rows->flush(); !ok) return ok;

    // Shipments of 20 SKUs each, one line per SKU, every 60 days; the last ones still on their way.
    const int per_shipment = 20;
    for (int s = 0; s < kShipments; ++s) {
      for (int from = 0; from < skus; from += per_shipment) {
        // The last round has no received day, so it stays in transit.
        const bool arrived = s < kShipments - 1;
        // The returned id ties the lines that follow to this shipment.
        auto head = tx.query_one(
            "INSERT INTO stock_shipments (org_id, shipment_no, from_warehouse_code, shop_id, marketplace_code, shipped_day, received_day,"
            " freight_cents, created_at) VALUES (?, ?, 'BW-01', ?, ?, ?, ?, ?, 1) RETURNING id",
            org, "FS-" + std::to_string(s) + "-" + std::to_string(from), shop, marketplace, day_at(7 + s * 60),
            arrived ? std::optional<std::string>(day_at(17 + s * 60)) : std::nullopt, std::int64_t{60'000});
        if (!head) return head.error();
        Rows lines(tx, "INSERT INTO stock_shipment_lines (org_id, shipment_id, sku, quantity) VALUES", "(?, ?, ?, 300)");
        // The last group is shorter when the SKU count is not a multiple of 20; with 20 lines at
        // most, only the flush below sends them.
        for (int k = from; k < std::min(skus, from + per_shipment); ++k)
          if (auto ok = lines.add({db::to_value(org), db::to_value((*head)->integer(0)), db::to_value(sku_of(k))}); !ok) return ok;
        if (auto ok = lines.flush(); !ok) return ok;
      }
    }
    // Bumping the version in the same transaction marks every figure built before the fill as
    // stale.
    return stock::touch_cost_book(tx, org);
  });
  if (!done) return done.error();
  return filled;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse_options(argc, argv, "tovrel-stock-bench", "skus", {5'000, 15}, 10, 50'000);
  if (!options) return 2;
  std::string why;
  auto folder = DemoFolder::create("tovrel-stock-bench", options->keep, why);
  if (!folder) {
    std::cerr << why << "\n";
    return 1;
  }
  // The fill time also covers opening the books and the settling step.
  const auto fill_started = Clock::now();
  Filled filled;
  {
    // The block ends the books' lifetime before the service is started on the same folder.
    auto books = folder->open_books("演示公司");
    if (!books) {
      std::cerr << books.error().message << "\n";
      return 1;
    }
    auto made = fill(*books->db, books->org_id, options->count);
    if (!made) {
      std::cerr << "fill: " << made.error().message << "\n";
      return 1;
    }
    filled = *made;
    if (auto settled = settle_after_fill(*books->db); !settled) {
      std::cerr << settled.error().message << "\n";
      return 1;
    }
  }
  std::printf("filled %d SKUs with %lld stock movements over two years in %.1f s\n", options->count, static_cast<long long>(filled.movements),
              ms_since(fill_started) / 1000);

  auto running = folder->start_signed_in("演示公司", why);
  if (!running) {
    std::cerr << why << "\n";
    return 1;
  }
  testing::ApiClient& client = *running->client;
  const testing::Auth& auth = running->auth;
  using nlohmann::json;
  // 300 days back lies well inside the 720 filled days, so the past day has stock history both
  // before and after it.
  const std::string past_day = utc_date_of(now_ms() - 300LL * 86'400'000).to_string();
  // Keys in `extra` replace the defaults through update, so {"byday": today} overrides the past
  // day and {"sku": …} adds a filter.
  auto value = [&](bool fba, const json& extra) {
    json body = {{"byday", past_day}, {"currentpage", 1}, {"pagesize", 20}};
    body.update(extra);
    return client.post(std::string("finance/erp/inventory/report/") + (fba ? "inventoryCostFBA" : "inventoryCost"), body, auth);
  };
  int failed = 0;
  // Times a single call; a non-200 reply is printed and counted as a failure, and otherwise the
  // reply's "total" is reported as the row count.
  auto first = [&](const char* what, const std::function<testing::Reply()>& call) {
    const auto started = Clock::now();
    const auto reply = call();
    if (reply.status != 200) {
      std::printf("first %s: status %d %s\n", what, reply.status, reply.body.c_str());
      ++failed;
      return;
    }
    std::printf("first %s: %.0f ms, %lld rows\n", what, ms_since(started), static_cast<long long>(reply.json.value("total", std::int64_t{0})));
  };
  // Timed apart from the repeated cases because this first read builds the stock.
  first("own warehouse value on a past day (builds the stock)", [&] { return value(false, json::object()); });

  const std::pair<const char*, std::pair<bool, json>> cases[] = {
      {"own warehouses, past day", {false, json::object()}},
      {"own warehouses, today", {false, {{"byday", utc_date_of(now_ms()).to_string()}}}},
      {"own warehouses, one SKU", {false, {{"sku", "SB-0004"}}}},
      {"FBA, past day", {true, json::object()}},
  };
  std::printf("inventory value on %s, %d runs each (median / min / max):\n", store_name().c_str(), options->runs);
  for (const auto& [name, call] : cases) {
    // A case whose runs fail counts as one failure and prints no timing line.
    const Timing t = measure(options->runs, [&] { return value(call.first, call.second); });
    if (!t.ok) {
      ++failed;
      continue;
    }
    std::printf("  %-28s %8.2f ms  %8.2f ms  %8.2f ms   rows %-6lld (goal: under 100 ms)\n", name, t.median, t.min, t.max,
                static_cast<long long>(t.last.json.value("total", std::int64_t{0})));
  }

  // A correction of one SKU's stock: the next read builds everything again once.
  const auto moved = client.post("finance/cost/stock-movements/save",
                                 {{"skuCode", sku_of(1)}, {"kind", "adjustment"}, {"warehouseCode", "BW-01"}, {"quantity", -1}, {"day", past_day}}, auth);
  // A failed save is counted but the run goes on, so the next read is then timed without a change
  // behind it.
  if (moved.status != 200) {
    std::printf("could not save a correction: status %d %s\n", moved.status, moved.body.c_str());
    ++failed;
  }
  // Timed once more because the correction makes the next read rebuild everything.
  first("own warehouse value after a correction", [&] { return value(false, json::object()); });

  // The cost book under FIFO worked out again from the database, as a change of method asks, and one
  // month's cost of goods read from it.
  const auto method = client.post("finance/cost/costing-method", {{"method", "fifo"}}, auth);
  // A failed change of method is only counted; the rebuild below still runs under whatever method
  // is stored.
  if (method.status != 200) ++failed;
  // The books are opened directly on the folder while the service is still running, to time the
  // library calls without HTTP.
  auto books = folder->open_books("演示公司");
  if (!books) {
    std::cerr << books.error().message << "\n";
    return 1;
  }
  {
    const auto started = Clock::now();
    std::int64_t rows = 0;
    // With no SKU given every kept sale is visited and counted; an error is printed but the time
    // is still reported.
    auto read = stock::each_sale(*books->db, books->org_id, std::nullopt, [&](const std::string&, std::int64_t, const std::string&,
                                                                             const std::string&, std::int64_t) { ++rows; });
    if (!read) std::cerr << read.error().message << "\n";
    std::printf("the settlements' sales read (%lld days of SKUs): %.0f ms\n", static_cast<long long>(rows), ms_since(started));
  }
  // "YYYY-MM" taken from the past day; days are compared as text, so the range from "-01" up to,
  // but excluding, "-32" covers every day of the month.
  const std::string month = past_day.substr(0, 7);
  std::vector<double> times;
  std::int64_t cogs = 0;
  // At least three runs, otherwise a third of --runs: 10 gives 3, 15 gives 5.
  for (int run = 0; run < std::max(3, options->runs / 3); ++run) {
    const auto started = Clock::now();
    // Rebuilt from the database on every run; the settlements' sales are kept between calls while
    // their inputs are unchanged, so later runs rebuild without re-reading the sums.
    auto book = stock::load_cost_book(*books->db, books->org_id);
    if (!book) {
      std::cerr << book.error().message << "\n";
      return 1;
    }
    cogs = 0;
    auto summed = books->db->each_row(
        [&](const db::Row& r) -> Result<void> {
          // A SKU with no cost on its sale day adds nothing; the costs are CNY cents, which are
          // printed divided by 100.
          if (auto unit = book->unit_cost(r.text(0), r.text(1))) cogs += *unit * r.integer(2);
          return {};
        },
        "SELECT l.local_sku, d.day, d.units FROM settlement_day_sums d JOIN listings l ON l.org_id = d.org_id AND l.shop_id = d.shop_id"
        " AND l.marketplace_code = d.marketplace_code AND l.platform_sku = d.msku WHERE d.org_id = ? AND d.day >= ? AND d.day < ?",
        books->org_id, month + "-01", month + "-32");
    if (!summed) {
      std::cerr << summed.error().message << "\n";
      return 1;
    }
    times.push_back(ms_since(started));
  }
  // Sorted for the median, which is the upper middle time when the count is even.
  std::sort(times.begin(), times.end());
  std::printf("FIFO cost book rebuilt and %s's cost of goods (%.2f) read: median %.0f ms, min %.0f ms over %zu runs (goal: under 200 ms)\n",
              month.c_str(), static_cast<double>(cogs) / 100, times[times.size() / 2], times.front(), times.size());
  // Exits with 1 when any call counted as a failure.
  return failed == 0 ? 0 : 1;
}

// The order figures kept day by day — settlements imported one at a time, rates and product costs
// changing between reads, a settlement whose facts were kept late — are exactly what building them
// from the lines at once gives, and over a whole UTC day they add up to the day figures to the cent.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "date.h"
#include "settlement/day_figures.h"
#include "settlement/order_figures.h"
#include "settlement/settlement_sums.h"
#include "settlement/tests/us_store_book.h"
#include "tests/unit/temp_db.h"

namespace tovrel::settlement {
namespace {

using Snapshot = std::vector<std::string>;

class OrderFigures : public ::testing::Test {
 protected:
  void SetUp() override {
    // B's cost is in euros, which lack a rate for some days: its groups are left out on those.
    open_us_store_book(t, "订单事实测试", org);
  }

  void rate(const std::string& currency, const std::string& day, std::int64_t micros) {
    ASSERT_TRUE(t.db().execute("INSERT INTO exchange_rates (org_id, currency_code, rate_day, official_micros, official_at, created_at)"
                               " VALUES (?, ?, ?, ?, 1, 1) ON CONFLICT (org_id, currency_code, rate_day) DO UPDATE SET"
                               " official_micros = excluded.official_micros, official_at = excluded.official_at + 1",
                               org, currency, day, micros));
  }

  // One settlement of random lines over the first twenty days of March 2023, at any hour, so a
  // line's marketplace day is often not its UTC day; a few lines carry no day.
  std::int64_t import_settlement(int n, const std::string& currency) {
    const std::int64_t ref =
        (**t.db().query_one("INSERT INTO amazon_settlements (org_id, seller_account, settlement_id, total_cents, currency_code,"
                            " deposit_at, created_at) VALUES (?, 'Home', ?, 0, ?, ?, 0) RETURNING id",
                            org, "S-" + std::to_string(n), currency, utc_ms_of(Date{2023, 3, 21})))
            .integer(0);
    struct Kind {
      const char *type, *amount_type, *description;
      bool order;
    };
    const Kind kinds[] = {{"Order", "ItemPrice", "Principal", true},        {"Order", "ItemFees", "Commission", true},
                          {"Order", "ItemFees", "FBAPerUnitFulfillmentFee", true}, {"Refund", "ItemPrice", "Principal", true},
                          {"ServiceFee", "Cost of Advertising", "TransactionTotalAmount", false},
                          {"Transfer", "", "", false}};
    const char* skus[] = {"A-US", "B-US", "C-US"};
    std::uniform_int_distribution<int> day(1, 20), hour(0, 23), kind(0, 5), sku(0, 2), cents(1, 4999), qty(1, 3), undated(0, 9);
    for (int line = 1; line <= 60; ++line) {
      const Kind& k = kinds[kind(rng)];
      const std::optional<std::int64_t> posted =
          undated(rng) == 0 ? std::nullopt
                            : std::optional<std::int64_t>(utc_ms_of(Date{2023, 3, day(rng)}) + hour(rng) * 3'600'000LL);
      const std::string order = k.order ? "O-" + std::to_string(n) + "-" + std::to_string(line % 9) : "";
      EXPECT_TRUE(t.db().execute(
          "INSERT INTO amazon_settlement_lines (org_id, settlement_ref, line_no, transaction_type, order_id, marketplace_name,"
          " amount_type, amount_description, amount_cents, posted_at, sku, quantity_purchased) VALUES (?, ?, ?, ?, ?, 'Amazon.com', ?,"
          " ?, ?, ?, ?, ?)",
          org, ref, line, k.type, order, k.amount_type, k.description, cents(rng) * (std::string(k.type) == "Order" ? 1 : -1), posted,
          k.order ? skus[sku(rng)] : "", k.order ? std::optional<std::int64_t>(qty(rng)) : std::nullopt));
    }
    EXPECT_TRUE(t.db().transaction([&](db::Sql& tx) { return record_settlement(tx, org, ref); }));
    return ref;
  }

  void read_in(std::initializer_list<const char*> targets) {
    for (const char* target : targets) {
      ASSERT_TRUE(ensure_day_figures(t.db(), org, target)) << target;
      auto ok = ensure_order_figures(t.db(), org, target);
      ASSERT_TRUE(ok) << target << ": " << ok.error().message;
    }
  }

  Snapshot order_figures() {
    Snapshot out;
    auto read = t.db().each_row(
        [&](const db::Row& r) -> Result<void> {
          std::string row;
          for (std::size_t i = 0; i < r.size(); ++i) row += r.text(i) + "|";
          out.push_back(row);
          return {};
        },
        "SELECT target_currency, day, local_day, order_id, msku, shop_id, marketplace_code, principal_cents, commission_cents,"
        " fba_cents, advertising_cents, refund_cents, other_cents, transfer_cents, sales_cents, cost_cents, units, lines,"
        " undated_lines, catalog_cost_lines, unresolved_cost_lines, missing_lines, missing_currency, settlement_ref"
        " FROM settlement_order_figures WHERE org_id = ? ORDER BY 1, 2, 3, 4, 5, 24",
        org);
    EXPECT_TRUE(read) << read.error().message;
    return out;
  }

  // The month sums as kept, and the rows summed by month the same way: each must be the other.
  std::pair<Snapshot, Snapshot> month_sums() {
    const std::string sums =
        "SUM(principal_cents), SUM(commission_cents), SUM(fba_cents), SUM(advertising_cents), SUM(refund_cents), SUM(other_cents),"
        " SUM(transfer_cents), SUM(sales_cents), SUM(cost_cents), SUM(units), SUM(lines), SUM(undated_lines), SUM(catalog_cost_lines),"
        " SUM(unresolved_cost_lines), SUM(missing_lines)";
    std::pair<Snapshot, Snapshot> out;
    for (auto [snapshot, sql] :
         {std::pair{&out.first, "SELECT target_currency, month, shop_id, marketplace_code, msku, settlement_ref, " + sums +
                                    " FROM settlement_order_figure_months WHERE org_id = ?"
                                    " GROUP BY target_currency, month, shop_id, marketplace_code, msku, settlement_ref ORDER BY 1, 2, 3, 4, 5, 6"},
          std::pair{&out.second, "SELECT target_currency, SUBSTR(local_day, 1, 7), shop_id, marketplace_code, msku, settlement_ref, " + sums +
                                     " FROM settlement_order_figures WHERE org_id = ? GROUP BY target_currency, SUBSTR(local_day, 1, 7), shop_id,"
                                     " marketplace_code, msku, settlement_ref ORDER BY 1, 2, 3, 4, 5, 6"}}) {
      auto read = t.db().each_row(
          [&](const db::Row& r) -> Result<void> {
            std::string row;
            for (std::size_t i = 0; i < r.size(); ++i) row += r.text(i) + "|";
            snapshot->push_back(row);
            return {};
          },
          sql, org);
      EXPECT_TRUE(read) << read.error().message;
    }
    return out;
  }

  testing::TempDb t;
  std::int64_t org = 0;
  std::mt19937 rng{20230314};
};

TEST_F(OrderFigures, KeptDayByDayEqualsBuiltFromTheLinesAndAddsUpToTheDayFigures) {
  rate("USD", "2023-03-01", 7'100'000);
  rate("USD", "2023-03-10", 7'050'000);
  rate("EUR", "2023-03-01", 7'800'000);  // EUR has no rate after 03-11; CAD none at all
  const char* currencies[] = {"USD", "EUR", "USD", "CAD", "USD"};
  std::vector<std::int64_t> refs;
  for (int n = 0; n < 5; ++n) {
    // A changed product cost builds the figures afresh at the next read.
    if (n == 2) ASSERT_TRUE(t.db().execute("UPDATE products SET unit_cost_cents = 1500 WHERE org_id = ? AND sku = 'A'", org));
    refs.push_back(import_settlement(n, currencies[n]));
    if (n % 2 == 1) read_in({"CNY", "USD"});
  }
  // A book from before the facts were kept: the next read keeps this settlement's and works out its days.
  for (const char* table : {"settlement_order_facts", "settlement_order_facts_kept"})
    ASSERT_TRUE(t.db().execute(std::string("DELETE FROM ") + table + " WHERE settlement_ref = ?", refs[0]));
  read_in({"CNY"});
  // Rates changing after the imports: only the days each rate serves are worked out again.
  rate("USD", "2023-03-10", 7'123'457);
  rate("EUR", "2023-03-16", 7'900'000);  // 03-12 to 03-15 stay without one
  read_in({"CNY"});
  rate("USD", "2023-03-01", 7'000'000);
  read_in({"CNY", "USD"});
  const Snapshot kept = order_figures();
  // The month sums moved day by day are the kept rows summed by month.
  const auto [kept_months, rows_by_month] = month_sums();
  ASSERT_FALSE(kept_months.empty());
  EXPECT_EQ(kept_months, rows_by_month);

  // Not a trivial book: groups converted, groups left out for want of a rate (CAD, and B's cost in
  // euros), and groups whose marketplace day is not their UTC day.
  ASSERT_GT(kept.size(), 100u);
  auto counts = t.db().query_one(
      "SELECT SUM(CASE WHEN missing_currency = 'CAD' THEN 1 ELSE 0 END), SUM(CASE WHEN missing_currency = 'EUR' THEN 1 ELSE 0 END),"
      " SUM(CASE WHEN missing_lines = 0 THEN 1 ELSE 0 END), SUM(CASE WHEN day <> local_day THEN 1 ELSE 0 END)"
      " FROM settlement_order_figures WHERE org_id = ? AND target_currency = 'CNY'",
      org);
  ASSERT_TRUE(counts && *counts);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_GT((*counts)->integer(i), 0) << "column " << i;

  // Over a UTC day, a cell's converted groups hold its day figure's cents, whatever the rounding left.
  auto cells = t.db().query(
      "SELECT d.target_currency, d.day, d.currency_code, d.msku, d.principal_cents, d.commission_cents, d.fba_cents,"
      " d.advertising_cents, d.refund_cents, d.other_cents, d.transfer_cents, o.principal_cents, o.commission_cents, o.fba_cents,"
      " o.advertising_cents, o.refund_cents, o.other_cents, o.transfer_cents FROM settlement_day_figures d JOIN (SELECT"
      " f.target_currency, f.day, s.currency_code, f.shop_id, f.marketplace_code, f.msku, SUM(f.principal_cents) AS principal_cents,"
      " SUM(f.commission_cents) AS commission_cents, SUM(f.fba_cents) AS fba_cents, SUM(f.advertising_cents) AS advertising_cents,"
      " SUM(f.refund_cents) AS refund_cents, SUM(f.other_cents) AS other_cents, SUM(f.transfer_cents) AS transfer_cents,"
      " SUM(f.missing_lines) AS missing_lines FROM settlement_order_figures f JOIN amazon_settlements s ON s.id = f.settlement_ref"
      " WHERE f.org_id = ? GROUP BY f.target_currency, f.day, s.currency_code, f.shop_id, f.marketplace_code, f.msku) o"
      " ON o.target_currency = d.target_currency AND o.day = d.day AND o.currency_code = d.currency_code AND o.shop_id = d.shop_id"
      " AND o.marketplace_code = d.marketplace_code AND o.msku = d.msku WHERE d.org_id = ? AND d.missing_currency = ''"
      " AND o.missing_lines = 0",
      org, org);
  ASSERT_TRUE(cells);
  ASSERT_GT(cells->size(), 20u);
  for (const auto& c : *cells)
    for (std::size_t b = 0; b < kBucketCount; ++b)
      EXPECT_EQ(c.integer(4 + b), c.integer(11 + b)) << c.text(0) << " " << c.text(1) << " " << c.text(2) << " " << c.text(3) << " bucket " << b;

  for (const char* table : {"settlement_day_sums", "settlement_currency_day_sums", "settlement_day_figures", "settlement_month_figures",
                            "settlement_figure_versions", "settlement_order_facts", "settlement_order_facts_kept", "settlement_order_figures",
                            "settlement_order_figure_versions", "settlement_order_figure_dirty", "settlement_order_figure_months"})
    ASSERT_TRUE(t.db().execute(std::string("DELETE FROM ") + table + " WHERE org_id = ?", org));
  for (auto ref : refs) ASSERT_TRUE(t.db().transaction([&](db::Sql& tx) { return record_settlement(tx, org, ref); }));
  read_in({"CNY", "USD"});
  EXPECT_EQ(order_figures(), kept);
  EXPECT_EQ(month_sums().first, kept_months);
}

}  // namespace
}  // namespace tovrel::settlement

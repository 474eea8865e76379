// The settlement facts kept step by step — settlements imported one at a time, rates and costs
// arriving and changing between reads — are exactly what rebuilding them from the lines at once
// gives, on a small database with a seeded random book.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "date.h"
#include "rates/rate_repository.h"
#include "settlement/day_converter.h"
#include "settlement/day_figures.h"
#include "settlement/settlement_sums.h"
#include "settlement/tests/us_store_book.h"
#include "tests/unit/temp_db.h"

namespace tovrel::settlement {
namespace {

using Snapshot = std::vector<std::string>;

// Each test gets a fresh temporary database holding one store's book, and org is the organisation
// every insert and read below is filtered by.
class DayFigures : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every query in this suite filters on org, which this call receives together with the
    // temporary database.
    open_us_store_book(t, "事实测试", org);
    // A keeps stock at a moving average: the units each import sells move the average a later batch
    // makes, so an import changes the cost of days other settlements sold on.
    ASSERT_TRUE(t.db().execute("INSERT INTO stock_batches (org_id, batch_no, sku, warehouse_code, quantity, unit_cost_cents,"
                               " inbound_day, created_at) VALUES (?, 'P-1', 'A', 'W', 200, 1000, '2023-02-01', 0),"
                               " (?, 'P-2', 'A', 'W', 200, 2000, '2023-03-10', 0)",
                               org, org));
    // Moving-average costing is switched on here, so the cost of a day depends on the sales
    // imported before it and not only on that day's own lines.
    ASSERT_TRUE(t.db().execute("INSERT INTO stock_costing (org_id, method, version) VALUES (?, 'moving_average', 1)", org));
  }

  // Upserts a day rate in millionths: 7'100'000 stands for 7.1. When a rate is replaced,
  // official_at becomes 2 instead of 1, so the replacement carries a later stamp than the first
  // insert.
  void rate(const std::string& currency, const std::string& day, std::int64_t micros) {
    ASSERT_TRUE(t.db().execute("INSERT INTO exchange_rates (org_id, currency_code, rate_day, official_micros, official_at, created_at)"
                               " VALUES (?, ?, ?, ?, 1, 1) ON CONFLICT (org_id, currency_code, rate_day) DO UPDATE SET"
                               " official_micros = excluded.official_micros, official_at = excluded.official_at + 1",
                               org, currency, day, micros));
  }

  // One settlement of random lines over the first twenty days of March 2023.
  std::int64_t import_settlement(int n, const std::string& currency, std::mt19937& rng) {
    // Only the id of the settlement header is needed. The header's total is 0, and its deposit day
    // is 03-21, the day after the last posted day a line can take.
    const std::int64_t ref =
        (**t.db().query_one("INSERT INTO amazon_settlements (org_id, seller_account, settlement_id, total_cents, currency_code,"
                            " deposit_at, created_at) VALUES (?, 'Home', ?, 0, ?, ?, 0) RETURNING id",
                            org, "S-" + std::to_string(n), currency, utc_ms_of(Date{2023, 3, 21})))
            .integer(0);
    // The order flag decides whether a line gets an order id, a SKU and a quantity. Lines of the
    // other kinds leave all three empty.
    struct Kind {
      const char *type, *amount_type, *description;
      bool order;
    };
    // There are seven kinds, which match the kind(0, 6) draw one to one. The Tax line is included
    // so a bucket outside the main ones also turns up in the sums.
    const Kind kinds[] = {{"Order", "ItemPrice", "Principal", true},        {"Order", "ItemFees", "Commission", true},
                          {"Order", "ItemFees", "FBAPerUnitFulfillmentFee", true}, {"Refund", "ItemPrice", "Principal", true},
                          {"ServiceFee", "Cost of Advertising", "TransactionTotalAmount", false},
                          {"Transfer", "", "", false},                        {"Order", "ItemPrice", "Tax", true}};
    // Three SKUs give the day sums several rows per day, and only A-US is tied to stock batches.
    const char* skus[] = {"A-US", "B-US", "C-US"};
    // About one line in ten is left undated. Cents are drawn in [-4999, 4999] and only their
    // absolute value is used, so an amount of 0 can occur.
    std::uniform_int_distribution<int> day(1, 20), kind(0, 6), sku(0, 2), cents(-4999, 4999), qty(1, 3), undated(0, 9);
    // Each settlement gets forty lines, which is enough to repeat days, orders and SKUs among one
    // settlement's lines.
    for (int line = 1; line <= 40; ++line) {
      const Kind& k = kinds[kind(rng)];
      // A dated line is posted at 01:00 UTC (3'600'000 ms after midnight) of a day from 03-01 to
      // 03-20. An undated line keeps a null posted_at.
      const std::optional<std::int64_t> posted =
          undated(rng) == 0 ? std::nullopt : std::optional<std::int64_t>(utc_ms_of(Date{2023, 3, day(rng)}) + 3'600'000);
      // line % 7 gives seven order ids per settlement. Lines seven apart share an order, so one
      // order collects several kinds of money.
      const std::string order = k.order ? "O-" + std::to_string(n) + "-" + std::to_string(line % 7) : "";
      // Order lines are positive and every other kind is negative. Refunds, advertising and
      // transfers therefore leave money, while the order lines bring it in.
      EXPECT_TRUE(t.db().execute(
          "INSERT INTO amazon_settlement_lines (org_id, settlement_ref, line_no, transaction_type, order_id, marketplace_name,"
          " amount_type, amount_description, amount_cents, posted_at, sku, quantity_purchased) VALUES (?, ?, ?, ?, ?, 'Amazon.com', ?,"
          " ?, ?, ?, ?, ?)",
          org, ref, line, k.type, order, k.amount_type, k.description, std::abs(cents(rng)) * (std::string(k.type) == "Order" ? 1 : -1),
          posted, k.order ? skus[sku(rng)] : "", k.order ? std::optional<std::int64_t>(qty(rng)) : std::nullopt));
    }
    // The sums are recorded inside a transaction, as record_settlement expects, and only after all
    // forty lines exist.
    EXPECT_TRUE(t.db().transaction([&](db::Sql& tx) { return record_settlement(tx, org, ref); }));
    return ref;
  }

  // Reads a table as text rows, with each column ended by "|" and null written as ∅. Ordering by
  // every column makes two snapshots comparable whatever order the rows were written in.
  Snapshot snapshot(const std::string& table, const std::string& columns) {
    Snapshot out;
    auto read = t.db().each_row(
        [&](const db::Row& r) -> Result<void> {
          std::string row;
          for (std::size_t i = 0; i < r.size(); ++i) row += (r.is_null(i) ? std::string("∅") : r.text(i)) + "|";
          out.push_back(row);
          return {};
        },
        "SELECT " + columns + " FROM " + table + " WHERE org_id = ? ORDER BY " + columns, org);
    EXPECT_TRUE(read) << read.error().message;
    return out;
  }
  // Gathers every table the incremental path keeps into one list. Any difference in any table,
  // column or row makes two results unequal.
  Snapshot facts() {
    // The *_in_cents columns hold only the income of each bucket, kept apart from its net *_cents
    // value.
    const std::string gains = " principal_in_cents, commission_in_cents, fba_in_cents, advertising_in_cents, refund_in_cents,"
                              " other_in_cents, transfer_in_cents,";
    // settlement_day_figures and settlement_month_figures also carry target_currency and
    // cost_cents, so conversion and costing are compared as well as the sums.
    Snapshot all = snapshot("settlement_day_sums", "day, currency_code, shop_id, marketplace_code, msku, orders, units," + gains +
                                                   " principal_cents, commission_cents, fba_cents, advertising_cents, refund_cents,"
                                                   " other_cents, transfer_cents");
    for (const auto& row : snapshot("settlement_currency_day_sums", "day, currency_code," + gains + " principal_cents, commission_cents,"
                                                                    " fba_cents, advertising_cents, refund_cents, other_cents, transfer_cents"))
      all.push_back(row);
    for (const auto& row : snapshot("settlement_day_figures",
                                    "target_currency, day, currency_code, shop_id, marketplace_code, msku, orders, units," + gains +
                                        " principal_cents, commission_cents, fba_cents, advertising_cents, refund_cents, other_cents,"
                                        " transfer_cents, cost_cents, missing_currency"))
      all.push_back(row);
    for (const auto& row : snapshot("settlement_month_figures",
                                    "target_currency, month, shop_id, marketplace_code, msku, orders, units," + gains +
                                        " principal_cents, commission_cents, fba_cents, advertising_cents, refund_cents, other_cents,"
                                        " transfer_cents, cost_cents"))
      all.push_back(row);
    // The order facts are compared per settlement and order, including undated_lines, so lines
    // without a posted day are checked too.
    for (const auto& row : snapshot("settlement_order_facts",
                                    "settlement_ref, day, local_day, order_id, msku, principal_cents, commission_cents, fba_cents,"
                                    " advertising_cents, refund_cents, other_cents, transfer_cents, sales_cents, units, lines, cost_units,"
                                    " cost_lines, undated_lines"))
      all.push_back(row);
    return all;
  }

  testing::TempDb t;
  std::int64_t org = 0;
};

// Builds the figures step by step while costs and rates change, snapshots them, then wipes
// everything and rebuilds from the lines. Both results must be equal. The same is then checked for
// the income columns filled in at start-up.
TEST_F(DayFigures, KeptStepByStepEqualsRebuiltFromTheLines) {
  // The fixed seed gives the same random book on every run, so a failure can be reproduced.
  std::mt19937 rng(20230301);
  // USD has rates on 03-01 and 03-10, and EUR only on 03-01.
  rate("USD", "2023-03-01", 7'100'000);
  rate("USD", "2023-03-10", 7'050'000);
  rate("EUR", "2023-03-01", 7'800'000);  // EUR has no rate after 03-11; CAD none at all
  // With six imports, USD is used three times, EUR twice and CAD once. CAD has no rate, so its
  // money must show up as missing.
  const char* currencies[] = {"USD", "EUR", "USD", "CAD", "USD", "EUR"};
  // refs keeps every imported settlement in import order, so the rebuild below can record them
  // again in the same sequence.
  std::vector<std::int64_t> refs;
  for (int n = 0; n < 6; ++n) {
    // A changed cost builds the figures afresh at the next read; imports after it are worked out day by day.
    if (n == 2) ASSERT_TRUE(t.db().execute("UPDATE products SET unit_cost_cents = 1500 WHERE org_id = ? AND sku = 'A'", org));
    // Figures are brought up to date only after imports 1, 3 and 5. Imports 0, 2 and 4 therefore
    // land on figures built before them, while the others follow a fresh build.
    refs.push_back(import_settlement(n, currencies[n], rng));
    if (n % 2 == 1)
      for (const char* target : {"CNY", "USD"}) ASSERT_TRUE(ensure_day_figures(t.db(), org, target)) << target;
  }
  // Rates changing after the imports: only the days each rate serves are worked out again.
  rate("USD", "2023-03-10", 7'123'457);  // a corrected rate
  // EUR gains a rate on 03-12, which can serve days that had no EUR rate before and had their
  // money left out.
  rate("EUR", "2023-03-12", 7'900'000);  // a missing one arrives
  // Only the CNY figures are refreshed at this point. The USD figures stay stale until after the
  // next rate change.
  ASSERT_TRUE(ensure_day_figures(t.db(), org, "CNY"));
  rate("USD", "2023-03-01", 7'000'000);  // USD figures see both changes at once
  for (const char* target : {"CNY", "USD"}) ASSERT_TRUE(ensure_day_figures(t.db(), org, target)) << target;
  // Units of A sold on 03-02 leave less stock for the 03-10 batch to average with: the cost of every
  // later day moves though only 03-02 is marked.
  {
    // This settlement has no deposit day, only one line. Its 60 units of A-US on 03-02 come before
    // the 03-10 batch.
    const std::int64_t ref = (**t.db().query_one("INSERT INTO amazon_settlements (org_id, seller_account, settlement_id, total_cents,"
                                                 " currency_code, created_at) VALUES (?, 'Home', 'S-early', 0, 'USD', 0) RETURNING id",
                                                 org))
                                 .integer(0);
    ASSERT_TRUE(t.db().execute("INSERT INTO amazon_settlement_lines (org_id, settlement_ref, line_no, transaction_type, order_id,"
                               " marketplace_name, amount_type, amount_description, amount_cents, posted_at, sku, quantity_purchased)"
                               " VALUES (?, ?, 1, 'Order', 'O-early', 'Amazon.com', 'ItemPrice', 'Principal', 5000, ?, 'A-US', 60)",
                               org, ref, utc_ms_of(Date{2023, 3, 2})));
    // Recording it adds only 03-02 to the sums. The costs of the later days still have to move
    // when the figures are read.
    ASSERT_TRUE(t.db().transaction([&](db::Sql& tx) { return record_settlement(tx, org, ref); }));
    refs.push_back(ref);
    for (const char* target : {"CNY", "USD"}) ASSERT_TRUE(ensure_day_figures(t.db(), org, target)) << target;
  }
  // kept is the result of the step-by-step path and serves as the reference for both rebuilds
  // below.
  const Snapshot kept = facts();
  // The book is not trivial: money converted, money left out for want of a rate, cost counted at
  // more than one average of the stock.
  ASSERT_GT(kept.size(), 50u);
  // More than one distinct per-unit cost for A-US among fully converted CNY rows shows that the
  // moving average changed within March.
  auto a_costs = t.db().query("SELECT DISTINCT cost_cents / units FROM settlement_day_figures WHERE org_id = ? AND target_currency = 'CNY'"
                              " AND msku = 'A-US' AND units > 0 AND missing_currency = ''", org);
  ASSERT_TRUE(a_costs);
  EXPECT_GT(a_costs->size(), 1u);
  // A row ending in |CAD| is a day figure whose missing_currency is CAD, meaning money left out
  // for want of a rate.
  EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [](const std::string& r) { return r.ends_with("|CAD|"); }));
  // A CNY row ending in an empty last column is a day figure with no missing currency, so that
  // money was fully converted.
  EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [](const std::string& r) { return r.starts_with("CNY|") && r.ends_with("||"); }));

  // Clearing the version table and the kept order facts together with the sums means nothing from
  // the step-by-step path can survive into the rebuild.
  for (const char* table : {"settlement_day_sums", "settlement_currency_day_sums", "settlement_day_figures", "settlement_month_figures",
                            "settlement_figure_versions", "settlement_order_facts", "settlement_order_facts_kept"})
    ASSERT_TRUE(t.db().execute(std::string("DELETE FROM ") + table + " WHERE org_id = ?", org));
  // Every settlement is recorded again in its own transaction, in import order, S-early last.
  for (auto ref : refs) ASSERT_TRUE(t.db().transaction([&](db::Sql& tx) { return record_settlement(tx, org, ref); }));
  for (const char* target : {"CNY", "USD"}) ASSERT_TRUE(ensure_day_figures(t.db(), org, target)) << target;
  EXPECT_EQ(facts(), kept);

  // A book summed before each bucket's income was kept apart: its settlements get it at start-up,
  // and its figures come out as if they had always been kept.
  ASSERT_TRUE(t.db().execute_script("UPDATE settlement_day_sums SET principal_in_cents = 0, commission_in_cents = 0, fba_in_cents = 0,"
                                    " advertising_in_cents = 0, refund_in_cents = 0, other_in_cents = 0, transfer_in_cents = 0;"
                                    " UPDATE settlement_currency_day_sums SET principal_in_cents = 0, commission_in_cents = 0,"
                                    " fba_in_cents = 0, advertising_in_cents = 0, refund_in_cents = 0, other_in_cents = 0,"
                                    " transfer_in_cents = 0;"
                                    " INSERT INTO settlement_gains_pending (settlement_ref, org_id) SELECT id, org_id FROM amazon_settlements;"
                                    " DELETE FROM settlement_figure_versions;"));
  // With the income columns at zero, the facts must now differ from kept, or the restore below
  // would prove nothing.
  ASSERT_NE(facts(), kept);
  auto added = add_pending_gains(t.db());
  ASSERT_TRUE(added);
  // Seven settlements are pending: the six random ones and S-early.
  EXPECT_EQ(*added, static_cast<int>(refs.size()));
  for (const char* target : {"CNY", "USD"}) ASSERT_TRUE(ensure_day_figures(t.db(), org, target)) << target;
  EXPECT_EQ(facts(), kept);
  // Each pending settlement is taken off the queue once done, so a second start-up adds nothing
  // and the income is not counted twice.
  EXPECT_EQ(*add_pending_gains(t.db()), 0) << "each settlement's income is added once";
}

// Rates read a stretch of days at a time answer what a lookup of the one day answers, whichever
// order the days are asked in and however far apart they are.
TEST_F(DayFigures, RatesReadInStretchesAnswerAsTheDayLookup) {
  // USD rates on 03-01, 03-10 and 09-01 are far enough apart that some days fall into gaps with no
  // rate.
  rate("USD", "2023-03-01", 7'100'000);
  rate("USD", "2023-03-10", 7'050'000);
  rate("USD", "2023-09-01", 7'300'000);
  struct Case {
    const char* day;
    std::optional<std::int64_t> micros;
  };
  // DayRates reads rates over a stretch of days. Each answer is compared with
  // RateRepository::rate_on for the same single day.
  DayRates rates(t.db(), org);
  rates::RateRepository repo(t.db());
  // The days are shuffled on purpose, backwards and across months, so answers cannot depend on the
  // order the days are asked in. 03-19 takes the 03-10 rate, which is nine days old. 09-12 gets
  // none, since its latest rate is eleven days old. 02-28 comes before every rate.
  for (const auto& c : std::vector<Case>{{"2023-03-19", 7'050'000},
                                         {"2023-03-21", std::nullopt},  // the latest rate is eleven days old
                                         {"2023-02-28", std::nullopt},
                                         {"2023-03-01", 7'100'000},
                                         {"2023-03-09", 7'100'000},
                                         {"2023-09-05", 7'300'000},
                                         {"2023-03-10", 7'050'000},
                                         {"2023-09-12", std::nullopt}}) {
    const Date day = *Date::parse(c.day);
    auto got = rates.on("USD", day);
    ASSERT_TRUE(got) << c.day;
    EXPECT_EQ(*got, c.micros) << c.day;
    auto one = repo.rate_on(org, "USD", day);
    ASSERT_TRUE(one) << c.day;
    // An empty optional from the repository must match an empty answer from DayRates, and any rate
    // it returns must match in micros.
    EXPECT_EQ(*got, *one ? std::optional<std::int64_t>{(*one)->rate.micros} : std::nullopt) << c.day;
  }
  // CNY is answered with the unit rate even though it has no row, so yuan convert to yuan as they
  // are.
  auto yuan = rates.on("CNY", *Date::parse("2023-03-01"));
  ASSERT_TRUE(yuan);
  EXPECT_EQ(*yuan, rates::Rate::one().micros);
}

// Each case converts the same two-unit USD day sum. Money without a rate is left out, and the
// missing currency is named.
TEST(DayFigureConversion, LeavesOutAndNamesWhatHasNoRate) {
  // Only USD has a rate (7.1), so CAD, EUR, SEK and CNY all come back empty.
  const RateOf rates = [](const std::string& currency, const std::string&) -> Result<std::optional<std::int64_t>> {
    if (currency == "USD") return std::optional<std::int64_t>{7'100'000};
    return std::optional<std::int64_t>{};
  };
  // The day sum covers one order and two units, so a cost of 1000 per unit comes to 2000.
  DaySum sum{"2023-03-02", "USD", 1, "US", "A-US", 2, 2, {}};
  sum.sums[Bucket::principal] = 5;  // 0.05 dollars: 0.355 yuan, rounded half away from zero
  sum.sums[Bucket::commission] = -5;
  struct Case {
    const char* name;
    std::string currency, target;
    std::optional<UnitCost> cost;
    std::int64_t principal, commission, cost_cents;
    std::string missing;
  };
  // Case 1: 5 cents × 7.1 = 35.5, rounded to 36. Case 2: a yuan cost of 710 × 2 = 1420 divided by
  // 7.1 gives 200 US cents. Case 3: CAD has no rate, so both money and cost are 0. Case 4: only
  // the EUR cost is dropped. Case 5: with no SEK rate, nothing converts.
  for (const auto& c : std::vector<Case>{
           {"converted with its cost", "USD", "CNY", UnitCost{1000, ""}, 36, -36, 2000, ""},
           {"the same currency needs no rate", "USD", "USD", UnitCost{710, "CNY"}, 5, -5, 200, ""},
           {"no rate for the row's money", "CAD", "CNY", UnitCost{1000, ""}, 0, 0, 0, "CAD"},
           {"no rate for the cost's currency", "USD", "CNY", UnitCost{1000, "EUR"}, 36, -36, 0, "EUR"},
           {"no rate for the target", "USD", "SEK", std::nullopt, 0, 0, 0, "SEK"},
       }) {
    DaySum s = sum;
    s.currency = c.currency;
    auto f = convert_day_sum(s, c.cost, c.target, rates);
    ASSERT_TRUE(f) << c.name;
    EXPECT_EQ(f->figures.sums[Bucket::principal], c.principal) << c.name;
    EXPECT_EQ(f->figures.sums[Bucket::commission], c.commission) << c.name;
    EXPECT_EQ(f->figures.cost_of_goods.cents, c.cost_cents) << c.name;
    EXPECT_EQ(f->missing_currency, c.missing) << c.name;
  }
}

}  // namespace
}  // namespace tovrel::settlement

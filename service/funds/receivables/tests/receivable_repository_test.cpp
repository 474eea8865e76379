// Which money counts as paid towards a settlement, on a small database: confirmed receipts and
// matched platform records naming the settlement, of the same organisation, each with its own day.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "auth/identity_repository.h"
#include "db/migrate.h"
#include "funds/receivables/receivable_repository.h"
#include "tests/unit/temp_db.h"

namespace tovrel::funds {
namespace {

// A fresh database with two organisations, both holding a settlement numbered S-1, and one
// platform account of ours for the records.
class ReceivablePayouts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(t.open());
    ASSERT_TRUE(db::migrate(t.db(), db::all_migrations(), 1));
    // ours and theirs are organisation ids; settlement is the row id of our S-1, which payouts
    // report as settlement_ref.
    ours = *auth::create_organization(t.db(), "应收测试", 1);
    theirs = *auth::create_organization(t.db(), "应收测试二", 1);
    settlement = add_settlement(ours, "S-1");
    add_settlement(ours, "S-2");
    add_settlement(theirs, "S-1");  // the same number in another company
    account = (**t.db().query_one(
                  "INSERT INTO payment_platform_accounts (org_id, platform, account_name, currency_code, created_at, updated_at)"
                  " VALUES (?, 'worldfirst', 'WF', 'USD', 0, 0) RETURNING id",
                  ours))
                  .integer(0);
  }
  // Inserts a 100.00 USD settlement for the given organisation and returns its row id.
  std::int64_t add_settlement(std::int64_t org, const std::string& number) {
    return (**t.db().query_one("INSERT INTO amazon_settlements (org_id, seller_account, settlement_id, total_cents, currency_code, created_at)"
                              " VALUES (?, 'A1', ?, 10000, 'USD', 0) RETURNING id",
                              org, number))
        .integer(0);
  }
  // The counter gives each receipt its own number, SK1, SK2 and so on; an absent receipt or rate
  // day is stored as null.
  void add_receipt(std::int64_t org, const std::string& settlement_id, std::int64_t cents, const std::string& status,
                   std::optional<std::string> receipt_date, std::optional<std::string> rate_day) {
    ASSERT_TRUE(t.db().execute("INSERT INTO fund_receipts (org_id, receipt_no, source, amount_cents, currency_code, receipt_date, status,"
                               " settlement_id, rate_day, created_at, updated_at) VALUES (?, ?, 'amazon-settlement', ?, 'USD', ?, ?, ?, ?, 0, 0)",
                               org, "SK" + std::to_string(++receipts), cents, receipt_date, status, settlement_id, rate_day));
  }
  // Every record goes to our organisation and our platform account; only its settlement number,
  // amount, status and day vary.
  void add_record(const std::optional<std::string>& settlement_id, std::int64_t cents, const std::string& status, const std::string& day) {
    ASSERT_TRUE(t.db().execute("INSERT INTO payment_platform_records (org_id, account_id, amount_cents, currency_code, posted_at, posted_day,"
                               " settlement_id, reconcile_status, created_at) VALUES (?, ?, ?, 'USD', 0, ?, ?, ?, 0)",
                               ours, account, cents, day, settlement_id, status));
  }

  testing::TempDb t;
  std::int64_t ours = 0, theirs = 0, settlement = 0, account = 0;
  int receipts = 0;
};

TEST_F(ReceivablePayouts, OnlyConfirmedReceiptsAndMatchedRecordsOfTheCompanyCount) {
  // Counts: confirmed, with a receipt day.
  add_receipt(ours, "S-1", 2000, "confirmed", "2023-03-21", "2023-03-21");
  // Counts as well, dated by its rate day since it has no receipt day.
  add_receipt(ours, "S-1", 50, "confirmed", std::nullopt, "2023-03-22");  // no receipt day: the day its rate was fixed
  add_receipt(ours, "S-1", 100, "pending", "2023-03-21", std::nullopt);
  add_receipt(ours, "S-1", 200, "void", "2023-03-21", std::nullopt);
  // A confirmed receipt naming a settlement number that no row of ours has.
  add_receipt(ours, "S-9", 300, "confirmed", "2023-03-21", "2023-03-21");  // no such settlement
  // Their receipt names S-1 as well, but that number belongs to their settlement row, not ours.
  add_receipt(theirs, "S-1", 999, "confirmed", "2023-03-21", "2023-03-21");
  add_record("S-1", 3000, "matched", "2023-03-20");
  add_record("S-1", 500, "unmatched", "2023-03-20");
  // A matched record that names no settlement counts towards none.
  add_record(std::nullopt, 600, "matched", "2023-03-20");

  ReceivableRepository repo(t.db());
  using Seen = std::tuple<std::int64_t, std::int64_t, std::string, std::string>;
  const std::set<Seen> expected = {{settlement, 2000, "USD", "2023-03-21"},
                                   {settlement, 50, "USD", "2023-03-22"},
                                   {settlement, 3000, "USD", "2023-03-20"}};
  // Asked for all settlements and for our S-1 alone, the answer must be the same three payouts.
  for (const auto& refs : {std::optional<std::vector<std::int64_t>>{}, std::optional<std::vector<std::int64_t>>{{settlement}}}) {
    auto payouts = repo.payouts(ours, refs);
    ASSERT_TRUE(payouts) << payouts.error().message;
    std::set<Seen> seen;
    for (const auto& p : *payouts) seen.insert({p.settlement_ref, p.amount.cents, p.currency, p.day.to_string()});
    EXPECT_EQ(seen, expected) << (refs ? "one settlement" : "all settlements");
    // The size check catches duplicates that the set would have merged into one entry.
    EXPECT_EQ(payouts->size(), expected.size());
  }
  // The test takes settlement + 1 to be the row of S-2, inserted right after S-1.
  auto none = repo.payouts(ours, std::vector<std::int64_t>{settlement + 1});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty()) << "S-2 was paid nothing";
}

}  // namespace
}  // namespace tovrel::funds

// The kinds of line a book keeps are what the rules say of them, and a kind an older version of the
// rules placed elsewhere is classified and summed again when the service starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "date.h"
#include "settlement/line_kinds.h"
#include "settlement/settlement_repository.h"
#include "settlement/settlement_sums.h"
#include "settlement/tests/us_store_book.h"
#include "tests/unit/temp_db.h"

namespace tovrel::settlement {
namespace {

// Kinds as US, Canadian and European reports spell them, with one no rule knows.
const LineKind kBookKinds[] = {
    {"Order", "ItemPrice", "Principal"},
    {"Order", "ItemPrice", "Shipping"},
    {"Order", "ItemPrice", "Tax"},
    {"Order", "ItemFees", "Commission"},
    {"Order", "ItemFees", "FBAPerUnitFulfillmentFee"},
    {"Order", "Promotion", "Principal"},
    {"Order", "ItemWithheldTax", "MarketplaceFacilitatorTax-Principal"},
    {"Refund", "ItemPrice", "Principal"},
    {"Refund", "ItemFees", "Commission"},
    {"other-transaction", "other-transaction", "Storage Fee"},
    {"Other Transaction", "FBA Inventory Reimbursement", "WAREHOUSE_DAMAGE"},
    {"other-transaction", "other-transaction", "Current Reserve Amount"},
    {"CouponRedemptionFee", "Coupon Redemption Fee", "Coupon Redemption Fee"},
    {"ServiceFee", "Cost of Advertising", "TransactionTotalAmount"},
    {"other-transaction", "other-transaction", "Successful charge"},
    {"Transfer", "", ""},
    {"SomethingNew", "NewType", " Whatever "},
};

// Each test gets a fresh temporary database holding one store's book. org filters every query.
class LineKinds : public ::testing::Test {
 protected:
  void SetUp() override { open_us_store_book(t, "种类测试", org); }

  // One settlement holding one line of each kind, 1.00 each and an order's principal 20.00.
  std::int64_t import_book() {
    // The settlement header has a total of 0 and a deposit day of 03-21, after the one posted day
    // the lines use.
    const std::int64_t ref =
        (**t.db().query_one("INSERT INTO amazon_settlements (org_id, seller_account, settlement_id, total_cents, currency_code,"
                            " deposit_at, created_at) VALUES (?, 'Home', 'S-K', 0, 'USD', ?, 0) RETURNING id",
                            org, utc_ms_of(Date{2023, 3, 21})))
            .integer(0);
    // line_no counts up from 1, so each kind gets a distinct line number within the settlement.
    int line = 0;
    for (const auto& k : kBookKinds) {
      // Only Order / ItemPrice / Principal is worth 20.00. Promotion and refund principal lines
      // are worth 1.00 like every other line.
      const bool principal = std::string(k.transaction_type) == "Order" && std::string(k.amount_description) == "Principal" &&
                             std::string(k.amount_type) == "ItemPrice";
      // All lines share order O-1, SKU A-US, one unit and the posted day 03-02, so the whole book
      // falls into one day sum. Every amount is positive, including fees.
      EXPECT_TRUE(t.db().execute(
          "INSERT INTO amazon_settlement_lines (org_id, settlement_ref, line_no, transaction_type, order_id, marketplace_name, amount_type,"
          " amount_description, amount_cents, posted_at, sku, quantity_purchased) VALUES (?, ?, ?, ?, 'O-1', 'Amazon.com', ?, ?, ?, ?,"
          " 'A-US', 1)",
          org, ref, ++line, std::string(k.transaction_type), std::string(k.amount_type), std::string(k.amount_description),
          principal ? 2000 : 100, utc_ms_of(Date{2023, 3, 2})));
    }
    return ref;
  }

  void record(std::int64_t ref) {
    auto ok = t.db().transaction([&](db::Sql& tx) { return record_settlement(tx, org, ref); });
    ASSERT_TRUE(ok) << ok.error().message;
  }

  // What the kept day sums of the book's one day say of a bucket.
  std::int64_t day_sum(const std::string& bucket) {
    // Reads a bucket from the currency-day sums of 03-02. It returns -1, and fails the
    // expectation, when that row is missing.
    auto row = t.db().query_one("SELECT " + bucket + "_cents FROM settlement_currency_day_sums WHERE org_id = ? AND day = '2023-03-02'", org);
    EXPECT_TRUE(row && *row);
    return row && *row ? (*row)->integer(0) : -1;
  }

  testing::TempDb t;
  std::int64_t org = 0;
};

TEST_F(LineKinds, EveryKindOfTheBookIsKeptAsTheRulesClassifyIt) {
  record(import_book());
  // The LEFT JOIN keeps a line that has no stored kind, with a null bucket, so the check at column
  // 3 catches a line the import left unclassified.
  auto kept = t.db().query(
      "SELECT DISTINCT l.transaction_type, l.amount_type, l.amount_description, k.bucket, k.sale, k.refunded_unit, k.store_part,"
      " k.sku_part, k.posted_as, k.fee_source, k.rules_version FROM amazon_settlement_lines l LEFT JOIN settlement_line_kinds k"
      " ON k.org_id = l.org_id AND k.transaction_type = l.transaction_type AND k.amount_type = l.amount_type"
      " AND k.amount_description = l.amount_description WHERE l.org_id = ?",
      org);
  ASSERT_TRUE(kept);
  // The book's seventeen kinds are all distinct, so there must be exactly one row per kind: no
  // kind lost and none stored twice.
  ASSERT_EQ(kept->size(), std::size(kBookKinds));
  for (const auto& r : *kept) {
    const std::string type = r.text(0), amount_type = r.text(1), description = r.text(2);
    ASSERT_FALSE(r.is_null(3)) << type << " / " << amount_type << " / " << description << " has no kind";
    // The expected facts come from classify_kind itself, so this test checks what was stored, not
    // the rules.
    const KindFacts want = classify_kind({type, amount_type, description});
    EXPECT_EQ(r.text(3), bucket_name(want.bucket)) << description;
    EXPECT_EQ(r.integer(4) != 0, want.sale) << description;
    EXPECT_EQ(r.integer(5) != 0, want.refunded_unit) << description;
    EXPECT_EQ(r.text(6), want.store_part) << description;
    EXPECT_EQ(r.text(7), want.sku_part) << description;
    EXPECT_EQ(r.text(8), want.posted_as) << description;
    EXPECT_EQ(r.text(9), want.fee_source) << description;
    EXPECT_EQ(r.integer(10), kLineKindRules);
  }
}

// A kind stored under an older rules version wins over the current rules at import. Only
// refresh_line_kinds moves it and corrects the sums.
TEST_F(LineKinds, AKindOlderRulesPlacedElsewhereIsClassifiedAndSummedAgainAtStart) {
  // Storage kept as a transfer by an older version of the rules, and the settlement summed so.
  ASSERT_TRUE(t.db().execute(
      "INSERT INTO settlement_line_kinds (org_id, transaction_type, amount_type, amount_description, bucket, sale, refunded_unit,"
      " store_part, sku_part, posted_as, fee_source, rules_version) VALUES (?, 'other-transaction', 'other-transaction', 'Storage Fee',"
      " 'transfer', 0, 0, '', '', 'card', 'storage', ?)",
      org, kLineKindRules - 1));
  // The book is imported after the stale kind exists, so the Storage Fee line is summed into
  // transfer.
  const std::int64_t ref = import_book();
  record(ref);
  const std::int64_t fba_before = day_sum("fba"), transfer_before = day_sum("transfer");

  // The count is the number of kinds classified again. Only the stale Storage Fee kind qualifies.
  auto refreshed = refresh_line_kinds(t.db());
  ASSERT_TRUE(refreshed) << refreshed.error().message;
  EXPECT_EQ(*refreshed, 1) << "only the kind of another rules version";
  // The Storage Fee line is +1.00, so moving it from transfer to fba raises fba by 100 cents and
  // lowers transfer by 100.
  EXPECT_EQ(day_sum("fba"), fba_before + 100);
  EXPECT_EQ(day_sum("transfer"), transfer_before - 100);
  SettlementRepository settlements(t.db());
  // With one settlement on one day, the settlement's own sums must equal the day sums after the
  // move.
  auto sums = settlements.sums_of(org, ref);
  ASSERT_TRUE(sums);
  EXPECT_EQ((*sums)[Bucket::fba], day_sum("fba"));
  EXPECT_EQ((*sums)[Bucket::transfer], day_sum("transfer"));
  // After the refresh the kind carries the current rules version, so a second run finds nothing to
  // do.
  auto again = refresh_line_kinds(t.db());
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, 0);
}

}  // namespace
}  // namespace tovrel::settlement

// How settlement lines are sorted into the board's buckets, and why the buckets always tie back to
// the settlement's total.
#include <gtest/gtest.h>

#include "settlement/settlement_rules.h"

namespace tovrel::settlement {
namespace {

// Shows that lines with the same amount type land in different buckets depending on transaction
// type, and that an unknown kind falls into other.
TEST(Classification, EveryKnownLineKindAndAnUnknownOne) {
  struct Case {
    LineKind line;
    Bucket bucket;
  };
  // An order's taxes go to other, a commission given back goes with its refund, and a successful
  // card charge is treated as a transfer.
  for (const auto& c : std::vector<Case>{
           {{"Order", "ItemPrice", "Principal"}, Bucket::principal},
           {{"Order", "ItemPrice", "Shipping"}, Bucket::principal},
           {{"Order", "ItemPrice", "Tax"}, Bucket::other},
           {{"Order", "ItemWithheldTax", "MarketplaceFacilitatorTax-Principal"}, Bucket::other},
           {{"Order", "ItemFees", "Commission"}, Bucket::commission},
           {{"Order", "ItemFees", "FBAPerUnitFulfillmentFee"}, Bucket::fba},
           {{"Order", "Promotion", "Principal"}, Bucket::other},
           {{"Refund", "ItemPrice", "Principal"}, Bucket::refund},
           {{"Refund", "ItemFees", "Commission"}, Bucket::refund},  // the fee given back belongs to the refund
           {{"other-transaction", "other-transaction", "Storage Fee"}, Bucket::fba},
           {{"Other Transaction", "other-transaction", "Subscription Fee"}, Bucket::other},
           {{"ServiceFee", "Cost of Advertising", "TransactionTotalAmount"}, Bucket::advertising},
           {{"other-transaction", "other-transaction", "Previous Reserve Amount Balance"}, Bucket::other},
           {{"Transfer", "", ""}, Bucket::transfer},
           {{"other-transaction", "other-transaction", "Successful charge"}, Bucket::transfer},
           {{"SomethingNew", "NewType", "Whatever"}, Bucket::other},  // counted, never dropped
       }) {
    // On failure, all three fields of the line are printed so the case can be found.
    EXPECT_EQ(classify(c.line), c.bucket) << c.line.transaction_type << " / " << c.line.amount_type << " / "
                                          << c.line.amount_description;
  }
}

TEST(BucketSums, IncomeLessCostsPlusTransfersIsTheTotal) {
  // One small settlement as a report states it: the lines add up to the total 12.30.
  const std::vector<std::pair<LineKind, std::int64_t>> lines = {
      {{"Order", "ItemPrice", "Principal"}, 2000},  {{"Order", "ItemFees", "Commission"}, -300},
      {{"Order", "ItemFees", "FBAPerUnitFulfillmentFee"}, -399}, {{"Refund", "ItemPrice", "Principal"}, -500},
      {{"Refund", "ItemFees", "Commission"}, 75},   {{"ServiceFee", "Cost of Advertising", "TransactionTotalAmount"}, -250},
      {{"other-transaction", "other-transaction", "Reserve Release"}, 604}};
  BucketSums sums;
  std::int64_t total = 0;
  // add reports whether the sum stayed within the money limit; every line here must fit.
  for (const auto& [kind, cents] : lines) {
    ASSERT_TRUE(sums.add(classify(kind), cents));
    total += cents;
  }
  EXPECT_EQ(total, 1230);
  EXPECT_EQ(sums.income(), 2000);
  // Costs count refunds net of the commission returned (500 − 75 = 425) and subtract the reserve
  // release of 604 filed under other, so 770; the income of 2000 minus 770 gives a net of 1230.
  EXPECT_EQ(sums.costs(), 300 + 399 + 425 + 250 - 604);
  // None of these lines is a transfer, so the net alone already equals the total.
  EXPECT_EQ(sums.net() + sums[Bucket::transfer], total);
  // kMaxCents added on top of sums that are not zero crosses the limit, so add must return false.
  EXPECT_FALSE(sums.add(Bucket::other, Money::kMaxCents)) << "a sum beyond the money limit is refused, not wrapped";
}

// Matching ignores case, the United Kingdom comes back as UK, and a name that is not a marketplace
// gives an empty string.
TEST(Marketplaces, NamesAsReportsWriteThem) {
  EXPECT_EQ(marketplace_country("Amazon.com"), "US");
  EXPECT_EQ(marketplace_country("amazon.co.uk"), "UK");
  EXPECT_EQ(marketplace_country("Amazon.de"), "DE");
  EXPECT_EQ(marketplace_country("Non-Amazon"), "");
}

}  // namespace
}  // namespace tovrel::settlement

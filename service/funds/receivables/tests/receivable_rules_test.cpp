/*
 * Checks the receivable figures and statuses for totals and payments around each boundary, and
 * that each aging bucket includes its last day while a negative age falls in the first.
 */
#include <gtest/gtest.h>

#include "funds/receivables/receivable_rules.h"

namespace tovrel::funds {
namespace {

TEST(ReceivableRules, OutstandingAndStatusFromTotalAndPaid) {
  struct Case {
    std::int64_t total, paid, receivable, outstanding, settled;
    std::string_view status;
  };
  // Each case lists total and paid, then the receivable, outstanding, settled cents and status
  // expected from them, all in cents.
  for (const auto& c : std::vector<Case>{{10000, 0, 10000, 10000, 0, kUnpaid},
                                         {10000, 1, 10000, 9999, 1, kPartlyPaid},
                                         {10000, 9999, 10000, 1, 9999, kPartlyPaid},
                                         {10000, 10000, 10000, 0, 10000, kPaid},
                                         {10000, 12000, 10000, 0, 10000, kPaid},  // over-paid owes nothing, never a negative
                                         {-500, 0, 0, 0, 0, kPaid},               // charged to the seller: nothing receivable
                                         {0, 0, 0, 0, 0, kPaid}}) {
    const auto f = receivable_figures(Money{c.total}, Money{c.paid});
    EXPECT_EQ(f.receivable.cents, c.receivable) << c.total << " paid " << c.paid;
    EXPECT_EQ(f.outstanding.cents, c.outstanding) << c.total << " paid " << c.paid;
    EXPECT_EQ(f.settled.cents, c.settled) << c.total << " paid " << c.paid;
    EXPECT_EQ(f.status, c.status) << c.total << " paid " << c.paid;
  }
}

TEST(ReceivableRules, AgingBucketsIncludeTheirLastDay) {
  for (const auto& [days, bucket] : std::vector<std::pair<std::int64_t, std::string_view>>{
           {-3, "0-30"}, {0, "0-30"}, {30, "0-30"}, {31, "31-60"}, {60, "31-60"}, {61, "61-90"}, {90, "61-90"}, {91, "90+"}, {95, "90+"}})
    EXPECT_EQ(aging_bucket(days), bucket) << days;
}

}  // namespace
}  // namespace tovrel::funds

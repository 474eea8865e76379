#pragma once
// Whether a 1688 bill order agrees with the seller's own purchase orders. Both sides are read as
// they stand when the question is asked; nothing is written back.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovrel::recon {

// A bill order as 1688 states it, in cents.
struct BillOrder {
  std::int64_t paid_cents = 0;
  std::int64_t refund_cents = 0;  // refunded to the buyer, as a positive amount
};

// The purchase orders carrying that 1688 order number, taken together.
struct OwnSide {
  std::int64_t orders = 0;          // how many purchase orders carry the number
  std::int64_t unpaid_orders = 0;   // of which are marked unpaid
  std::int64_t paid_cents = 0;      // sum of the positive payments
  std::int64_t refund_cents = 0;    // sum of the negative payments, as a positive amount
};

// The reasons, in the caller's language, in a fixed order; none when the order agrees.
std::vector<std::string> mismatch_reasons(const BillOrder& bill, const OwnSide& own);

}  // namespace tovrel::recon

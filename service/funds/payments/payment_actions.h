#pragma once
// One request's state change with everything it writes: the status and its stamp and, for a
// payment, one out posting per line in the fund journal. The caller runs it inside a transaction
// and checks the transition first (next_status).
#include <cstdint>
#include <optional>

#include "date.h"

#include "db/db.h"
#include "funds/payments/payment_repository.h"
#include "funds/payments/payment_rules.h"

namespace tovrel::funds {

// What the payer chose in the pay dialog; absent values keep the request's own account and today.
struct PayOptions {
  std::optional<std::int64_t> account_id;  // every request of the batch is paid from it and then names it
  std::optional<Date> day;                 // the payment's day: its postings and the paid time
};

Result<void> apply_action(db::Sql& tx, std::int64_t org_id, const PaymentRequest& r, PayAction action, std::int64_t user_id,
                          std::int64_t now_ms, const PayOptions& options = {});

}  // namespace tovrel::funds

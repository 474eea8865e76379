#pragma once
// One request's state change with everything it writes: the status and its stamp and, for a
// payment, one out posting per line in the fund journal. The caller runs it inside a transaction
// and checks the transition first (next_status).
#include <cstdint>

#include "db/db.h"
#include "funds/payments/payment_repository.h"
#include "funds/payments/payment_rules.h"

namespace tovrel::funds {

Result<void> apply_action(db::Sql& tx, std::int64_t org_id, const PaymentRequest& r, PayAction action, std::int64_t user_id,
                          std::int64_t now_ms);

}  // namespace tovrel::funds

#pragma once
// Confirming a receipt with everything it writes. The caller runs it inside a transaction.
#include <cstdint>

#include "db/db.h"
#include "funds/receipts/receipt_repository.h"

namespace tovrel::funds {

// Fixes the yuan amount at the rate of the receipt's day (today's when it has none) through the
// one conversion of the rates area and, when the receipt names an account, books it into the fund
// journal as an "in" posting of the project "收款" numbered like the receipt. A foreign receipt
// whose day has no rate is refused with the currency and the day named.
Result<Confirmation> confirm_receipt(db::Sql& tx, std::int64_t org_id, const Receipt& r, std::int64_t user_id,
                                     std::int64_t now_ms);

}  // namespace tovrel::funds

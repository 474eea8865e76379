#pragma once
// Confirming a receipt with everything it writes. The caller runs it inside a transaction.
#include <cstdint>

#include "db/db.h"
#include "funds/receipts/receipt_repository.h"

namespace tovrel::funds {

// Fixes the yuan amount at the rate of the receipt's day (today's when it has none) through the
// one conversion of the rates area and books the receipt into its account's journal, in the
// account's currency, as an "in" posting of the project "收款" numbered like the receipt. Refused
// without an account, with a settlement the organisation does not hold, and for a foreign receipt
// whose day has no rate (the currency and the day named).
Result<void> check_settlement(ReceiptRepository& repo, std::int64_t org_id, const std::string& settlement_id);

Result<Confirmation> confirm_receipt(db::Sql& tx, std::int64_t org_id, const Receipt& r, std::int64_t user_id,
                                     std::int64_t now_ms);

}  // namespace tovrel::funds

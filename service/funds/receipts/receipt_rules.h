#pragma once
// A receipt's life as plain functions: no database, no HTTP.
//
//   pending ─confirm→ confirmed
//      └────void────→ void
//
// Only a pending receipt is edited, confirmed or voided; the other two are records of what happened.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "common/result.h"
#include "money.h"

namespace tovrel::funds {

enum class ReceiptStatus { pending, confirmed, voided };
enum class ReceiptAction { edit, confirm, void_receipt };

std::optional<ReceiptStatus> receipt_status_from(std::string_view text);  // "pending", "confirmed", "void"
std::string_view receipt_status_name(ReceiptStatus s);

// The status the action leaves a receipt in, or why it may not run on one in `status`.
Result<ReceiptStatus> next_receipt_status(ReceiptAction action, std::string_view status);

// "amazon-settlement", "collection-platform", "multi-channel" or "other".
bool is_receipt_source(std::string_view source);

// A received amount: at least 0, at most two decimals; absent or blank is refused.
Result<Money> receipt_amount(const nlohmann::json& value);

// The project confirmed receipts are booked to in the fund journal.
inline constexpr const char* kReceiptItem = "收款";

}  // namespace tovrel::funds

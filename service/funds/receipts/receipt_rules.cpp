/*
 * Translates receipt status text to an enum and back, and decides which actions a receipt's
 * current status allows: only a pending receipt may be edited, confirmed or voided. It also holds
 * the list of accepted receipt sources and the parsing of a requested amount. The handlers call
 * these checks before any repository change.
 */
#include "funds/receipts/receipt_rules.h"

#include <nlohmann/json.hpp>

#include "errors.h"
#include "i18n.h"

namespace tovrel::funds {

namespace {

// An unknown status is shown as stored, without translation.
std::string status_label(std::string_view status) {
  if (status == "pending") return tr("待确认", "pending");
  if (status == "confirmed") return tr("已确认", "confirmed");
  if (status == "void") return tr("已作废", "voided");
  return std::string(status);
}

std::string action_label(ReceiptAction a) {
  switch (a) {
    case ReceiptAction::edit: return tr("修改", "edited");
    case ReceiptAction::confirm: return tr("确认", "confirmed");
    case ReceiptAction::void_receipt: return tr("作废", "voided");
  }
  return "";
}

}  // namespace

std::optional<ReceiptStatus> receipt_status_from(std::string_view text) {
  if (text == "pending") return ReceiptStatus::pending;
  if (text == "confirmed") return ReceiptStatus::confirmed;
  if (text == "void") return ReceiptStatus::voided;
  return std::nullopt;
}

std::string_view receipt_status_name(ReceiptStatus s) {
  switch (s) {
    case ReceiptStatus::pending: return "pending";
    case ReceiptStatus::confirmed: return "confirmed";
    case ReceiptStatus::voided: return "void";
  }
  return "";
}

// Any status other than pending, including text that names no known status, refuses every action.
// For example, voiding a confirmed receipt is refused as "The receipt is confirmed, so it cannot
// be voided".
Result<ReceiptStatus> next_receipt_status(ReceiptAction action, std::string_view status) {
  if (receipt_status_from(status) == ReceiptStatus::pending) {
    switch (action) {
      case ReceiptAction::edit: return ReceiptStatus::pending;
      case ReceiptAction::confirm: return ReceiptStatus::confirmed;
      case ReceiptAction::void_receipt: return ReceiptStatus::voided;
    }
  }
  return conflict(tr("收款单状态为“", "The receipt is ") + status_label(status) + tr("”，不能", ", so it cannot be ") +
                  action_label(action));
}

bool is_receipt_source(std::string_view source) {
  return source == "amazon-settlement" || source == "collection-platform" || source == "multi-channel" || source == "other";
}

// Null and blank strings are refused, as are texts that `Money` rejects as invalid, all with the
// same message. Other errors pass through unchanged. Negative amounts are refused, while zero is
// accepted.
Result<Money> receipt_amount(const nlohmann::json& value) {
  const Error refused = invalid(tr("请输入有效的收款金额！", "Please enter a valid amount!"));
  if (value.is_null() || (value.is_string() && value.get<std::string>().find_first_not_of(' ') == std::string::npos))
    return refused;
  auto amount = Money::from_json(value);
  if (!amount) return amount.error().code == "invalid" ? refused : amount.error();
  if (amount->cents < 0) return refused;
  return *amount;
}

}  // namespace tovrel::funds

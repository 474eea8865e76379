#pragma once
// The ad-invoice and channel-order ledgers as plain rules: what a saved field may hold, and which
// invoices the settlement board counts. No database, no HTTP.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "common/result.h"
#include "date.h"
#include "money.h"

namespace tovrel::settlement::ledgers {

bool is_invoice_status(std::string_view value);  // "pending", "paid", "overdue"
bool is_channel(std::string_view value);         // "shopify", "ebay", "self", "offline", "other"
bool is_settle_status(std::string_view value);   // "unsettled", "settled", "partial"

inline constexpr std::string_view kDefaultInvoiceStatus = "pending";
inline constexpr std::string_view kDefaultChannel = "shopify";
inline constexpr std::string_view kDefaultSettleStatus = "unsettled";
inline constexpr std::string_view kDefaultOrderStatus = "pending";

// An amount of a ledger: a JSON number or a decimal text, read as the decimal written (never added
// up as a binary float), at most two decimals, not below zero. `label` names the field in the
// refusal. Absent, null or blank is `blank` when given, else refused.
Result<Money> ledger_amount(const nlohmann::json& value, std::string_view label, std::optional<Money> blank = std::nullopt);

// A calendar day "YYYY-MM-DD" that exists; absent, null or blank is no day. `label` names the field.
Result<std::optional<Date>> ledger_day(const nlohmann::json& value, std::string_view label);

// The invoice number or order number as kept: trimmed, never blank, at most 100 characters.
Result<std::string> record_number(const nlohmann::json& value, std::string_view label);

// ---- the settlement board --------------------------------------------------------------------

// An ad invoice as the profit figures see it: the day it charges (its issue date, else the end of its
// billing period), its currency and amount, the store or marketplace name written on it, and the
// days it bills for (its billing period, else the charge day alone).
struct InvoiceCharge {
  std::string day, currency, marketplace;
  Money amount;
  std::string first_day, last_day;
};

// A name that identifies a store: its own name or that of a marketplace it sells on.
struct StoreName {
  std::int64_t shop_id = 0;
  std::string name;
};

// A day on which settlement lines of a store (0: lines of no store) already carry an advertising
// charge in a currency.
struct AdvertisingDay {
  std::string day, currency;
  std::int64_t shop_id = 0;
};

// The day an invoice charges: the issue date, else the end of its billing period, else none.
std::optional<Date> charge_day(const std::optional<Date>& issue, const std::optional<Date>& period_end);

// The invoices profit counts as invoiced advertising. Amazon deducts most advertising from the
// settlement itself, and the invoice is then the same charge seen twice; the settlement line wins,
// because it is what was actually taken from the payout. So an invoice counts only where no
// settlement line of its store carries advertising on its day in its currency. The store is the
// one whose name, or one of whose marketplaces' names, the invoice names (case aside); when that
// names no single store, any store's advertising that day and currency covers it, and lines of no
// store cover every store: a charge may then be left out, but is never counted twice.
std::vector<InvoiceCharge> invoices_not_deducted(const std::vector<InvoiceCharge>& invoices, const std::vector<StoreName>& stores,
                                              const std::vector<AdvertisingDay>& advertising);

}  // namespace tovrel::settlement::ledgers

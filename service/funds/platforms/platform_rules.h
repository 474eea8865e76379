#pragma once
// Payment-platform accounts and their incoming records as plain rules: no database, no HTTP.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "common/result.h"
#include "date.h"
#include "money.h"

namespace tovrel::funds {

// "worldfirst", "lianlian", "pingpong", "payoneer", "other"; nothing else is stored.
bool is_platform(std::string_view value);
inline constexpr std::string_view kDefaultPlatform = "worldfirst";

bool is_account_status(std::string_view value);  // "active", "inactive"
bool is_reconcile_status(std::string_view value);  // "matched", "unmatched"

// A currency code as stored: three letters, upper case ("usd" → "USD"); blank gives the default.
Result<std::string> currency_code(std::string_view text, std::string_view fallback = "USD");

// An amount from a JSON number or text, at most two decimals. A record's amount is money coming in,
// so it is never below zero; an account's balance is what the platform shows and may be.
Result<Money> platform_amount(const nlohmann::json& value, bool allow_negative);

// When a record was posted: "YYYY-MM-DD" (local midnight), "YYYY-MM-DD HH:MM[:SS]" in local time,
// or an ISO date-time with "Z" or an offset ("2026-12-13T08:00:00+08:00"). Absent or blank is now:
// the day a caller sees is then the service's local day, never the UTC one.
Result<std::int64_t> posted_at_ms(const std::optional<std::string>& text, std::int64_t now_ms);

// ---- USD figures ----------------------------------------------------------------------------

// US dollars per unit of a currency, times 10^8: "1.0842" → 108 420 000. Eight decimals, so that
// a currency worth a few thousandths of a cent (the dong, the rupiah) still converts within a cent
// per thousand dollars; above zero, below a million.
inline constexpr std::int64_t kUsdRateScale = 100'000'000;
Result<std::int64_t> usd_rate_e8(const nlohmann::json& value);
std::string usd_rate_text(std::int64_t rate_e8);  // 108420000 → "1.0842"

struct CurrencyAmount {
  std::string currency;
  Money amount;
};
struct UsdTotal {
  Money total;
  std::set<std::string> unconverted;  // currencies without a rate: left out of total
};
// Each amount converted at its currency's rate (USD at 1) and rounded to the cent, halves away
// from zero, then added; refused only when the total does not fit.
Result<UsdTotal> usd_total(std::span<const CurrencyAmount> amounts, const std::map<std::string, std::int64_t>& usd_rates_e8);

// ---- settlement matching --------------------------------------------------------------------

// How far apart a record and the settlement payout it is may be posted.
inline constexpr int kMatchWindowDays = 3;

struct Payout {
  std::string settlement_id;
  std::string currency;
  Money amount;
  Date day;
};
struct RecordToMatch {
  std::string currency;
  Money amount;
  Date day;
};
// The payout a record is: same currency and amount, at most kMatchWindowDays apart; the nearest
// day wins, and between equally near ones the earlier settlement id. Payouts already linked to a
// record are not offered.
std::optional<std::string> pick_payout(const RecordToMatch& record, std::span<const Payout> payouts);

int days_between(const Date& a, const Date& b);  // b − a in days

}  // namespace tovrel::funds

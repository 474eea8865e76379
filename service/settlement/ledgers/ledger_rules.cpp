/*
 * Checks what a ledger save may hold and picks which ad invoices profit counts. The field readers
 * turn a JSON value into Money, a date or a trimmed number string, or return an invalid error that
 * names the field by its label. The checks share one blank test. invoices_not_deducted uses no
 * database: it takes the invoices, store names and advertising days the repository read, and keeps
 * the invoices that no settlement advertising covers.
 */
#include "settlement/ledgers/ledger_rules.h"

#include <algorithm>
#include <set>
#include <tuple>

#include <nlohmann/json.hpp>

#include "errors.h"
#include "http/body.h"
#include "i18n.h"

namespace tovrel::settlement::ledgers {

namespace {

// Exact, case-sensitive match, so "Paid" is refused where "paid" is allowed.
bool one_of(std::string_view value, std::initializer_list<std::string_view> allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// Null and whitespace-only strings are blank. Numbers never are, so 0 counts as a real amount.
bool blank(const nlohmann::json& value) {
  return value.is_null() || (value.is_string() && http::trim(value.get<std::string>()).empty());
}

// Trims, then lowercases byte by byte for case-blind name matching. The unsigned char cast keeps
// bytes above 127, such as those in UTF-8 names, valid input to tolower.
std::string folded(std::string_view text) {
  std::string out = http::trim(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return out;
}

}  // namespace

bool is_invoice_status(std::string_view value) { return one_of(value, {"pending", "paid", "overdue"}); }
bool is_channel(std::string_view value) { return one_of(value, {"shopify", "ebay", "self", "offline", "other"}); }
bool is_settle_status(std::string_view value) { return one_of(value, {"unsettled", "settled", "partial"}); }

Result<Money> ledger_amount(const nlohmann::json& value, std::string_view label, std::optional<Money> when_blank) {
  const std::string name(label);
  // When when_blank is given, a null or "" amount becomes that default, such as an empty fee kept
  // as 0.00. Without it the field is required.
  if (blank(value)) {
    if (when_blank) return *when_blank;
    return invalid(tr("请填写", "Please enter ") + name);
  }
  if (!value.is_string() && !value.is_number())
    return invalid(name + tr("必须是数字：", " must be a number: ") + http::describe(value));
  // A text is read as written; a JSON number by the shortest decimal that gives it back, which is
  // the decimal its sender wrote. Infinity, NaN, exponents and a third decimal are all refused here.
  auto amount = value.is_string() ? Money::parse(http::trim(value.get<std::string>())) : Money::from_json(value);
  if (!amount)
    return invalid(name + tr("须是最多两位小数的有限数字：", " must be a finite number with at most two decimals: ") + http::describe(value));
  // Zero passes; only an amount below zero, such as -0.01, is refused.
  if (amount->cents < 0) return invalid(name + tr("不能为负数", " cannot be negative"));
  return amount;
}

Result<std::optional<Date>> ledger_day(const nlohmann::json& value, std::string_view label) {
  if (blank(value)) return std::optional<Date>{};
  std::optional<Date> day;
  // A non-blank value that is not a string leaves day empty. A number such as 20230305 therefore
  // gets the same refusal as an impossible day such as 2023-02-30.
  if (value.is_string()) day = Date::parse(http::trim(value.get<std::string>()));
  if (!day) return invalid(std::string(label) + tr("须是有效日期 YYYY-MM-DD：", " must be a valid date YYYY-MM-DD: ") + http::describe(value));
  return std::optional<Date>{day};
}

Result<std::string> record_number(const nlohmann::json& value, std::string_view label) {
  if (!blank(value) && !value.is_string()) return invalid(std::string(label) + tr("须是文字", " must be text"));
  // A null becomes "", so a missing number and a blank number both reach the "please enter"
  // refusal.
  const std::string number = value.is_string() ? http::trim(value.get<std::string>()) : "";
  if (number.empty()) return invalid(tr("请填写", "Please enter ") + std::string(label));
  // size() counts bytes, so a number written in non-ASCII characters reaches the limit before 100
  // characters.
  if (number.size() > 100) return invalid(std::string(label) + tr("最多 100 个字符", " takes at most 100 characters"));
  return number;
}

std::optional<Date> charge_day(const std::optional<Date>& issue, const std::optional<Date>& period_end) {
  return issue ? issue : period_end;
}

std::vector<InvoiceCharge> invoices_not_deducted(const std::vector<InvoiceCharge>& invoices, const std::vector<StoreName>& stores,
                                              const std::vector<AdvertisingDay>& advertising) {
  std::set<std::tuple<std::string, std::string, std::int64_t>> by_store;  // day, currency, store
  std::set<std::pair<std::string, std::string>> any_store;                // day, currency
  for (const auto& a : advertising) {
    by_store.emplace(a.day, a.currency, a.shop_id);
    any_store.emplace(a.day, a.currency);
  }
  std::vector<InvoiceCharge> out;
  for (const auto& invoice : invoices) {
    // A zero invoice adds nothing to profit, so it is dropped whatever its coverage.
    if (invoice.amount.cents == 0) continue;
    // A set of shop ids, so a store matched both by its own name and by a marketplace name counts
    // once. Two different matching stores make the name ambiguous.
    std::set<std::int64_t> named;
    const std::string wanted = folded(invoice.marketplace);
    if (!wanted.empty())
      for (const auto& s : stores)
        if (folded(s.name) == wanted) named.insert(s.shop_id);
    bool covered;
    // With exactly one matched store, the invoice is covered only by advertising of that store, or
    // of lines of no store (shop 0), on its day and in its currency. With no match or several
    // matches, advertising of any store that day and currency covers it. Example: with advertising
    // only for store 7 on 03-05, an invoice naming store 9 on 03-05 is kept, while one naming
    // nothing is covered.
    if (named.size() == 1) {
      const std::int64_t shop = *named.begin();
      covered = by_store.contains({invoice.day, invoice.currency, shop}) || by_store.contains({invoice.day, invoice.currency, 0});
    } else {
      covered = any_store.contains({invoice.day, invoice.currency});
    }
    if (!covered) out.push_back(invoice);
  }
  return out;
}

}  // namespace tovrel::settlement::ledgers

// Amazon's older flat-file settlement report: one row per transaction with an amount column per
// kind (principal, shipping, commission …), or a type column beside each amount. It is turned into
// the V2 report's shape, one line per amount with its kind, so both layouts import, sum and
// classify alike.
#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>

#include "errors.h"
#include "money_text.h"
#include "i18n.h"
#include "migration/dataset_rules.h"

namespace tovrel::migration {

namespace {

std::string fold(std::string_view text) {
  std::string out;
  for (unsigned char c : text)
    if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
  return out;
}

// An amount whose kind sits in a column of its own (price-type beside price-amount).
struct TypedAmount {
  const char* type_column;
  const char* amount_column;
  const char* amount_type;
};

const std::vector<TypedAmount>& typed_amounts() {
  static const std::vector<TypedAmount> all = {
      {"price-type", "price-amount", "ItemPrice"},
      {"item-related-fee-type", "item-related-fee-amount", "ItemFees"},
      {"shipment-fee-type", "shipment-fee-amount", "ItemFees"},
      {"order-fee-type", "order-fee-amount", "ItemFees"},
      {"promotion-type", "promotion-amount", "Promotion"},
      {"direct-payment-type", "direct-payment-amount", "DirectPayment"},
  };
  return all;
}

// An amount whose column names its kind.
struct NamedAmount {
  std::vector<const char*> columns;
  const char* amount_type;
  const char* amount_description;
};

const std::vector<NamedAmount>& named_amounts() {
  static const std::vector<NamedAmount> all = {
      {{"principal"}, "ItemPrice", "Principal"},
      {{"shipping", "shipping-credits"}, "ItemPrice", "Shipping"},
      {{"tax", "product-tax"}, "ItemPrice", "Tax"},
      {{"shipping-tax"}, "ItemPrice", "ShippingTax"},
      {{"gift-wrap"}, "ItemPrice", "GiftWrap"},
      {{"gift-wrap-tax"}, "ItemPrice", "GiftWrapTax"},
      {{"commission"}, "ItemFees", "Commission"},
      {{"refund-commission"}, "ItemFees", "RefundCommission"},
      {{"variable-closing-fee"}, "ItemFees", "VariableClosingFee"},
      {{"fixed-closing-fee"}, "ItemFees", "FixedClosingFee"},
      {{"fba-per-unit-fulfillment-fee", "fba-fees", "fulfillment-fee"}, "ItemFees", "FBAPerUnitFulfillmentFee"},
      {{"fba-weight-based-fee"}, "ItemFees", "FBAWeightBasedFee"},
      {{"fba-per-order-fulfillment-fee"}, "ItemFees", "FBAPerOrderFulfillmentFee"},
      {{"shipping-chargeback"}, "ItemFees", "ShippingChargeback"},
      {{"promotion", "promotional-rebates"}, "Promotion", "Principal"},
      {{"misc-fee-amount"}, "other-transaction", "MiscFee"},
      {{"other-fee-amount"}, "other-transaction", "OtherFee"},
      {{"other-amount"}, "other-transaction", "Other"},
  };
  return all;
}

// The V2 columns that carry over unchanged.
constexpr const char* kCarried[] = {
    "settlement-id", "settlement-start-date", "settlement-end-date", "deposit-date", "total-amount", "currency",
    "transaction-type", "order-id", "merchant-order-id", "adjustment-id", "shipment-id", "marketplace-name",
    "fulfillment-id", "posted-date", "posted-date-time", "order-item-code", "merchant-order-item-id",
    "merchant-adjustment-item-id", "sku", "quantity-purchased", "promotion-id"};

// Its lines in the V2 form are what the preview holds, so they keep to the file's row limit.
Error too_many_lines(const ReadLimits& limits) {
  return invalid(tr("结算文件按金额展开后超过 " + grouped_count(limits.max_rows) + " 行的上限",
                    "The settlement file has more than " + grouped_count(limits.max_rows) + " lines once each amount is a line"));
}

}  // namespace

std::optional<Result<Table>> v2_from_flat_settlement(const Table& flat, const ReadLimits& limits) {
  std::map<std::string, std::size_t> column;
  for (std::size_t c = 0; c < flat.headers.size(); ++c)
    if (!flat.headers[c].empty()) column.emplace(fold(flat.headers[c]), c);
  auto has = [&](std::string_view name) { return column.contains(fold(name)); };
  if (!has("settlement-id") || has("amount-type") || has("amount")) return std::nullopt;

  struct Source {
    std::size_t amount_col;
    std::optional<std::size_t> type_col;
    std::string amount_type, description;
  };
  std::vector<Source> sources;
  for (const auto& t : typed_amounts()) {
    auto a = column.find(fold(t.amount_column));
    if (a == column.end()) continue;
    auto k = column.find(fold(t.type_column));
    sources.push_back({a->second, k == column.end() ? std::nullopt : std::optional<std::size_t>(k->second), t.amount_type, ""});
  }
  for (const auto& n : named_amounts())
    for (const char* name : n.columns)
      if (auto a = column.find(fold(name)); a != column.end()) {
        sources.push_back({a->second, std::nullopt, n.amount_type, n.amount_description});
        break;
      }
  if (sources.empty()) return std::nullopt;
  const auto reason = column.find(fold("other-fee-reason-description"));

  Table v2;
  v2.sheet = flat.sheet;
  v2.sheets = flat.sheets;
  for (const char* name : kCarried) v2.headers.push_back(name);
  v2.headers.insert(v2.headers.end(), {"amount-type", "amount-description", "amount"});
  std::vector<std::optional<std::size_t>> carried;
  for (const char* name : kCarried) {
    auto it = column.find(fold(name));
    carried.push_back(it == column.end() ? std::nullopt : std::optional<std::size_t>(it->second));
  }
  const std::size_t quantity_col = static_cast<std::size_t>(std::find(std::begin(kCarried), std::end(kCarried),
                                                                      std::string_view("quantity-purchased")) - std::begin(kCarried));
  auto trimmed = [](const std::string& s) {
    const auto b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
  };

  std::size_t line = 1;  // the header of the report in its V2 form
  for (std::size_t r = 0; r < flat.rows.size(); ++r) {
    std::vector<std::string> common(std::size(kCarried));
    for (std::size_t k = 0; k < carried.size(); ++k)
      if (carried[k]) common[k] = flat.cell(r, *carried[k]);
    bool any = false, fillers_only = false;
    for (const auto& s : sources) {
      const std::string amount = trimmed(flat.cell(r, s.amount_col));
      if (amount.empty()) continue;
      const std::string kind = s.type_col ? trimmed(flat.cell(r, *s.type_col)) : std::string();
      auto read = normalise_amount(amount);
      if (!read) {
        const std::string& name = flat.headers[s.amount_col];
        return Result<Table>(invalid(tr(place_zh(flat.sheet, flat.row_numbers[r]) + "第 " + column_letters(s.amount_col) +
                                            " 列「" + name + "」：不是有效金额：" + amount.substr(0, 40),
                                        place_en(flat.sheet, flat.row_numbers[r]) + ", column " +
                                            column_letters(s.amount_col) + " \"" + name + "\": not a valid amount: " +
                                            amount.substr(0, 40))));
      }
      // A zero in a column of no stated kind is the layout's filler, not a line.
      if (!s.type_col && *read == "0.00") {
        fillers_only = true;
        continue;
      }
      std::string description = s.type_col ? kind : s.description;
      if (std::string_view(s.description) == "OtherFee" && reason != column.end()) {
        if (auto why = trimmed(flat.cell(r, reason->second)); !why.empty()) description = why;
      }
      std::vector<std::string> out = common;
      // The units sold belong to the transaction, not to each of its amounts.
      if (any) out[quantity_col].clear();
      out.insert(out.end(), {s.amount_type, description, *read});
      if (v2.rows.size() >= limits.max_rows) return Result<Table>(too_many_lines(limits));
      v2.rows.push_back(std::move(out));
      v2.row_numbers.push_back(++line);
      any = true;
    }
    // A transaction of nothing but zero fillers moves no money; the summary row is kept whatever it holds.
    if (!any && fillers_only && trimmed(common[4]).empty()) continue;
    if (!any) {
      // The settlement's summary row, or a transaction with no amount (which the rules refuse).
      if (v2.rows.size() >= limits.max_rows) return Result<Table>(too_many_lines(limits));
      v2.rows.push_back(std::move(common));
      v2.row_numbers.push_back(++line);
    }
  }
  return Result<Table>(std::move(v2));
}

}  // namespace tovrel::migration

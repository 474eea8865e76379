#pragma once
// The profit report's gross-profit formula: an arithmetic expression over labels (结算收入, 采购成本,
// … and the organisation's custom fee item names) that is subtracted from the SKU settlement income.
// It is read by the report-template formula engine, so it is evaluated in exact fractions like a
// statement line; no database, no HTTP.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/reports/report_formula.h"
#include "common/result.h"
#include "money.h"

namespace tovrel::profit {

// The labels the report fills from its own figures, in the order the formula dialog lists them.
inline constexpr std::string_view kSettlementIncome = "结算收入";
inline constexpr std::string_view kProcurementCost = "采购成本";
inline constexpr std::string_view kAdSpend = "广告费用";
inline constexpr std::string_view kVat = "VAT税费";
inline constexpr std::string_view kStorageFee = "仓储费";
inline constexpr std::string_view kLongStorageFee = "长期仓储费";
inline constexpr std::string_view kOtherCost = "其他成本";
inline constexpr std::string_view kEstimatedShipping = "预估运费";
const std::vector<std::string_view>& report_formula_labels();

struct ProfitFormula {
  std::string text;                 // as the user saved it, trimmed
  std::vector<std::string> labels;  // the labels it names, each once
  accounting::CompiledReport compiled;
};

// Refused (code invalid) with a message a user can act on: an empty text, a word that is neither a
// label nor a custom fee item, or an expression that does not parse.
Result<ProfitFormula> compile_profit_formula(std::string_view text, const std::vector<std::string>& custom_items);

// A new formula may not name VAT, other costs or estimated shipping: the books hold no amounts for
// them, and counted as 0 they would pass the default profit off as the formula's. Checked when a
// formula is saved only, so one saved before still gives its report.
Result<void> refuse_words_without_amounts(const ProfitFormula& formula);

// The error code of a formula that divides by zero for a row's figures: the row has no profit,
// the rest of the report still has theirs.
inline constexpr std::string_view kUndefinedProfit = "undefined";

// The formula's amount, rounded to cents half away from zero; a label missing from values counts
// as 0. Refused on division by zero (code kUndefinedProfit) or an amount beyond Money's range.
using LabelValues = std::map<std::string, Money, std::less<>>;
Result<Money> evaluate_profit_formula(const ProfitFormula& formula, const LabelValues& values);

}  // namespace tovrel::profit

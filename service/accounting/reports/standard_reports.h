#pragma once
// The statements a new organisation starts with, laid out for the standard chart of accounts
// (setup/chart_of_accounts.h): a balance sheet, an income statement and a cash-flow statement; and
// the same three in the printed formats of the two accounting standards a company may choose.
#include <span>
#include <string_view>
#include <vector>

#include "accounting/reports/report_rules.h"
#include "accounting/setup/books.h"

namespace tovrel::accounting {

struct StandardReport {
  ReportTemplate header;
  std::vector<ReportItem> items;  // in line order, parents before their children
};

// The templates of a standard ("" for the starting set); empty for an unknown one.
const std::vector<StandardReport>& standard_reports(std::string_view standard = "");

// One statement line as written in a format: data type GROUP, DIRECT or FORMULA and its formula.
struct StandardLine {
  std::string_view code, name, parent, data_type, rule;
};
std::vector<ReportItem> items_of(std::span<const StandardLine> lines);

const std::vector<StandardReport>& small_business_reports();
const std::vector<StandardReport>& enterprise_reports();

// The two balance-sheet lines validation compares: total assets and total liabilities and equity.
inline constexpr std::string_view kAssetsTotalCode = "ASSETS_TOTAL";
inline constexpr std::string_view kLiabilitiesEquityTotalCode = "LIABILITIES_EQUITY_TOTAL";

}  // namespace tovrel::accounting

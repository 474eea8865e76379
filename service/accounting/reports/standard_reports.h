#pragma once
// The statements a new organisation starts with, laid out for the standard chart of accounts
// (setup/chart_of_accounts.h): a balance sheet, an income statement and a cash-flow statement.
#include <vector>

#include "accounting/reports/report_rules.h"

namespace tovrel::accounting {

struct StandardReport {
  ReportTemplate header;
  std::vector<ReportItem> items;  // in line order, parents before their children
};

const std::vector<StandardReport>& standard_reports();

// The two balance-sheet lines validation compares: total assets and total liabilities and equity.
inline constexpr std::string_view kAssetsTotalCode = "ASSETS_TOTAL";
inline constexpr std::string_view kLiabilitiesEquityTotalCode = "LIABILITIES_EQUITY_TOTAL";

}  // namespace tovrel::accounting

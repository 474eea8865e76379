/*
 * Defines the three starting statements (balance sheet, income statement and cash-flow statement)
 * as constant tables of lines keyed to the standard chart's subject codes, and turns them into
 * report items on demand. Each line gives a code, a display name, the code of the group it sits
 * under, a data type and a rule. A DIRECT rule is a subject code, a FORMULA rule is an expression
 * over END, BEGIN and NET of subject codes and bracketed line codes, and a GROUP rule is empty.
 * items_of converts a table into ReportItem records in table order. standard_reports picks the set
 * by accounting standard and builds the starting set once, on its first call with an empty
 * standard.
 */
#include "accounting/reports/standard_reports.h"

#include <string_view>

namespace tovrel::accounting {

namespace {

using Line = StandardLine;

// Profit not yet carried to 本年利润: what the profit-and-loss subjects hold. The balance sheet adds
// it to retained earnings so it ties whether or not the month's profit has been carried over.
#define UNCLOSED_PROFIT(M)                                                                                   \
  M "(6001) + " M "(6051) + " M "(6111) + " M "(6301) - " M "(6401) - " M "(6402) - " M "(6403) - " M     \
    "(6601) - " M "(6602) - " M "(6603) - " M "(6711) - " M "(6801)"

// UNCLOSED_PROFIT builds its text by adjacent-literal concatenation, so UNCLOSED_PROFIT("END")
// becomes the single string "END(6001) + END(6051) + END(6111) + END(6301) - END(6401) - … -
// END(6801)", which is appended here to retained earnings; the cash-flow statement uses the same
// subject list with NET, and the macro is undefined right after the tables. Contra subjects (1231,
// 1471, 1602, 1702) are subtracted from the lines they reduce, and ASSETS_TOTAL and
// LIABILITIES_EQUITY_TOTAL are the two codes the header exports for validation.
constexpr Line kBalanceSheet[] = {
    {"CURRENT_ASSETS", "流动资产", "", "GROUP", ""},
    {"MONETARY_FUNDS", "货币资金", "CURRENT_ASSETS", "FORMULA", "END(1001) + END(1002) + END(1012)"},
    {"TRADING_FINANCIAL_ASSETS", "交易性金融资产", "CURRENT_ASSETS", "DIRECT", "1101"},
    {"NOTES_RECEIVABLE", "应收票据", "CURRENT_ASSETS", "DIRECT", "1121"},
    {"ACCOUNTS_RECEIVABLE", "应收账款", "CURRENT_ASSETS", "FORMULA", "END(1122) - END(1231)"},
    {"PREPAYMENTS", "预付款项", "CURRENT_ASSETS", "DIRECT", "1123"},
    {"OTHER_RECEIVABLES", "其他应收款", "CURRENT_ASSETS", "FORMULA", "END(1131) + END(1132) + END(1221)"},
    {"INVENTORIES", "存货", "CURRENT_ASSETS", "FORMULA",
     "END(1401) + END(1402) + END(1403) + END(1405) + END(1406) + END(5001) + END(5101) - END(1471)"},
    {"CURRENT_ASSETS_TOTAL", "流动资产合计", "", "FORMULA", "[CURRENT_ASSETS]"},
    {"NON_CURRENT_ASSETS", "非流动资产", "", "GROUP", ""},
    {"FIXED_ASSETS", "固定资产", "NON_CURRENT_ASSETS", "FORMULA", "END(1601) - END(1602)"},
    {"CONSTRUCTION_IN_PROGRESS", "在建工程", "NON_CURRENT_ASSETS", "DIRECT", "1604"},
    {"INTANGIBLE_ASSETS", "无形资产", "NON_CURRENT_ASSETS", "FORMULA", "END(1701) - END(1702)"},
    {"DEVELOPMENT_EXPENDITURE", "开发支出", "NON_CURRENT_ASSETS", "DIRECT", "5301"},
    {"LONG_TERM_PREPAID_EXPENSES", "长期待摊费用", "NON_CURRENT_ASSETS", "DIRECT", "1801"},
    {"DEFERRED_TAX_ASSETS", "递延所得税资产", "NON_CURRENT_ASSETS", "DIRECT", "1811"},
    {"OTHER_NON_CURRENT_ASSETS", "其他非流动资产", "NON_CURRENT_ASSETS", "DIRECT", "1901"},
    {"NON_CURRENT_ASSETS_TOTAL", "非流动资产合计", "", "FORMULA", "[NON_CURRENT_ASSETS]"},
    {"ASSETS_TOTAL", "资产总计", "", "FORMULA", "[CURRENT_ASSETS] + [NON_CURRENT_ASSETS]"},
    {"CURRENT_LIABILITIES", "流动负债", "", "GROUP", ""},
    {"SHORT_TERM_BORROWINGS", "短期借款", "CURRENT_LIABILITIES", "DIRECT", "2001"},
    {"NOTES_PAYABLE", "应付票据", "CURRENT_LIABILITIES", "DIRECT", "2201"},
    {"ACCOUNTS_PAYABLE", "应付账款", "CURRENT_LIABILITIES", "DIRECT", "2202"},
    {"ADVANCES_FROM_CUSTOMERS", "预收款项", "CURRENT_LIABILITIES", "DIRECT", "2203"},
    {"EMPLOYEE_BENEFITS_PAYABLE", "应付职工薪酬", "CURRENT_LIABILITIES", "DIRECT", "2211"},
    {"TAXES_PAYABLE", "应交税费", "CURRENT_LIABILITIES", "DIRECT", "2221"},
    {"OTHER_PAYABLES", "其他应付款", "CURRENT_LIABILITIES", "FORMULA", "END(2231) + END(2232) + END(2241)"},
    {"CURRENT_LIABILITIES_TOTAL", "流动负债合计", "", "FORMULA", "[CURRENT_LIABILITIES]"},
    {"NON_CURRENT_LIABILITIES", "非流动负债", "", "GROUP", ""},
    {"LONG_TERM_BORROWINGS", "长期借款", "NON_CURRENT_LIABILITIES", "DIRECT", "2501"},
    {"NON_CURRENT_LIABILITIES_TOTAL", "非流动负债合计", "", "FORMULA", "[NON_CURRENT_LIABILITIES]"},
    {"LIABILITIES_TOTAL", "负债合计", "", "FORMULA", "[CURRENT_LIABILITIES] + [NON_CURRENT_LIABILITIES]"},
    {"EQUITY", "所有者权益", "", "GROUP", ""},
    {"PAID_IN_CAPITAL", "实收资本", "EQUITY", "DIRECT", "4001"},
    {"CAPITAL_RESERVE", "资本公积", "EQUITY", "DIRECT", "4002"},
    {"SURPLUS_RESERVE", "盈余公积", "EQUITY", "DIRECT", "4101"},
    {"RETAINED_EARNINGS", "未分配利润", "EQUITY", "FORMULA", "END(4103) + END(4104) + " UNCLOSED_PROFIT("END")},
    {"EQUITY_TOTAL", "所有者权益合计", "", "FORMULA", "[EQUITY]"},
    {"LIABILITIES_EQUITY_TOTAL", "负债和所有者权益总计", "", "FORMULA", "[LIABILITIES_TOTAL] + [EQUITY_TOTAL]"},
};

// Every line sits at the top level with an empty parent, and the bracketed formulas refer back to
// earlier lines by code: with revenue 100, costs 60, taxes 2, selling 10, administrative 8,
// financial 1 and investment income 3, OPERATING_PROFIT is 100 - 60 - 2 - 10 - 8 - 1 + 3 = 22. The
// statement draws on the same twelve profit-and-loss subjects as UNCLOSED_PROFIT, with the same
// signs.
constexpr Line kIncomeStatement[] = {
    {"OPERATING_REVENUE", "一、营业收入", "", "FORMULA", "NET(6001) + NET(6051)"},
    {"OPERATING_COSTS", "减：营业成本", "", "FORMULA", "NET(6401) + NET(6402)"},
    {"TAXES_AND_SURCHARGES", "税金及附加", "", "DIRECT", "6403"},
    {"SELLING_EXPENSES", "销售费用", "", "DIRECT", "6601"},
    {"ADMINISTRATIVE_EXPENSES", "管理费用", "", "DIRECT", "6602"},
    {"FINANCIAL_EXPENSES", "财务费用", "", "DIRECT", "6603"},
    {"INVESTMENT_INCOME", "加：投资收益", "", "DIRECT", "6111"},
    {"OPERATING_PROFIT", "二、营业利润", "", "FORMULA",
     "[OPERATING_REVENUE] - [OPERATING_COSTS] - [TAXES_AND_SURCHARGES] - [SELLING_EXPENSES]"
     " - [ADMINISTRATIVE_EXPENSES] - [FINANCIAL_EXPENSES] + [INVESTMENT_INCOME]"},
    {"NON_OPERATING_INCOME", "加：营业外收入", "", "DIRECT", "6301"},
    {"NON_OPERATING_EXPENSES", "减：营业外支出", "", "DIRECT", "6711"},
    {"TOTAL_PROFIT", "三、利润总额", "", "FORMULA", "[OPERATING_PROFIT] + [NON_OPERATING_INCOME] - [NON_OPERATING_EXPENSES]"},
    {"INCOME_TAX_EXPENSE", "减：所得税费用", "", "DIRECT", "6801"},
    {"NET_PROFIT", "四、净利润", "", "FORMULA", "[TOTAL_PROFIT] - [INCOME_TAX_EXPENSE]"},
};

// The indirect method: each line is the movement of the balances it stands for, and together
// they cover every subject of the chart but cash, so the cash at the end of the period comes out
// as the cash the books hold.
constexpr Line kCashFlow[] = {
    {"OPERATING_ACTIVITIES", "一、经营活动产生的现金流量", "", "GROUP", ""},
    {"CF_NET_PROFIT", "净利润", "OPERATING_ACTIVITIES", "FORMULA", "NET(4103) + NET(4104) + " UNCLOSED_PROFIT("NET")},
    {"CF_DEPRECIATION", "加：固定资产折旧、无形资产摊销", "OPERATING_ACTIVITIES", "FORMULA", "NET(1602) + NET(1702)"},
    {"CF_IMPAIRMENT", "资产减值准备", "OPERATING_ACTIVITIES", "FORMULA", "NET(1231) + NET(1471)"},
    {"CF_INVENTORY_DECREASE", "存货的减少", "OPERATING_ACTIVITIES", "FORMULA",
     "BEGIN(1401) + BEGIN(1402) + BEGIN(1403) + BEGIN(1405) + BEGIN(1406) + BEGIN(5001) + BEGIN(5101)"
     " - END(1401) - END(1402) - END(1403) - END(1405) - END(1406) - END(5001) - END(5101)"},
    {"CF_RECEIVABLES_DECREASE", "经营性应收项目的减少", "OPERATING_ACTIVITIES", "FORMULA",
     "BEGIN(1121) + BEGIN(1122) + BEGIN(1123) + BEGIN(1131) + BEGIN(1132) + BEGIN(1221)"
     " - END(1121) - END(1122) - END(1123) - END(1131) - END(1132) - END(1221)"},
    {"CF_PAYABLES_INCREASE", "经营性应付项目的增加", "OPERATING_ACTIVITIES", "FORMULA",
     "NET(2201) + NET(2202) + NET(2203) + NET(2211) + NET(2221) + NET(2231) + NET(2241)"},
    {"CF_OTHER_OPERATING", "其他", "OPERATING_ACTIVITIES", "FORMULA",
     "BEGIN(1801) + BEGIN(1811) + BEGIN(1901) - END(1801) - END(1811) - END(1901)"},
    {"OPERATING_NET", "经营活动产生的现金流量净额", "", "FORMULA", "[OPERATING_ACTIVITIES]"},
    {"INVESTING_ACTIVITIES", "二、投资活动产生的现金流量", "", "GROUP", ""},
    {"CF_LONG_TERM_ASSETS", "购建固定资产、无形资产和其他长期资产", "INVESTING_ACTIVITIES", "FORMULA",
     "BEGIN(1601) + BEGIN(1604) + BEGIN(1701) + BEGIN(5301) - END(1601) - END(1604) - END(1701) - END(5301)"},
    {"CF_INVESTMENTS", "投资的收回与支付", "INVESTING_ACTIVITIES", "FORMULA", "BEGIN(1101) - END(1101)"},
    {"INVESTING_NET", "投资活动产生的现金流量净额", "", "FORMULA", "[INVESTING_ACTIVITIES]"},
    {"FINANCING_ACTIVITIES", "三、筹资活动产生的现金流量", "", "GROUP", ""},
    {"CF_CAPITAL", "吸收投资收到的现金", "FINANCING_ACTIVITIES", "FORMULA", "NET(4001) + NET(4002) + NET(4101)"},
    {"CF_BORROWINGS", "借款的增加", "FINANCING_ACTIVITIES", "FORMULA", "NET(2001) + NET(2501)"},
    {"CF_DIVIDENDS", "应付股利的增加", "FINANCING_ACTIVITIES", "DIRECT", "2232"},
    {"FINANCING_NET", "筹资活动产生的现金流量净额", "", "FORMULA", "[FINANCING_ACTIVITIES]"},
    {"CASH_INCREASE", "四、现金及现金等价物净增加额", "", "FORMULA", "[OPERATING_NET] + [INVESTING_NET] + [FINANCING_NET]"},
    {"CASH_BEGIN", "加：期初现金及现金等价物余额", "", "FORMULA", "BEGIN(1001) + BEGIN(1002) + BEGIN(1012)"},
    {"CASH_END", "五、期末现金及现金等价物余额", "", "FORMULA", "[CASH_BEGIN] + [CASH_INCREASE]"},
};

#undef UNCLOSED_PROFIT

}  // namespace

// Keeps the table's order, so the parent-before-child layout of each table is the order of
// StandardReport::items.
std::vector<ReportItem> items_of(std::span<const StandardLine> lines) {
  std::vector<ReportItem> out;
  for (const auto& l : lines) {
    ReportItem i;
    i.code = l.code;
    i.name = l.name;
    i.parent_code = l.parent;
    i.data_type = l.data_type;
    // A GROUP heading gets formula type CALCULATED; DIRECT and FORMULA lines use their data type
    // as the formula type too.
    i.formula_type = l.data_type == "GROUP" ? "CALCULATED" : l.data_type;
    i.rule = l.rule;
    // A line is a leaf only when it sits under a group, so group headings and total lines are not
    // leaves, and in the income statement, where every parent is empty, no line is.
    i.is_leaf = !l.parent.empty();
    out.push_back(std::move(i));
  }
  return out;
}

// Each known standard goes to its own format set. Any other non-empty name gets a shared empty
// list rather than an error, and only the empty string yields the starting set below.
const std::vector<StandardReport>& standard_reports(std::string_view standard) {
  if (standard == kSmallBusinessStandard) return small_business_reports();
  if (standard == kEnterpriseStandard) return enterprise_reports();
  static const std::vector<StandardReport> none;
  if (!standard.empty()) return none;
  // Built from the tables on the first call with an empty standard. Function-local statics are
  // initialised once, even under concurrent calls, and the returned reference stays valid for the
  // rest of the program. The cash-flow table closes with CASH_END = CASH_BEGIN + CASH_INCREASE,
  // for example 50,000 + 12,000 = 62,000.
  static const std::vector<StandardReport> reports = {
      {{0, "BALANCE_SHEET", "资产负债表", "BALANCE_SHEET", "按科目期末余额编制，资产总计等于负债和所有者权益总计", 1},
       items_of(kBalanceSheet)},
      {{0, "INCOME_STATEMENT", "利润表", "INCOME_STATEMENT", "按损益类科目本期发生额编制", 1}, items_of(kIncomeStatement)},
      {{0, "CASH_FLOW", "现金流量表", "CASH_FLOW", "间接法：由净利润和各项目余额的变动推算现金的增减", 1}, items_of(kCashFlow)},
  };
  return reports;
}

}  // namespace tovrel::accounting

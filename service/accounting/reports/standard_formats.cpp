// The balance sheet, income statement and cash-flow statement in the printed formats of the two
// standards a company may choose: 小企业会计准则 (会小企01表 to 03表) and the general-enterprise formats
// of 企业会计准则 (会企01表 to 03表), with the formats' own line names in their order, read from the
// standard chart of accounts (setup/chart_of_accounts.h).
//
// A section heading is a top-level line without a formula, over the lines of its section, so it
// prints without an amount. A line the chart has no subject for keeps its place with no formula.
// Totals name their lines, never a section's sum, so contra lines (减：累计折旧) and 其中 lines
// count once.
//
// The cash-flow statements are built from the books alone, with no cash-flow tags on entries: each
// line is the cash side of the balances it stands for, payments shown positive as the forms print
// them, and together the lines cover every subject of the chart but cash once, so the cash at the
// end comes out as the cash the books hold.
#include "accounting/reports/standard_reports.h"

namespace tovrel::accounting {

namespace {

using Line = StandardLine;

// Profit not yet carried to 本年利润: what the profit-and-loss subjects hold, so the balance sheet
// ties whether or not the month's profit has been carried over.
#define UNCLOSED_PROFIT                                                                                          \
  "END(6001) + END(6051) + END(6111) + END(6301) - END(6401) - END(6402) - END(6403) - END(6601) - END(6602)" \
  " - END(6603) - END(6711) - END(6801)"
// The three subjects summed here are the same three that CASH_BEGIN reads at the start of the
// period. Keep the two lists identical: the cash-flow statement's CASH_END is meant to equal this
// balance-sheet line, and it would drift by the balance of any subject added to only one of them.
// Both balance sheets use this macro, so a change here applies to both standards.
#define MONETARY_FUNDS "END(1001) + END(1002) + END(1012)"
// Sums the stock subjects and takes off END(1471), the only subject subtracted. The small form's
// 其中 lines (RAW_MATERIALS, WORK_IN_PROGRESS, FINISHED_GOODS) split the same seven added subjects,
// so together they come to INVENTORIES + END(1471) rather than to this line. PURCHASE_PAYMENTS
// takes the change in each added subject, so a subject added here needs its END - BEGIN pair there
// too, or the cash-flow statement stops tying.
#define INVENTORIES \
  "END(1401) + END(1402) + END(1403) + END(1405) + END(1406) + END(5001) + END(5101) - END(1471)"
// The literal ends in "+ " so that, followed by UNCLOSED_PROFIT, the formula reads "... +
// END(4104) + END(6001) + ...". Without it, two terms would stand with no operator between them.
// For example, a month's profit of 500 still held on the profit-and-loss subjects is counted
// through UNCLOSED_PROFIT. Once it is carried over, those subjects read 0 and END(4103) or
// END(4104) holds the 500, so the line shows the same figure before and after.
#define RETAINED_EARNINGS "END(4103) + END(4104) + " UNCLOSED_PROFIT

// ---- 小企业会计准则 ---------------------------------------------------------------------------

constexpr Line kSmallBalanceSheet[] = {
    {"CURRENT_ASSETS", "流动资产：", "", "DIRECT", ""},
    {"MONETARY_FUNDS", "货币资金", "CURRENT_ASSETS", "FORMULA", MONETARY_FUNDS},
    {"SHORT_TERM_INVESTMENTS", "短期投资", "CURRENT_ASSETS", "DIRECT", "1101"},
    {"NOTES_RECEIVABLE", "应收票据", "CURRENT_ASSETS", "DIRECT", "1121"},
    {"ACCOUNTS_RECEIVABLE", "应收账款", "CURRENT_ASSETS", "FORMULA", "END(1122) - END(1231)"},
    {"PREPAYMENTS", "预付账款", "CURRENT_ASSETS", "DIRECT", "1123"},
    {"DIVIDENDS_RECEIVABLE", "应收股利", "CURRENT_ASSETS", "DIRECT", "1131"},
    {"INTEREST_RECEIVABLE", "应收利息", "CURRENT_ASSETS", "DIRECT", "1132"},
    {"OTHER_RECEIVABLES", "其他应收款", "CURRENT_ASSETS", "DIRECT", "1221"},
    {"INVENTORIES", "存货", "CURRENT_ASSETS", "FORMULA", INVENTORIES},
    {"RAW_MATERIALS", "其中：原材料", "INVENTORIES", "FORMULA", "END(1401) + END(1402) + END(1403)"},
    {"WORK_IN_PROGRESS", "在产品", "INVENTORIES", "FORMULA", "END(5001) + END(5101)"},
    {"FINISHED_GOODS", "库存商品", "INVENTORIES", "FORMULA", "END(1405) + END(1406)"},
    {"REVOLVING_MATERIALS", "周转材料", "INVENTORIES", "DIRECT", ""},
    {"OTHER_CURRENT_ASSETS", "其他流动资产", "CURRENT_ASSETS", "DIRECT", "1901"},
    {"CURRENT_ASSETS_TOTAL", "流动资产合计", "CURRENT_ASSETS", "FORMULA",
     "[MONETARY_FUNDS] + [SHORT_TERM_INVESTMENTS] + [NOTES_RECEIVABLE] + [ACCOUNTS_RECEIVABLE] + [PREPAYMENTS]"
     " + [DIVIDENDS_RECEIVABLE] + [INTEREST_RECEIVABLE] + [OTHER_RECEIVABLES] + [INVENTORIES] + [OTHER_CURRENT_ASSETS]"},
    {"NON_CURRENT_ASSETS", "非流动资产：", "", "DIRECT", ""},
    {"LONG_TERM_BOND_INVESTMENTS", "长期债券投资", "NON_CURRENT_ASSETS", "DIRECT", ""},
    {"LONG_TERM_EQUITY_INVESTMENTS", "长期股权投资", "NON_CURRENT_ASSETS", "DIRECT", ""},
    {"FIXED_ASSETS_COST", "固定资产原价", "NON_CURRENT_ASSETS", "DIRECT", "1601"},
    {"ACCUMULATED_DEPRECIATION", "减：累计折旧", "NON_CURRENT_ASSETS", "DIRECT", "1602"},
    {"FIXED_ASSETS", "固定资产账面价值", "NON_CURRENT_ASSETS", "FORMULA", "[FIXED_ASSETS_COST] - [ACCUMULATED_DEPRECIATION]"},
    {"CONSTRUCTION_IN_PROGRESS", "在建工程", "NON_CURRENT_ASSETS", "DIRECT", "1604"},
    {"ENGINEERING_MATERIALS", "工程物资", "NON_CURRENT_ASSETS", "DIRECT", ""},
    {"FIXED_ASSETS_DISPOSAL", "固定资产清理", "NON_CURRENT_ASSETS", "DIRECT", ""},
    {"PRODUCTIVE_BIOLOGICAL_ASSETS", "生产性生物资产", "NON_CURRENT_ASSETS", "DIRECT", ""},
    {"INTANGIBLE_ASSETS", "无形资产", "NON_CURRENT_ASSETS", "FORMULA", "END(1701) - END(1702)"},
    {"DEVELOPMENT_EXPENDITURE", "开发支出", "NON_CURRENT_ASSETS", "DIRECT", "5301"},
    {"LONG_TERM_PREPAID_EXPENSES", "长期待摊费用", "NON_CURRENT_ASSETS", "DIRECT", "1801"},
    // Small businesses account for no deferred tax; what the chart holds there is shown here.
    {"OTHER_NON_CURRENT_ASSETS", "其他非流动资产", "NON_CURRENT_ASSETS", "DIRECT", "1811"},
    {"NON_CURRENT_ASSETS_TOTAL", "非流动资产合计", "NON_CURRENT_ASSETS", "FORMULA",
     "[LONG_TERM_BOND_INVESTMENTS] + [LONG_TERM_EQUITY_INVESTMENTS] + [FIXED_ASSETS] + [CONSTRUCTION_IN_PROGRESS]"
     " + [ENGINEERING_MATERIALS] + [FIXED_ASSETS_DISPOSAL] + [PRODUCTIVE_BIOLOGICAL_ASSETS] + [INTANGIBLE_ASSETS]"
     " + [DEVELOPMENT_EXPENDITURE] + [LONG_TERM_PREPAID_EXPENSES] + [OTHER_NON_CURRENT_ASSETS]"},
    {"ASSETS_TOTAL", "资产总计", "", "FORMULA", "[CURRENT_ASSETS_TOTAL] + [NON_CURRENT_ASSETS_TOTAL]"},
    {"CURRENT_LIABILITIES", "流动负债：", "", "DIRECT", ""},
    {"SHORT_TERM_BORROWINGS", "短期借款", "CURRENT_LIABILITIES", "DIRECT", "2001"},
    {"NOTES_PAYABLE", "应付票据", "CURRENT_LIABILITIES", "DIRECT", "2201"},
    {"ACCOUNTS_PAYABLE", "应付账款", "CURRENT_LIABILITIES", "DIRECT", "2202"},
    {"ADVANCES_FROM_CUSTOMERS", "预收账款", "CURRENT_LIABILITIES", "DIRECT", "2203"},
    {"EMPLOYEE_BENEFITS_PAYABLE", "应付职工薪酬", "CURRENT_LIABILITIES", "DIRECT", "2211"},
    {"TAXES_PAYABLE", "应交税费", "CURRENT_LIABILITIES", "DIRECT", "2221"},
    {"INTEREST_PAYABLE", "应付利息", "CURRENT_LIABILITIES", "DIRECT", "2231"},
    {"PROFIT_PAYABLE", "应付利润", "CURRENT_LIABILITIES", "DIRECT", "2232"},
    {"OTHER_PAYABLES", "其他应付款", "CURRENT_LIABILITIES", "DIRECT", "2241"},
    {"OTHER_CURRENT_LIABILITIES", "其他流动负债", "CURRENT_LIABILITIES", "DIRECT", ""},
    {"CURRENT_LIABILITIES_TOTAL", "流动负债合计", "CURRENT_LIABILITIES", "FORMULA",
     "[SHORT_TERM_BORROWINGS] + [NOTES_PAYABLE] + [ACCOUNTS_PAYABLE] + [ADVANCES_FROM_CUSTOMERS]"
     " + [EMPLOYEE_BENEFITS_PAYABLE] + [TAXES_PAYABLE] + [INTEREST_PAYABLE] + [PROFIT_PAYABLE] + [OTHER_PAYABLES]"
     " + [OTHER_CURRENT_LIABILITIES]"},
    {"NON_CURRENT_LIABILITIES", "非流动负债：", "", "DIRECT", ""},
    {"LONG_TERM_BORROWINGS", "长期借款", "NON_CURRENT_LIABILITIES", "DIRECT", "2501"},
    {"LONG_TERM_PAYABLES", "长期应付款", "NON_CURRENT_LIABILITIES", "DIRECT", ""},
    {"DEFERRED_INCOME", "递延收益", "NON_CURRENT_LIABILITIES", "DIRECT", ""},
    {"OTHER_NON_CURRENT_LIABILITIES", "其他非流动负债", "NON_CURRENT_LIABILITIES", "DIRECT", ""},
    {"NON_CURRENT_LIABILITIES_TOTAL", "非流动负债合计", "NON_CURRENT_LIABILITIES", "FORMULA",
     "[LONG_TERM_BORROWINGS] + [LONG_TERM_PAYABLES] + [DEFERRED_INCOME] + [OTHER_NON_CURRENT_LIABILITIES]"},
    {"LIABILITIES_TOTAL", "负债合计", "", "FORMULA", "[CURRENT_LIABILITIES_TOTAL] + [NON_CURRENT_LIABILITIES_TOTAL]"},
    {"EQUITY", "所有者权益（或股东权益）：", "", "DIRECT", ""},
    {"PAID_IN_CAPITAL", "实收资本（或股本）", "EQUITY", "DIRECT", "4001"},
    {"CAPITAL_RESERVE", "资本公积", "EQUITY", "DIRECT", "4002"},
    {"SURPLUS_RESERVE", "盈余公积", "EQUITY", "DIRECT", "4101"},
    {"RETAINED_EARNINGS", "未分配利润", "EQUITY", "FORMULA", RETAINED_EARNINGS},
    {"EQUITY_TOTAL", "所有者权益（或股东权益）合计", "EQUITY", "FORMULA",
     "[PAID_IN_CAPITAL] + [CAPITAL_RESERVE] + [SURPLUS_RESERVE] + [RETAINED_EARNINGS]"},
    {"LIABILITIES_EQUITY_TOTAL", "负债和所有者权益（或股东权益）总计", "", "FORMULA", "[LIABILITIES_TOTAL] + [EQUITY_TOTAL]"},
};

// The small-business income statement reads NET over the period, or a subject directly. Its totals
// name only top-level lines: none of the 其中 lines under TAXES_AND_SURCHARGES, SELLING_EXPENSES,
// ADMINISTRATIVE_EXPENSES, FINANCIAL_EXPENSES or the non-operating lines appears in
// OPERATING_PROFIT or TOTAL_PROFIT, so each amount counts once. INTEREST_EXPENSES reads 660301 as
// one figure, with income shown negative as its label says; the enterprise form splits that
// subject into DEBIT and CREDIT lines.
constexpr Line kSmallIncomeStatement[] = {
    {"OPERATING_REVENUE", "一、营业收入", "", "FORMULA", "NET(6001) + NET(6051)"},
    {"OPERATING_COSTS", "减：营业成本", "", "FORMULA", "NET(6401) + NET(6402)"},
    {"TAXES_AND_SURCHARGES", "税金及附加", "", "DIRECT", "6403"},
    {"CONSUMPTION_TAX", "其中：消费税", "TAXES_AND_SURCHARGES", "DIRECT", ""},
    {"CITY_CONSTRUCTION_TAX", "城市维护建设税", "TAXES_AND_SURCHARGES", "DIRECT", ""},
    {"RESOURCE_TAX", "资源税", "TAXES_AND_SURCHARGES", "DIRECT", ""},
    {"LAND_APPRECIATION_TAX", "土地增值税", "TAXES_AND_SURCHARGES", "DIRECT", ""},
    {"PROPERTY_TAXES", "城镇土地使用税、房产税、车船税、印花税", "TAXES_AND_SURCHARGES", "DIRECT", ""},
    {"EDUCATION_SURCHARGES", "教育费附加、矿产资源补偿费、排污费", "TAXES_AND_SURCHARGES", "DIRECT", ""},
    {"SELLING_EXPENSES", "销售费用", "", "DIRECT", "6601"},
    {"REPAIR_EXPENSES", "其中：商品维修费", "SELLING_EXPENSES", "DIRECT", ""},
    {"ADVERTISING_EXPENSES", "广告费和业务宣传费", "SELLING_EXPENSES", "DIRECT", "660103"},
    {"ADMINISTRATIVE_EXPENSES", "管理费用", "", "DIRECT", "6602"},
    {"START_UP_EXPENSES", "其中：开办费", "ADMINISTRATIVE_EXPENSES", "DIRECT", ""},
    {"ENTERTAINMENT_EXPENSES", "业务招待费", "ADMINISTRATIVE_EXPENSES", "DIRECT", ""},
    {"RESEARCH_EXPENSES", "研究费用", "ADMINISTRATIVE_EXPENSES", "DIRECT", ""},
    {"FINANCIAL_EXPENSES", "财务费用", "", "DIRECT", "6603"},
    {"INTEREST_EXPENSES", "其中：利息费用（收入以“-”号填列）", "FINANCIAL_EXPENSES", "DIRECT", "660301"},
    {"INVESTMENT_INCOME", "加：投资收益（损失以“-”号填列）", "", "DIRECT", "6111"},
    {"OPERATING_PROFIT", "二、营业利润（亏损以“-”号填列）", "", "FORMULA",
     "[OPERATING_REVENUE] - [OPERATING_COSTS] - [TAXES_AND_SURCHARGES] - [SELLING_EXPENSES]"
     " - [ADMINISTRATIVE_EXPENSES] - [FINANCIAL_EXPENSES] + [INVESTMENT_INCOME]"},
    {"NON_OPERATING_INCOME", "加：营业外收入", "", "DIRECT", "6301"},
    {"GOVERNMENT_GRANTS", "其中：政府补助", "NON_OPERATING_INCOME", "DIRECT", ""},
    {"NON_OPERATING_EXPENSES", "减：营业外支出", "", "DIRECT", "6711"},
    {"BAD_DEBT_LOSSES", "其中：坏账损失", "NON_OPERATING_EXPENSES", "DIRECT", ""},
    {"BOND_INVESTMENT_LOSSES", "无法收回的长期债券投资损失", "NON_OPERATING_EXPENSES", "DIRECT", ""},
    {"EQUITY_INVESTMENT_LOSSES", "无法收回的长期股权投资损失", "NON_OPERATING_EXPENSES", "DIRECT", ""},
    {"FORCE_MAJEURE_LOSSES", "自然灾害等不可抗力因素造成的损失", "NON_OPERATING_EXPENSES", "DIRECT", ""},
    {"TAX_LATE_FEES", "税收滞纳金", "NON_OPERATING_EXPENSES", "DIRECT", ""},
    {"TOTAL_PROFIT", "三、利润总额（亏损总额以“-”号填列）", "", "FORMULA",
     "[OPERATING_PROFIT] + [NON_OPERATING_INCOME] - [NON_OPERATING_EXPENSES]"},
    {"INCOME_TAX_EXPENSE", "减：所得税费用", "", "DIRECT", "6801"},
    {"NET_PROFIT", "四、净利润（净亏损以“-”号填列）", "", "FORMULA", "[TOTAL_PROFIT] - [INCOME_TAX_EXPENSE]"},
};

// Receipts and payments as the two standards' direct-method lines read them from the books.
#define SALES_RECEIPTS \
  "NET(6001) + NET(6051) + NET(22210102) + BEGIN(1121) - END(1121) + BEGIN(1122) - END(1122) + NET(2203)"
// Adds the period's NET(6301) and NET(2241), and counts a fall in 1221 as cash received. With
// BEGIN(1221) at 800 and END(1221) at 300 the pair adds 500, while a rise from 300 to 800 takes
// 500 away. Receipt macros use BEGIN - END for the subjects they read, and payment macros use END
// - BEGIN.
#define OTHER_OPERATING_RECEIPTS "NET(6301) + NET(2241) + BEGIN(1221) - END(1221)"
// Starts from NET of 6401 and 6402, the income statement's OPERATING_COSTS. It adds the growth of
// 1123 and of each stock subject INVENTORIES adds, then takes off NET of 2201, 2202 and 22210101.
// Costs of 10,000, stock rising from 4,000 to 6,000 and NET(2202) of 1,500 give 10,000 + 2,000 -
// 1,500 = 10,500. TAX_PAYMENTS adds NET(22210101), and OPERATING_NET subtracts both lines, so that
// subject shifts amount between the two lines but leaves the net unchanged.
#define PURCHASE_PAYMENTS                                                                                    \
  "NET(6401) + NET(6402) + END(1123) - BEGIN(1123) + END(1401) - BEGIN(1401) + END(1402) - BEGIN(1402)"     \
  " + END(1403) - BEGIN(1403) + END(1405) - BEGIN(1405) + END(1406) - BEGIN(1406) + END(5001) - BEGIN(5001)" \
  " + END(5101) - BEGIN(5101) - NET(2201) - NET(2202) - NET(22210101)"
// Takes NET of 660105 and 660201 and subtracts NET(2211): with 12,000 charged and NET(2211) of
// 2,000, the line shows 10,000. OTHER_OPERATING_PAYMENTS subtracts NET of the same two subjects
// from NET(6601) and NET(6602), so these amounts count here and not again there. Keep both macros
// in step when a pay subject changes.
#define EMPLOYEE_PAYMENTS "NET(660105) + NET(660201) - NET(2211)"
// Tax charged in the period (NET of 6403 and 6801) less NET(2221), with NET of 22210101 and
// 22210102 added back. Tracing OPERATING_NET, the 22210101 term cancels against PURCHASE_PAYMENTS,
// which subtracts it, and the 22210102 term cancels against SALES_RECEIPTS, which adds it. Any
// edit to one of these terms must keep each pair cancelling in the operating net.
#define TAX_PAYMENTS "NET(6403) + NET(6801) - NET(2221) + NET(22210101) + NET(22210102)"
// Expenses other than pay, interest (financing) and, where the form has a line for it, exchange
// differences; less what they hold that moved no cash (depreciation, amortisation, allowances).
#define OTHER_OPERATING_PAYMENTS                                                                                  \
  "NET(6601) - NET(660105) + NET(6602) - NET(660201) + NET(6603) - NET(660301) + NET(6711) - NET(1231)"          \
  " - NET(1471) - NET(1602) - NET(1702) + END(1801) - BEGIN(1801) + END(1811) - BEGIN(1811) + END(1901)"         \
  " - BEGIN(1901)"
// Adds NET(6111) and the falls in 1131 and 1132, the subjects the small balance sheet shows as
// DIVIDENDS_RECEIVABLE and INTEREST_RECEIVABLE, so returns booked but still receivable are left
// out. NET(6111) of 900 with 1131 rising from 0 to 300 gives 600. The enterprise balance sheet
// folds both subjects into OTHER_RECEIVABLES, but this line reads them the same way on both forms.
#define INVESTMENT_RETURNS "NET(6111) + BEGIN(1131) - END(1131) + BEGIN(1132) - END(1132)"
// Growth over the period of the 1601, 1604, 1701 and 5301 balances: 1601 rising from 50,000 to
// 62,000 adds 12,000. The contra subjects 1602 and 1702 are not netted here;
// OTHER_OPERATING_PAYMENTS subtracts their NET instead. IN_DISPOSALS has no formula, so an asset
// taken off 1601 lowers this growth, and the line shows buying less disposing.
#define LONG_TERM_ASSET_PAYMENTS \
  "END(1601) - BEGIN(1601) + END(1604) - BEGIN(1604) + END(1701) - BEGIN(1701) + END(5301) - BEGIN(5301)"
// Begins with "- " so it works both alone and appended. FI_PROFIT's formula opens with a unary
// minus, and the enterprise FI_DISTRIBUTIONS appends it after "NET(660301) - NET(2231) " to read
// "... - NET(2231) - NET(2232) - ...". Each term added here needs its own leading sign. Dropping
// the first minus would leave the enterprise formula with two terms and no operator between them.
#define PROFIT_DISTRIBUTIONS "- NET(2232) - NET(4101) - NET(4103) - NET(4104)"
// Opening balances of the same three subjects MONETARY_FUNDS reads at the end. CASH_END adds
// CASH_INCREASE to this: opening cash of 20,000 and a net increase of 3,500 give 23,500. That
// matches the balance sheet's MONETARY_FUNDS only while the activity lines together cover every
// other subject. A subject the chart gains that no cash-flow macro reads shows up as the
// difference.
#define CASH_BEGIN "BEGIN(1001) + BEGIN(1002) + BEGIN(1012)"

// The small-business form has no inflow or outflow subtotals. OPERATING_NET, INVESTING_NET and
// FINANCING_NET add receipts and subtract payments directly, with payments entered as positive
// figures. Investments on 1101 are shown gross, CREDIT(1101) as recovered and DEBIT(1101) as paid,
// rather than as the change in the balance. Interest and profit distributions get separate lines,
// FI_INTEREST and FI_PROFIT.
constexpr Line kSmallCashFlow[] = {
    {"OPERATING_ACTIVITIES", "一、经营活动产生的现金流量：", "", "DIRECT", ""},
    {"OP_SALES", "销售产成品、商品、提供劳务收到的现金", "OPERATING_ACTIVITIES", "FORMULA", SALES_RECEIPTS},
    {"OP_OTHER_RECEIPTS", "收到其他与经营活动有关的现金", "OPERATING_ACTIVITIES", "FORMULA", OTHER_OPERATING_RECEIPTS},
    {"OP_PURCHASES", "购买原材料、商品、接受劳务支付的现金", "OPERATING_ACTIVITIES", "FORMULA", PURCHASE_PAYMENTS},
    {"OP_EMPLOYEES", "支付的职工薪酬", "OPERATING_ACTIVITIES", "FORMULA", EMPLOYEE_PAYMENTS},
    {"OP_TAXES", "支付的税费", "OPERATING_ACTIVITIES", "FORMULA", TAX_PAYMENTS},
    {"OP_OTHER_PAYMENTS", "支付其他与经营活动有关的现金", "OPERATING_ACTIVITIES", "FORMULA", OTHER_OPERATING_PAYMENTS},
    {"OPERATING_NET", "经营活动产生的现金流量净额", "OPERATING_ACTIVITIES", "FORMULA",
     "[OP_SALES] + [OP_OTHER_RECEIPTS] - [OP_PURCHASES] - [OP_EMPLOYEES] - [OP_TAXES] - [OP_OTHER_PAYMENTS]"},
    {"INVESTING_ACTIVITIES", "二、投资活动产生的现金流量：", "", "DIRECT", ""},
    {"IN_RECOVERED", "收回短期投资、长期债券投资和长期股权投资收到的现金", "INVESTING_ACTIVITIES", "FORMULA", "CREDIT(1101)"},
    {"IN_RETURNS", "取得投资收益收到的现金", "INVESTING_ACTIVITIES", "FORMULA", INVESTMENT_RETURNS},
    {"IN_DISPOSALS", "处置固定资产、无形资产和其他非流动资产收回的现金净额", "INVESTING_ACTIVITIES", "DIRECT", ""},
    {"IN_INVESTMENTS", "短期投资、长期债券投资和长期股权投资支付的现金", "INVESTING_ACTIVITIES", "FORMULA", "DEBIT(1101)"},
    {"IN_LONG_TERM_ASSETS", "购建固定资产、无形资产和其他非流动资产支付的现金", "INVESTING_ACTIVITIES", "FORMULA",
     LONG_TERM_ASSET_PAYMENTS},
    {"INVESTING_NET", "投资活动产生的现金流量净额", "INVESTING_ACTIVITIES", "FORMULA",
     "[IN_RECOVERED] + [IN_RETURNS] + [IN_DISPOSALS] - [IN_INVESTMENTS] - [IN_LONG_TERM_ASSETS]"},
    {"FINANCING_ACTIVITIES", "三、筹资活动产生的现金流量：", "", "DIRECT", ""},
    {"FI_BORROWINGS", "取得借款收到的现金", "FINANCING_ACTIVITIES", "FORMULA", "CREDIT(2001) + CREDIT(2501)"},
    {"FI_CAPITAL", "吸收投资者投资收到的现金", "FINANCING_ACTIVITIES", "FORMULA", "NET(4001) + NET(4002)"},
    {"FI_REPAYMENTS", "偿还借款本金支付的现金", "FINANCING_ACTIVITIES", "FORMULA", "DEBIT(2001) + DEBIT(2501)"},
    {"FI_INTEREST", "偿还借款利息支付的现金", "FINANCING_ACTIVITIES", "FORMULA", "NET(660301) - NET(2231)"},
    {"FI_PROFIT", "分配利润支付的现金", "FINANCING_ACTIVITIES", "FORMULA", PROFIT_DISTRIBUTIONS},
    {"FINANCING_NET", "筹资活动产生的现金流量净额", "FINANCING_ACTIVITIES", "FORMULA",
     "[FI_BORROWINGS] + [FI_CAPITAL] - [FI_REPAYMENTS] - [FI_INTEREST] - [FI_PROFIT]"},
    {"CASH_INCREASE", "四、现金净增加额", "", "FORMULA", "[OPERATING_NET] + [INVESTING_NET] + [FINANCING_NET]"},
    {"CASH_BEGIN", "加：期初现金余额", "", "FORMULA", CASH_BEGIN},
    {"CASH_END", "五、期末现金余额", "", "FORMULA", "[CASH_BEGIN] + [CASH_INCREASE]"},
};

// ---- 企业会计准则，一般企业财务报表格式 ----------------------------------------------------------------

constexpr Line kEnterpriseBalanceSheet[] = {
    {"CURRENT_ASSETS", "流动资产：", "", "DIRECT", ""},
    {"MONETARY_FUNDS", "货币资金", "CURRENT_ASSETS", "FORMULA", MONETARY_FUNDS},
    {"TRADING_FINANCIAL_ASSETS", "交易性金融资产", "CURRENT_ASSETS", "DIRECT", "1101"},
    {"DERIVATIVE_FINANCIAL_ASSETS", "衍生金融资产", "CURRENT_ASSETS", "DIRECT", ""},
    {"NOTES_RECEIVABLE", "应收票据", "CURRENT_ASSETS", "DIRECT", "1121"},
    {"ACCOUNTS_RECEIVABLE", "应收账款", "CURRENT_ASSETS", "FORMULA", "END(1122) - END(1231)"},
    {"RECEIVABLES_FINANCING", "应收款项融资", "CURRENT_ASSETS", "DIRECT", ""},
    {"PREPAYMENTS", "预付款项", "CURRENT_ASSETS", "DIRECT", "1123"},
    {"OTHER_RECEIVABLES", "其他应收款", "CURRENT_ASSETS", "FORMULA", "END(1131) + END(1132) + END(1221)"},
    {"INVENTORIES", "存货", "CURRENT_ASSETS", "FORMULA", INVENTORIES},
    {"CONTRACT_ASSETS", "合同资产", "CURRENT_ASSETS", "DIRECT", ""},
    {"HELD_FOR_SALE_ASSETS", "持有待售资产", "CURRENT_ASSETS", "DIRECT", ""},
    {"NON_CURRENT_ASSETS_DUE", "一年内到期的非流动资产", "CURRENT_ASSETS", "DIRECT", ""},
    {"OTHER_CURRENT_ASSETS", "其他流动资产", "CURRENT_ASSETS", "DIRECT", "1901"},
    {"CURRENT_ASSETS_TOTAL", "流动资产合计", "CURRENT_ASSETS", "FORMULA",
     "[MONETARY_FUNDS] + [TRADING_FINANCIAL_ASSETS] + [DERIVATIVE_FINANCIAL_ASSETS] + [NOTES_RECEIVABLE]"
     " + [ACCOUNTS_RECEIVABLE] + [RECEIVABLES_FINANCING] + [PREPAYMENTS] + [OTHER_RECEIVABLES] + [INVENTORIES]"
     " + [CONTRACT_ASSETS] + [HELD_FOR_SALE_ASSETS] + [NON_CURRENT_ASSETS_DUE] + [OTHER_CURRENT_ASSETS]"},
    {"NON_CURRENT_ASSETS", "非流动资产：", "", "DIRECT", ""},
    {"DEBT_INVESTMENTS", "债权投资", "NON_CURRENT_ASSETS", "DIRECT", ""},
    {"OTHER_DEBT_INVESTMENTS", "其他债权投资", "NON_CURRENT_ASSETS", "DIRECT", ""},
    {"LONG_TERM_RECEIVABLES", "长期应收款", "NON_CURRENT_ASSETS", "DIRECT", ""},
    {"LONG_TERM_EQUITY_INVESTMENTS", "长期股权投资", "NON_CURRENT_ASSETS", "DIRECT", ""},
    {"OTHER_EQUITY_INVESTMENTS", "其他权益工具投资", "NON_CURRENT_ASSETS", "DIRECT", ""},
    {"OTHER_NON_CURRENT_FINANCIAL_ASSETS", "其他非流动金融资产", "NON_CURRENT_ASSETS", "DIRECT", ""},
    {"INVESTMENT_PROPERTY", "投资性房地产", "NON_CURRENT_ASSETS", "DIRECT", ""},
    {"FIXED_ASSETS", "固定资产", "NON_CURRENT_ASSETS", "FORMULA", "END(1601) - END(1602)"},
    {"CONSTRUCTION_IN_PROGRESS", "在建工程", "NON_CURRENT_ASSETS", "DIRECT", "1604"},
    {"PRODUCTIVE_BIOLOGICAL_ASSETS", "生产性生物资产", "NON_CURRENT_ASSETS", "DIRECT", ""},
    {"OIL_AND_GAS_ASSETS", "油气资产", "NON_CURRENT_ASSETS", "DIRECT", ""},
    {"RIGHT_OF_USE_ASSETS", "使用权资产", "NON_CURRENT_ASSETS", "DIRECT", ""},
    {"INTANGIBLE_ASSETS", "无形资产", "NON_CURRENT_ASSETS", "FORMULA", "END(1701) - END(1702)"},
    {"DEVELOPMENT_EXPENDITURE", "开发支出", "NON_CURRENT_ASSETS", "DIRECT", "5301"},
    {"GOODWILL", "商誉", "NON_CURRENT_ASSETS", "DIRECT", ""},
    {"LONG_TERM_PREPAID_EXPENSES", "长期待摊费用", "NON_CURRENT_ASSETS", "DIRECT", "1801"},
    {"DEFERRED_TAX_ASSETS", "递延所得税资产", "NON_CURRENT_ASSETS", "DIRECT", "1811"},
    {"OTHER_NON_CURRENT_ASSETS", "其他非流动资产", "NON_CURRENT_ASSETS", "DIRECT", ""},
    {"NON_CURRENT_ASSETS_TOTAL", "非流动资产合计", "NON_CURRENT_ASSETS", "FORMULA",
     "[DEBT_INVESTMENTS] + [OTHER_DEBT_INVESTMENTS] + [LONG_TERM_RECEIVABLES] + [LONG_TERM_EQUITY_INVESTMENTS]"
     " + [OTHER_EQUITY_INVESTMENTS] + [OTHER_NON_CURRENT_FINANCIAL_ASSETS] + [INVESTMENT_PROPERTY] + [FIXED_ASSETS]"
     " + [CONSTRUCTION_IN_PROGRESS] + [PRODUCTIVE_BIOLOGICAL_ASSETS] + [OIL_AND_GAS_ASSETS] + [RIGHT_OF_USE_ASSETS]"
     " + [INTANGIBLE_ASSETS] + [DEVELOPMENT_EXPENDITURE] + [GOODWILL] + [LONG_TERM_PREPAID_EXPENSES]"
     " + [DEFERRED_TAX_ASSETS] + [OTHER_NON_CURRENT_ASSETS]"},
    {"ASSETS_TOTAL", "资产总计", "", "FORMULA", "[CURRENT_ASSETS_TOTAL] + [NON_CURRENT_ASSETS_TOTAL]"},
    {"CURRENT_LIABILITIES", "流动负债：", "", "DIRECT", ""},
    {"SHORT_TERM_BORROWINGS", "短期借款", "CURRENT_LIABILITIES", "DIRECT", "2001"},
    {"TRADING_FINANCIAL_LIABILITIES", "交易性金融负债", "CURRENT_LIABILITIES", "DIRECT", ""},
    {"DERIVATIVE_FINANCIAL_LIABILITIES", "衍生金融负债", "CURRENT_LIABILITIES", "DIRECT", ""},
    {"NOTES_PAYABLE", "应付票据", "CURRENT_LIABILITIES", "DIRECT", "2201"},
    {"ACCOUNTS_PAYABLE", "应付账款", "CURRENT_LIABILITIES", "DIRECT", "2202"},
    {"ADVANCES_FROM_CUSTOMERS", "预收款项", "CURRENT_LIABILITIES", "DIRECT", "2203"},
    {"CONTRACT_LIABILITIES", "合同负债", "CURRENT_LIABILITIES", "DIRECT", ""},
    {"EMPLOYEE_BENEFITS_PAYABLE", "应付职工薪酬", "CURRENT_LIABILITIES", "DIRECT", "2211"},
    {"TAXES_PAYABLE", "应交税费", "CURRENT_LIABILITIES", "DIRECT", "2221"},
    {"OTHER_PAYABLES", "其他应付款", "CURRENT_LIABILITIES", "FORMULA", "END(2231) + END(2232) + END(2241)"},
    {"HELD_FOR_SALE_LIABILITIES", "持有待售负债", "CURRENT_LIABILITIES", "DIRECT", ""},
    {"NON_CURRENT_LIABILITIES_DUE", "一年内到期的非流动负债", "CURRENT_LIABILITIES", "DIRECT", ""},
    {"OTHER_CURRENT_LIABILITIES", "其他流动负债", "CURRENT_LIABILITIES", "DIRECT", ""},
    {"CURRENT_LIABILITIES_TOTAL", "流动负债合计", "CURRENT_LIABILITIES", "FORMULA",
     "[SHORT_TERM_BORROWINGS] + [TRADING_FINANCIAL_LIABILITIES] + [DERIVATIVE_FINANCIAL_LIABILITIES] + [NOTES_PAYABLE]"
     " + [ACCOUNTS_PAYABLE] + [ADVANCES_FROM_CUSTOMERS] + [CONTRACT_LIABILITIES] + [EMPLOYEE_BENEFITS_PAYABLE]"
     " + [TAXES_PAYABLE] + [OTHER_PAYABLES] + [HELD_FOR_SALE_LIABILITIES] + [NON_CURRENT_LIABILITIES_DUE]"
     " + [OTHER_CURRENT_LIABILITIES]"},
    {"NON_CURRENT_LIABILITIES", "非流动负债：", "", "DIRECT", ""},
    {"LONG_TERM_BORROWINGS", "长期借款", "NON_CURRENT_LIABILITIES", "DIRECT", "2501"},
    {"BONDS_PAYABLE", "应付债券", "NON_CURRENT_LIABILITIES", "DIRECT", ""},
    {"BONDS_PREFERRED", "其中：优先股", "BONDS_PAYABLE", "DIRECT", ""},
    {"BONDS_PERPETUAL", "永续债", "BONDS_PAYABLE", "DIRECT", ""},
    {"LEASE_LIABILITIES", "租赁负债", "NON_CURRENT_LIABILITIES", "DIRECT", ""},
    {"LONG_TERM_PAYABLES", "长期应付款", "NON_CURRENT_LIABILITIES", "DIRECT", ""},
    {"PROVISIONS", "预计负债", "NON_CURRENT_LIABILITIES", "DIRECT", ""},
    {"DEFERRED_INCOME", "递延收益", "NON_CURRENT_LIABILITIES", "DIRECT", ""},
    {"DEFERRED_TAX_LIABILITIES", "递延所得税负债", "NON_CURRENT_LIABILITIES", "DIRECT", ""},
    {"OTHER_NON_CURRENT_LIABILITIES", "其他非流动负债", "NON_CURRENT_LIABILITIES", "DIRECT", ""},
    {"NON_CURRENT_LIABILITIES_TOTAL", "非流动负债合计", "NON_CURRENT_LIABILITIES", "FORMULA",
     "[LONG_TERM_BORROWINGS] + [BONDS_PAYABLE] + [LEASE_LIABILITIES] + [LONG_TERM_PAYABLES] + [PROVISIONS]"
     " + [DEFERRED_INCOME] + [DEFERRED_TAX_LIABILITIES] + [OTHER_NON_CURRENT_LIABILITIES]"},
    {"LIABILITIES_TOTAL", "负债合计", "", "FORMULA", "[CURRENT_LIABILITIES_TOTAL] + [NON_CURRENT_LIABILITIES_TOTAL]"},
    {"EQUITY", "所有者权益（或股东权益）：", "", "DIRECT", ""},
    {"PAID_IN_CAPITAL", "实收资本（或股本）", "EQUITY", "DIRECT", "4001"},
    {"OTHER_EQUITY_INSTRUMENTS", "其他权益工具", "EQUITY", "DIRECT", ""},
    {"EQUITY_PREFERRED", "其中：优先股", "OTHER_EQUITY_INSTRUMENTS", "DIRECT", ""},
    {"EQUITY_PERPETUAL", "永续债", "OTHER_EQUITY_INSTRUMENTS", "DIRECT", ""},
    {"CAPITAL_RESERVE", "资本公积", "EQUITY", "DIRECT", "4002"},
    {"TREASURY_SHARES", "减：库存股", "EQUITY", "DIRECT", ""},
    {"OTHER_COMPREHENSIVE_INCOME", "其他综合收益", "EQUITY", "DIRECT", ""},
    {"SPECIAL_RESERVE", "专项储备", "EQUITY", "DIRECT", ""},
    {"SURPLUS_RESERVE", "盈余公积", "EQUITY", "DIRECT", "4101"},
    {"RETAINED_EARNINGS", "未分配利润", "EQUITY", "FORMULA", RETAINED_EARNINGS},
    {"EQUITY_TOTAL", "所有者权益（或股东权益）合计", "EQUITY", "FORMULA",
     "[PAID_IN_CAPITAL] + [OTHER_EQUITY_INSTRUMENTS] + [CAPITAL_RESERVE] - [TREASURY_SHARES]"
     " + [OTHER_COMPREHENSIVE_INCOME] + [SPECIAL_RESERVE] + [SURPLUS_RESERVE] + [RETAINED_EARNINGS]"},
    {"LIABILITIES_EQUITY_TOTAL", "负债和所有者权益（或股东权益）总计", "", "FORMULA", "[LIABILITIES_TOTAL] + [EQUITY_TOTAL]"},
};

// The general-enterprise income statement adds RD_EXPENSES and the gain and loss lines after
// INVESTMENT_INCOME. OPERATING_PROFIT adds each of these lines, so losses enter as negatives, as
// the labels say; their formulas are empty. INTEREST_EXPENSES and INTEREST_INCOME are 其中 lines
// under FINANCIAL_EXPENSES and stay out of OPERATING_PROFIT. CONTINUING_NET_PROFIT copies
// NET_PROFIT, so with DISCONTINUED_NET_PROFIT empty the two sub-lines still add up to NET_PROFIT.
constexpr Line kEnterpriseIncomeStatement[] = {
    {"OPERATING_REVENUE", "一、营业收入", "", "FORMULA", "NET(6001) + NET(6051)"},
    {"OPERATING_COSTS", "减：营业成本", "", "FORMULA", "NET(6401) + NET(6402)"},
    {"TAXES_AND_SURCHARGES", "税金及附加", "", "DIRECT", "6403"},
    {"SELLING_EXPENSES", "销售费用", "", "DIRECT", "6601"},
    {"ADMINISTRATIVE_EXPENSES", "管理费用", "", "DIRECT", "6602"},
    {"RD_EXPENSES", "研发费用", "", "DIRECT", ""},
    {"FINANCIAL_EXPENSES", "财务费用", "", "DIRECT", "6603"},
    // Interest is booked net on 利息收支: its debits are the interest paid, its credits the interest earned.
    {"INTEREST_EXPENSES", "其中：利息费用", "FINANCIAL_EXPENSES", "FORMULA", "DEBIT(660301)"},
    {"INTEREST_INCOME", "利息收入", "FINANCIAL_EXPENSES", "FORMULA", "CREDIT(660301)"},
    {"OTHER_INCOME", "加：其他收益", "", "DIRECT", ""},
    {"INVESTMENT_INCOME", "投资收益（损失以“－”号填列）", "", "DIRECT", "6111"},
    {"ASSOCIATE_INVESTMENT_INCOME", "其中：对联营企业和合营企业的投资收益", "INVESTMENT_INCOME", "DIRECT", ""},
    {"DERECOGNITION_INCOME", "以摊余成本计量的金融资产终止确认收益（损失以“－”号填列）", "INVESTMENT_INCOME", "DIRECT", ""},
    {"NET_EXPOSURE_HEDGING_INCOME", "净敞口套期收益（损失以“－”号填列）", "", "DIRECT", ""},
    {"FAIR_VALUE_CHANGE_INCOME", "公允价值变动收益（损失以“－”号填列）", "", "DIRECT", ""},
    {"CREDIT_IMPAIRMENT_LOSS", "信用减值损失（损失以“－”号填列）", "", "DIRECT", ""},
    {"ASSET_IMPAIRMENT_LOSS", "资产减值损失（损失以“－”号填列）", "", "DIRECT", ""},
    {"ASSET_DISPOSAL_INCOME", "资产处置收益（损失以“－”号填列）", "", "DIRECT", ""},
    {"OPERATING_PROFIT", "二、营业利润（亏损以“－”号填列）", "", "FORMULA",
     "[OPERATING_REVENUE] - [OPERATING_COSTS] - [TAXES_AND_SURCHARGES] - [SELLING_EXPENSES] - [ADMINISTRATIVE_EXPENSES]"
     " - [RD_EXPENSES] - [FINANCIAL_EXPENSES] + [OTHER_INCOME] + [INVESTMENT_INCOME] + [NET_EXPOSURE_HEDGING_INCOME]"
     " + [FAIR_VALUE_CHANGE_INCOME] + [CREDIT_IMPAIRMENT_LOSS] + [ASSET_IMPAIRMENT_LOSS] + [ASSET_DISPOSAL_INCOME]"},
    {"NON_OPERATING_INCOME", "加：营业外收入", "", "DIRECT", "6301"},
    {"NON_OPERATING_EXPENSES", "减：营业外支出", "", "DIRECT", "6711"},
    {"TOTAL_PROFIT", "三、利润总额（亏损总额以“－”号填列）", "", "FORMULA",
     "[OPERATING_PROFIT] + [NON_OPERATING_INCOME] - [NON_OPERATING_EXPENSES]"},
    {"INCOME_TAX_EXPENSE", "减：所得税费用", "", "DIRECT", "6801"},
    {"NET_PROFIT", "四、净利润（净亏损以“－”号填列）", "", "FORMULA", "[TOTAL_PROFIT] - [INCOME_TAX_EXPENSE]"},
    {"CONTINUING_NET_PROFIT", "（一）持续经营净利润（净亏损以“－”号填列）", "NET_PROFIT", "FORMULA", "[NET_PROFIT]"},
    {"DISCONTINUED_NET_PROFIT", "（二）终止经营净利润（净亏损以“－”号填列）", "NET_PROFIT", "DIRECT", ""},
    {"OTHER_COMPREHENSIVE_INCOME_NET", "五、其他综合收益的税后净额", "", "DIRECT", ""},
    {"COMPREHENSIVE_INCOME", "六、综合收益总额", "", "FORMULA", "[NET_PROFIT] + [OTHER_COMPREHENSIVE_INCOME_NET]"},
};

// Each activity on the general-enterprise cash-flow form has inflow and outflow subtotals, and its
// net is their difference; interest and profit distributions share FI_DISTRIBUTIONS. Exchange
// differences on 660302 leave OP_OTHER_PAYMENTS and appear in EXCHANGE_EFFECT. With NET(660302) of
// 300, OP_OTHER_PAYMENTS falls by 300, OPERATING_NET rises by 300 and EXCHANGE_EFFECT is -300.
// CASH_INCREASE therefore comes out the same as if the 300 had stayed among other payments.
constexpr Line kEnterpriseCashFlow[] = {
    {"OPERATING_ACTIVITIES", "一、经营活动产生的现金流量：", "", "DIRECT", ""},
    {"OP_SALES", "销售商品、提供劳务收到的现金", "OPERATING_ACTIVITIES", "FORMULA", SALES_RECEIPTS},
    {"OP_TAX_REFUNDS", "收到的税费返还", "OPERATING_ACTIVITIES", "DIRECT", ""},
    {"OP_OTHER_RECEIPTS", "收到其他与经营活动有关的现金", "OPERATING_ACTIVITIES", "FORMULA", OTHER_OPERATING_RECEIPTS},
    {"OP_INFLOWS", "经营活动现金流入小计", "OPERATING_ACTIVITIES", "FORMULA", "[OP_SALES] + [OP_TAX_REFUNDS] + [OP_OTHER_RECEIPTS]"},
    {"OP_PURCHASES", "购买商品、接受劳务支付的现金", "OPERATING_ACTIVITIES", "FORMULA", PURCHASE_PAYMENTS},
    {"OP_EMPLOYEES", "支付给职工以及为职工支付的现金", "OPERATING_ACTIVITIES", "FORMULA", EMPLOYEE_PAYMENTS},
    {"OP_TAXES", "支付的各项税费", "OPERATING_ACTIVITIES", "FORMULA", TAX_PAYMENTS},
    // Exchange differences have their own line on this form.
    {"OP_OTHER_PAYMENTS", "支付其他与经营活动有关的现金", "OPERATING_ACTIVITIES", "FORMULA",
     OTHER_OPERATING_PAYMENTS " - NET(660302)"},
    {"OP_OUTFLOWS", "经营活动现金流出小计", "OPERATING_ACTIVITIES", "FORMULA",
     "[OP_PURCHASES] + [OP_EMPLOYEES] + [OP_TAXES] + [OP_OTHER_PAYMENTS]"},
    {"OPERATING_NET", "经营活动产生的现金流量净额", "OPERATING_ACTIVITIES", "FORMULA", "[OP_INFLOWS] - [OP_OUTFLOWS]"},
    {"INVESTING_ACTIVITIES", "二、投资活动产生的现金流量：", "", "DIRECT", ""},
    {"IN_RECOVERED", "收回投资收到的现金", "INVESTING_ACTIVITIES", "FORMULA", "CREDIT(1101)"},
    {"IN_RETURNS", "取得投资收益收到的现金", "INVESTING_ACTIVITIES", "FORMULA", INVESTMENT_RETURNS},
    {"IN_DISPOSALS", "处置固定资产、无形资产和其他长期资产收回的现金净额", "INVESTING_ACTIVITIES", "DIRECT", ""},
    {"IN_SUBSIDIARIES_SOLD", "处置子公司及其他营业单位收到的现金净额", "INVESTING_ACTIVITIES", "DIRECT", ""},
    {"IN_OTHER_RECEIPTS", "收到其他与投资活动有关的现金", "INVESTING_ACTIVITIES", "DIRECT", ""},
    {"IN_INFLOWS", "投资活动现金流入小计", "INVESTING_ACTIVITIES", "FORMULA",
     "[IN_RECOVERED] + [IN_RETURNS] + [IN_DISPOSALS] + [IN_SUBSIDIARIES_SOLD] + [IN_OTHER_RECEIPTS]"},
    {"IN_LONG_TERM_ASSETS", "购建固定资产、无形资产和其他长期资产支付的现金", "INVESTING_ACTIVITIES", "FORMULA",
     LONG_TERM_ASSET_PAYMENTS},
    {"IN_INVESTMENTS", "投资支付的现金", "INVESTING_ACTIVITIES", "FORMULA", "DEBIT(1101)"},
    {"IN_SUBSIDIARIES_BOUGHT", "取得子公司及其他营业单位支付的现金净额", "INVESTING_ACTIVITIES", "DIRECT", ""},
    {"IN_OTHER_PAYMENTS", "支付其他与投资活动有关的现金", "INVESTING_ACTIVITIES", "DIRECT", ""},
    {"IN_OUTFLOWS", "投资活动现金流出小计", "INVESTING_ACTIVITIES", "FORMULA",
     "[IN_LONG_TERM_ASSETS] + [IN_INVESTMENTS] + [IN_SUBSIDIARIES_BOUGHT] + [IN_OTHER_PAYMENTS]"},
    {"INVESTING_NET", "投资活动产生的现金流量净额", "INVESTING_ACTIVITIES", "FORMULA", "[IN_INFLOWS] - [IN_OUTFLOWS]"},
    {"FINANCING_ACTIVITIES", "三、筹资活动产生的现金流量：", "", "DIRECT", ""},
    {"FI_CAPITAL", "吸收投资收到的现金", "FINANCING_ACTIVITIES", "FORMULA", "NET(4001) + NET(4002)"},
    {"FI_BORROWINGS", "取得借款收到的现金", "FINANCING_ACTIVITIES", "FORMULA", "CREDIT(2001) + CREDIT(2501)"},
    {"FI_OTHER_RECEIPTS", "收到其他与筹资活动有关的现金", "FINANCING_ACTIVITIES", "DIRECT", ""},
    {"FI_INFLOWS", "筹资活动现金流入小计", "FINANCING_ACTIVITIES", "FORMULA", "[FI_CAPITAL] + [FI_BORROWINGS] + [FI_OTHER_RECEIPTS]"},
    {"FI_REPAYMENTS", "偿还债务支付的现金", "FINANCING_ACTIVITIES", "FORMULA", "DEBIT(2001) + DEBIT(2501)"},
    {"FI_DISTRIBUTIONS", "分配股利、利润或偿付利息支付的现金", "FINANCING_ACTIVITIES", "FORMULA",
     "NET(660301) - NET(2231) " PROFIT_DISTRIBUTIONS},
    {"FI_OTHER_PAYMENTS", "支付其他与筹资活动有关的现金", "FINANCING_ACTIVITIES", "DIRECT", ""},
    {"FI_OUTFLOWS", "筹资活动现金流出小计", "FINANCING_ACTIVITIES", "FORMULA",
     "[FI_REPAYMENTS] + [FI_DISTRIBUTIONS] + [FI_OTHER_PAYMENTS]"},
    {"FINANCING_NET", "筹资活动产生的现金流量净额", "FINANCING_ACTIVITIES", "FORMULA", "[FI_INFLOWS] - [FI_OUTFLOWS]"},
    {"EXCHANGE_EFFECT", "四、汇率变动对现金及现金等价物的影响", "", "FORMULA", "- NET(660302)"},
    {"CASH_INCREASE", "五、现金及现金等价物净增加额", "", "FORMULA",
     "[OPERATING_NET] + [INVESTING_NET] + [FINANCING_NET] + [EXCHANGE_EFFECT]"},
    {"CASH_BEGIN", "加：期初现金及现金等价物余额", "", "FORMULA", CASH_BEGIN},
    {"CASH_END", "六、期末现金及现金等价物余额", "", "FORMULA", "[CASH_BEGIN] + [CASH_INCREASE]"},
};

#undef UNCLOSED_PROFIT
#undef MONETARY_FUNDS
#undef INVENTORIES
#undef RETAINED_EARNINGS
#undef SALES_RECEIPTS
#undef OTHER_OPERATING_RECEIPTS
#undef PURCHASE_PAYMENTS
#undef EMPLOYEE_PAYMENTS
#undef TAX_PAYMENTS
#undef OTHER_OPERATING_PAYMENTS
#undef INVESTMENT_RETURNS
#undef LONG_TERM_ASSET_PAYMENTS
#undef PROFIT_DISTRIBUTIONS
#undef CASH_BEGIN

// The balance sheet beside the balances the year opened with (年初余额), the other two beside the
// year to date (本年累计金额), as the printed forms have them.
ReportTemplate seeded_template(std::string_view code, std::string_view name, std::string_view type, std::string_view form,
                      std::string_view standard) {
  // Starts from a default ReportTemplate and sets only code, name, type, description, standard and
  // compare_type; every other field keeps its default.
  ReportTemplate t;
  t.code = code;
  t.name = name;
  t.type = type;
  // The printed form's code, such as 会小企01表 or 会企03表, is stored in description.
  t.description = form;
  // Holds kSmallBusinessStandard or kEnterpriseStandard, as the two report lists below pass them.
  t.standard = standard;
  // Only the exact, case-sensitive string "BALANCE_SHEET" gets YEAR_OPENING. "INCOME_STATEMENT",
  // "CASH_FLOW" and any other or differently spelled type get YEAR_TO_DATE.
  t.compare_type = type == "BALANCE_SHEET" ? "YEAR_OPENING" : "YEAR_TO_DATE";
  return t;
}

}  // namespace

// Pairs each of the three small-business templates with items_of applied to its line table, in the
// order balance sheet, income statement, cash flow. The list lives in a function-local static that
// is built on the first call and shared by every later one. C++ runs that initialisation once,
// even when first calls come from several threads at the same time.
const std::vector<StandardReport>& small_business_reports() {
  static const std::vector<StandardReport> reports = {
      {seeded_template("SMALL_BUSINESS_BALANCE_SHEET", "资产负债表（小企业会计准则）", "BALANCE_SHEET", "会小企01表", kSmallBusinessStandard),
       items_of(kSmallBalanceSheet)},
      {seeded_template("SMALL_BUSINESS_INCOME_STATEMENT", "利润表（小企业会计准则）", "INCOME_STATEMENT", "会小企02表", kSmallBusinessStandard),
       items_of(kSmallIncomeStatement)},
      {seeded_template("SMALL_BUSINESS_CASH_FLOW", "现金流量表（小企业会计准则）", "CASH_FLOW", "会小企03表", kSmallBusinessStandard),
       items_of(kSmallCashFlow)},
  };
  // Returns a reference to the static itself, valid for the rest of the program. The vector is
  // const, so a caller that needs to change a template or its items must work on its own copy.
  return reports;
}

// Works like small_business_reports for the general-enterprise formats: three templates in the
// same order, each with its line table. seeded_template sets the balance sheet to compare with the
// year's opening balances and the other two with the year to date.
const std::vector<StandardReport>& enterprise_reports() {
  static const std::vector<StandardReport> reports = {
      {seeded_template("ENTERPRISE_BALANCE_SHEET", "资产负债表（企业会计准则）", "BALANCE_SHEET", "会企01表", kEnterpriseStandard),
       items_of(kEnterpriseBalanceSheet)},
      {seeded_template("ENTERPRISE_INCOME_STATEMENT", "利润表（企业会计准则）", "INCOME_STATEMENT", "会企02表", kEnterpriseStandard),
       items_of(kEnterpriseIncomeStatement)},
      {seeded_template("ENTERPRISE_CASH_FLOW", "现金流量表（企业会计准则）", "CASH_FLOW", "会企03表", kEnterpriseStandard),
       items_of(kEnterpriseCashFlow)},
  };
  // As with small_business_reports, the reference points at the one static list and stays valid
  // for the program's lifetime.
  return reports;
}

}  // namespace tovrel::accounting

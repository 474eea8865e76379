import {
  Award, Banknote, BookOpen, BookText, Boxes, Building2, Calculator, CalendarDays, CalendarRange, ChartColumn, ChartLine,
  ChartPie, CircleDollarSign, ClipboardCheck, Coins, CreditCard, Database, FileChartColumnIncreasing, FilePlusCorner,
  FileSearch, FileSpreadsheet, Files, FileText, FolderOpen, FolderTree, Gauge, GitBranch, HandCoins, Hash, History, Hourglass,
  Landmark, Layers, LayoutDashboard, LayoutGrid, ListChecks, ListTree, PackageSearch, Percent, Play, Plug, Receipt, ReceiptText,
  RefreshCcw, Scale, ScanSearch, Settings, ShieldCheck, Ship, ShoppingCart, Sigma, SlidersHorizontal, Sparkles, Table2, Tag,
  Tags, TrendingUp, Wallet, Workflow, type LucideIcon,
} from 'lucide-react';

export interface NavItem {
  kind?: 'item';
  /** Route path, optionally with one "?name=value" condition. */
  path: string;
  /** Key in the `nav` namespace. */
  labelKey: string;
  /** Shown in every language when the namespace lacks the key. */
  defaultLabel: string;
  icon: LucideIcon;
  requiredScopes?: string[];
  count?: number;
}

export interface NavDivider {
  kind: 'divider';
  label?: string;
}

export type NavEntry = NavItem | NavDivider;

export interface NavGroup {
  id: string;
  labelKey: string;
  defaultLabel: string;
  icon: LucideIcon;
  children: NavEntry[];
  requiredScopes?: string[];
  railPlacement?: 'bottom';
  hidePanel?: boolean;
  badge?: number;
}

export const isNavItem = (entry: NavEntry): entry is NavItem => entry.kind !== 'divider';

const item = (path: string, key: string, defaultLabel: string, icon: LucideIcon): NavItem => ({
  path,
  labelKey: `items.${key}`,
  defaultLabel,
  icon,
});

const group = (id: string, defaultLabel: string, icon: LucideIcon, children: NavEntry[]): NavGroup => ({
  id,
  labelKey: `groups.${id}`,
  defaultLabel,
  icon,
  children,
});

/**
 * The one table behind the rail, the group menus, tab titles and breadcrumbs. Order matters: groups
 * appear on the rail in this order, and the first matching item wins for titles and the active group.
 */
export const navigationConfig: NavGroup[] = [
  group('dashboard', '仪表盘', LayoutDashboard, [
    item('/', 'dashboard', '总览', LayoutDashboard),
    item('/dashboard', 'financeDashboard', '经营看板', Gauge),
  ]),
  group('funds', '资金', Wallet, [
    item('/funds/journal', 'fundsJournal', '资金流水', BookText),
    item('/funds/payment', 'fundsPayment', '付款单', Banknote),
    item('/funds/account', 'fundsAccount', '资金账户', Landmark),
    item('/funds/payment-request', 'fundsPaymentRequest', '付款申请', ClipboardCheck),
    item('/funds/payment-pool', 'fundsPaymentPool', '请款池', LayoutGrid),
    item('/funds/receipt', 'fundsReceipt', '收款单', HandCoins),
    item('/funds/receivable-report', 'fundsReceivable', '应收报表', FileChartColumnIncreasing),
    item('/funds/books', 'fundsBooks', '资金对账', Scale),
    item('/funds/payment-platform', 'fundsPaymentPlatform', '收款平台', Building2),
  ]),
  group('profit', '利润成本', TrendingUp, [
    item('/profit/report', 'profitReport', '利润报告', ChartColumn),
    item('/profit/performance', 'profitPerformance', '业绩一览', ChartLine),
    item('/profit/monthly', 'profitMonthly', '利润月报', CalendarRange),
    item('/profit/expense', 'profitExpense', '费用管理', Calculator),
    item('/profit/inventory-value', 'profitInventoryValue', '成本货值', Boxes),
    item('/profit/custom-fee-items', 'profitCustomFeeItems', '自定义费用项', Coins),
    item('/profit/analysis', 'profitAnalysis', '利润分析', ChartPie),
    item('/profit/fee-source-report', 'feeSourceReport', '亚马逊费用源报告', CircleDollarSign),
    item('/profit/brand-analysis', 'brandAnalysis', '品牌分析', Award),
  ]),
  group('vouchers', '会计凭证', FileText, [
    item('/accounting/vouchers', 'voucherList', '凭证列表', Receipt),
    item('/accounting/vouchers/create', 'voucherCreate', '凭证录入', FilePlusCorner),
    item('/accounting/entries', 'voucherEntries', '凭证分录', ListChecks),
  ]),
  group('ledger', '账簿报表', BookOpen, [
    item('/accounting/ledger/general', 'ledgerGeneral', '总账', BookText),
    item('/accounting/ledger/detail', 'ledgerDetail', '明细账', FileSearch),
    item('/accounting/subject-balance', 'subjectBalance', '科目余额', Scale),
    item('/accounting/report/templates', 'reportTemplates', '财报模板', FileSpreadsheet),
    item('/accounting/report/items', 'reportItems', '报表项目', ListTree),
    item('/accounting/report/generate', 'reportGenerate', '报表生成', Play),
  ]),
  group('settings', '基础设置', Settings, [
    item('/migration', 'migration', '数据迁移', FileSpreadsheet),
    item('/migration/amazon', 'amazonConnections', '亚马逊店铺连接', Plug),
    item('/accounting/subjects', 'subjects', '会计科目', FolderTree),
    item('/accounting/periods', 'periods', '会计期间', CalendarDays),
    item('/accounting/auxiliary/types', 'auxiliaryTypes', '辅助核算类别', Tags),
    item('/accounting/auxiliary/items', 'auxiliaryItems', '辅助核算项目', Tag),
  ]),
  group('code', '编码引擎', Hash, [
    item('/code/rule', 'codeRule', '编码规则', Workflow),
    item('/code/rule-param', 'codeRuleParam', '规则参数', SlidersHorizontal),
    item('/code/rule-category', 'codeRuleCategory', '规则分类', FolderOpen),
    item('/code/rule-version', 'codeRuleVersion', '规则版本', GitBranch),
    item('/code/rule-relation', 'codeRuleRelation', '规则关系', Layers),
    item('/code/rule-audit', 'codeRuleAudit', '规则审计', ShieldCheck),
    item('/code/category', 'codeCategory', '编码分类', FolderTree),
    item('/code/cache', 'codeCache', '编码缓存', Database),
    item('/code/log', 'codeLog', '生成日志', History),
    item('/code/generate', 'codeGenerate', '编码生成', Sparkles),
  ]),
  group('recon', '对账', Scale, [
    item('/recon/alibaba', 'reconAlibaba', '1688 对账', CreditCard),
    item('/recon/exchange-rate', 'reconExchangeRate', '汇率管理', RefreshCcw),
  ]),
  group('settlement', '结算', ReceiptText, [
    item('/settlement/center', 'settlementCenter', '结算中心', Table2),
    item('/settlement/ship-settlement', 'settlementShip', '发货结算报表', Ship),
    item('/settlement/deferred-transactions', 'settlementDeferred', '延迟交易', Hourglass),
    item('/settlement/summary-report', 'settlementSummary', 'Summary 报表', ChartColumn),
    item('/settlement/ad-invoice', 'settlementAdInvoice', '广告发票', Receipt),
    item('/settlement/tax-report', 'settlementTax', '涉税报表', Percent),
    item('/settlement/channel-orders', 'settlementChannelOrders', '多渠道订单管理', ShoppingCart),
  ]),
  group('cost', '成本管理', PackageSearch, [
    item('/cost/batch-cost', 'costBatchCost', '批次成本', Boxes),
    item('/cost/opening-adjustment', 'costOpeningAdjustment', '期初成本调整', Calculator),
    item('/cost/diagnosis', 'costDiagnosis', '成本诊断', ScanSearch),
  ]),
  group('report', '报告中心', Files, [
    item('/report/custom-metrics', 'customMetrics', '自定义指标', Sigma),
    item('/report/custom-reports', 'customReports', '自定义报表', Files),
  ]),
];

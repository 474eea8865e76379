import { createElement, use, type ComponentType } from 'react';

const preloaders: (() => Promise<unknown>)[] = [];

/**
 * A page whose code is loaded apart from the start-up bundle:
 * `lazyPage(() => import('@/pages/funds/FundJournalPage'), 'FundJournalPage')`. Once its code is here
 * (first shown, or fetched ahead by `preloadPages`) it draws at once: a page that has to wait for its
 * code keeps its tab on the fallback for React's reveal delay, far longer than the code takes to come.
 */
export function lazyPage<M extends Record<string, unknown>>(load: () => Promise<M>, name: keyof M & string): ComponentType {
  let page: ComponentType | undefined;
  let loading: Promise<ComponentType> | undefined;
  const fetchPage = () =>
    (loading ??= load().then((module) => {
      page = module[name] as ComponentType;
      return page;
    }));
  preloaders.push(() => fetchPage().catch(() => undefined));
  /** Waits for the download (a failed one reaches the tab's error boundary, as `lazy` would). */
  function PageLoader({ pageProps }: { pageProps: Record<string, unknown> }) {
    return createElement(use(fetchPage()), pageProps);
  }
  function LazyPage(props: Record<string, unknown>) {
    return page ? createElement(page, props) : createElement(PageLoader, { pageProps: props });
  }
  LazyPage.displayName = `LazyPage(${name})`;
  return LazyPage;
}

/** Fetches the code of every page not yet loaded, so the first opening of any page shows it at once. */
export function preloadPages(): Promise<void> {
  return Promise.all(preloaders.map((preload) => preload())).then(() => undefined);
}

export interface RouteEntry {
  path: string;
  page: ComponentType;
}

/**
 * Every path a tab can show, each `{ path, page: lazyPage(...) }`; a path missing here redirects to "/"
 * inside its tab.
 */
export const routeTable: RouteEntry[] = [
  { path: '/', page: lazyPage(() => import('@/pages/dashboard/home/HomeOverviewPage'), 'HomeOverviewPage') },
  { path: '/dashboard', page: lazyPage(() => import('@/pages/dashboard/overview/BusinessDashboardPage'), 'BusinessDashboardPage') },
  { path: '/migration', page: lazyPage(() => import('@/pages/migration/MigrationPage'), 'MigrationPage') },
  { path: '/migration/amazon', page: lazyPage(() => import('@/pages/amazon/AmazonConnectionsPage'), 'AmazonConnectionsPage') },
  { path: '/personal-settings', page: lazyPage(() => import('@/core/settings/PersonalSettingsPage'), 'PersonalSettingsPage') },
  { path: '/funds/journal', page: lazyPage(() => import('@/pages/funds/journal/FundJournalPage'), 'FundJournalPage') },
  { path: '/funds/account', page: lazyPage(() => import('@/pages/funds/account/FundAccountPage'), 'FundAccountPage') },
  { path: '/funds/payment-platform', page: lazyPage(() => import('@/pages/funds/platform/PaymentPlatformPage'), 'PaymentPlatformPage') },
  { path: '/funds/payment-request', page: lazyPage(() => import('@/pages/funds/payments/PaymentRequestPage'), 'PaymentRequestPage') },
  { path: '/funds/payment', page: lazyPage(() => import('@/pages/funds/payments/PaymentOrderPage'), 'PaymentOrderPage') },
  { path: '/funds/payment-pool', page: lazyPage(() => import('@/pages/funds/payments/PaymentPoolPage'), 'PaymentPoolPage') },
  { path: '/funds/receipt', page: lazyPage(() => import('@/pages/funds/receipt/ReceiptPage'), 'ReceiptPage') },
  { path: '/funds/books', page: lazyPage(() => import('@/pages/funds/books/FundBooksPage'), 'FundBooksPage') },
  { path: '/funds/receivable-report', page: lazyPage(() => import('@/pages/funds/receivable/ReceivablePage'), 'ReceivablePage') },
  { path: '/business', page: lazyPage(() => import('@/pages/profit/business/BusinessDetailPage'), 'BusinessDetailPage') },
  { path: '/profit/monthly', page: lazyPage(() => import('@/pages/profit/monthly/MonthlyProfitPage'), 'MonthlyProfitPage') },
  { path: '/profit/report', page: lazyPage(() => import('@/pages/profit/report/ProfitReportPage'), 'ProfitReportPage') },
  { path: '/profit/expense', page: lazyPage(() => import('@/pages/profit/expense/ExpensePage'), 'ExpensePage') },
  { path: '/profit/custom-fee-items', page: lazyPage(() => import('@/pages/profit/customFeeItems/CustomFeeItemsPage'), 'CustomFeeItemsPage') },
  { path: '/profit/fee-source-report', page: lazyPage(() => import('@/pages/profit/feeSource/FeeSourceReportPage'), 'FeeSourceReportPage') },
  { path: '/profit/brand-analysis', page: lazyPage(() => import('@/pages/profit/brand/BrandAnalysisPage'), 'BrandAnalysisPage') },
  { path: '/profit/analysis', page: lazyPage(() => import('@/pages/profit/analysis/ProfitAnalysisPage'), 'ProfitAnalysisPage') },
  { path: '/profit/performance', page: lazyPage(() => import('@/pages/profit/performance/PerformancePage'), 'PerformancePage') },
  { path: '/profit/inventory-value', page: lazyPage(() => import('@/pages/cost/inventoryValue/InventoryValuePage'), 'InventoryValuePage') },
  { path: '/cost/batch-cost', page: lazyPage(() => import('@/pages/cost/batchCost/BatchCostPage'), 'BatchCostPage') },
  { path: '/cost/opening-adjustment', page: lazyPage(() => import('@/pages/cost/openingAdjustment/OpeningAdjustmentPage'), 'OpeningAdjustmentPage') },
  { path: '/cost/diagnosis', page: lazyPage(() => import('@/pages/cost/diagnosis/CostDiagnosisPage'), 'CostDiagnosisPage') },
  { path: '/accounting/periods', page: lazyPage(() => import('@/pages/accounting/periods/PeriodsPage'), 'PeriodsPage') },
  { path: '/accounting/subjects', page: lazyPage(() => import('@/pages/accounting/subjects/SubjectsPage'), 'SubjectsPage') },
  { path: '/accounting/auxiliary/types', page: lazyPage(() => import('@/pages/accounting/auxiliary/AuxiliaryTypesPage'), 'AuxiliaryTypesPage') },
  { path: '/accounting/auxiliary/items', page: lazyPage(() => import('@/pages/accounting/auxiliary/AuxiliaryItemsPage'), 'AuxiliaryItemsPage') },
  { path: '/accounting/vouchers', page: lazyPage(() => import('@/pages/accounting/vouchers/VoucherListPage'), 'VoucherListPage') },
  { path: '/accounting/vouchers/create', page: lazyPage(() => import('@/pages/accounting/vouchers/VoucherEditorPage'), 'VoucherEditorPage') },
  { path: '/accounting/ledger/general', page: lazyPage(() => import('@/pages/accounting/ledgers/GeneralLedgerPage'), 'GeneralLedgerPage') },
  { path: '/accounting/ledger/detail', page: lazyPage(() => import('@/pages/accounting/ledgers/DetailLedgerPage'), 'DetailLedgerPage') },
  { path: '/accounting/subject-balance', page: lazyPage(() => import('@/pages/accounting/ledgers/SubjectBalancePage'), 'SubjectBalancePage') },
  { path: '/accounting/entries', page: lazyPage(() => import('@/pages/accounting/entries/EntriesPage'), 'EntriesPage') },
  { path: '/accounting/report/templates', page: lazyPage(() => import('@/pages/accounting/reports/ReportTemplatesPage'), 'ReportTemplatesPage') },
  { path: '/accounting/report/items', page: lazyPage(() => import('@/pages/accounting/reports/ReportItemsPage'), 'ReportItemsPage') },
  { path: '/accounting/report/generate', page: lazyPage(() => import('@/pages/accounting/reports/ReportGeneratePage'), 'ReportGeneratePage') },
  { path: '/code/rule', page: lazyPage(() => import('@/pages/code/codePages'), 'CodeRulePage') },
  { path: '/code/rule-param', page: lazyPage(() => import('@/pages/code/codePages'), 'CodeRuleParamPage') },
  { path: '/code/rule-category', page: lazyPage(() => import('@/pages/code/codePages'), 'CodeRuleCategoryPage') },
  { path: '/code/rule-version', page: lazyPage(() => import('@/pages/code/codePages'), 'CodeRuleVersionPage') },
  { path: '/code/rule-relation', page: lazyPage(() => import('@/pages/code/codePages'), 'CodeRuleRelationPage') },
  { path: '/code/rule-audit', page: lazyPage(() => import('@/pages/code/codePages'), 'CodeRuleAuditPage') },
  { path: '/code/category', page: lazyPage(() => import('@/pages/code/codePages'), 'CodeCategoryPage') },
  { path: '/code/cache', page: lazyPage(() => import('@/pages/code/codePages'), 'CodeCachePage') },
  { path: '/code/log', page: lazyPage(() => import('@/pages/code/codePages'), 'CodeLogPage') },
  { path: '/code/generate', page: lazyPage(() => import('@/pages/code/GeneratePage'), 'GeneratePage') },
  { path: '/recon/alibaba', page: lazyPage(() => import('@/pages/recon/alibaba/AlibabaReconPage'), 'AlibabaReconPage') },
  { path: '/recon/exchange-rate', page: lazyPage(() => import('@/pages/recon/exchangeRate/ExchangeRatePage'), 'ExchangeRatePage') },
  { path: '/settlement/center', page: lazyPage(() => import('@/pages/settlement/center/SettlementCenterPage'), 'SettlementCenterPage') },
  { path: '/settlement/ship-settlement', page: lazyPage(() => import('@/pages/settlement/reports/ShipSettlementPage'), 'ShipSettlementPage') },
  {
    path: '/settlement/deferred-transactions',
    page: lazyPage(() => import('@/pages/settlement/reports/DeferredTransactionsPage'), 'DeferredTransactionsPage'),
  },
  { path: '/settlement/summary-report', page: lazyPage(() => import('@/pages/settlement/reports/SummaryReportPage'), 'SummaryReportPage') },
  { path: '/settlement/tax-report', page: lazyPage(() => import('@/pages/settlement/reports/TaxReportPage'), 'TaxReportPage') },
  { path: '/settlement/ad-invoice', page: lazyPage(() => import('@/pages/settlement/adInvoice/AdInvoicePage'), 'AdInvoicePage') },
  {
    path: '/settlement/channel-orders',
    page: lazyPage(() => import('@/pages/settlement/channelOrders/ChannelOrdersPage'), 'ChannelOrdersPage'),
  },
  { path: '/report/custom-metrics', page: lazyPage(() => import('@/pages/reportCenter/customMetrics/CustomMetricsPage'), 'CustomMetricsPage') },
  { path: '/report/custom-reports', page: lazyPage(() => import('@/pages/reportCenter/customReports/CustomReportsPage'), 'CustomReportsPage') },
];

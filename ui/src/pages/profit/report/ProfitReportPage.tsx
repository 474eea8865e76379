import { X } from 'lucide-react';
import { useId, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { UnconvertedNote } from '@/components/feedback/UnconvertedNote';
import { DataTable } from '@/components/dataTable/DataTable';
import { PageHeader } from '@/components/PageHeader';
import { Spinner } from '@/components/Spinner';
import { Button } from '@/components/ui/Button';
import { cn } from '@/components/ui/cn';
import { MonthField } from '@/components/dateField/MonthField';
import { FormulaDialog } from './FormulaDialog';
import { PROFIT_PAGE_SIZE, REPORT_CURRENCIES, REPORT_VIEWS, SEARCH_TYPES, type ReportCurrency, type SearchType } from './profitReportApi';
import { reportColumns } from './reportColumns';
import { useProfitReport } from './useProfitReport';

const control = 'h-8 rounded-lg border border-divider bg-content1 px-2 text-sm text-foreground';

/** Sales, every Amazon fee, the store's allocated costs and the gross profit per product or store over months. */
export function ProfitReportPage() {
  const { t } = useTranslation('profit');
  const ids = { from: useId(), to: useId() };
  const report = useProfitReport();
  const { filters } = report;
  const [formulaOpen, setFormulaOpen] = useState(false);
  const { totals } = report;
  const columns = useMemo(() => reportColumns(t, filters.charttype, totals), [t, filters.charttype, totals]);

  const toolbar = (
    <div className="flex flex-wrap items-center gap-2">
      <select
        aria-label={t('report.currencyAria')}
        className={control}
        value={filters.currency}
        onChange={(e) => report.edit({ currency: e.target.value as ReportCurrency })}
      >
        {REPORT_CURRENCIES.map((c) => (
          <option key={c} value={c}>
            {t(`report.currencies.${c}`)}
          </option>
        ))}
      </select>
      <label htmlFor={ids.from} className="sr-only">
        {t('common.fromMonth')}
      </label>
      <MonthField id={ids.from} value={filters.fromDate} onChange={(value) => report.edit({ fromDate: value })} />
      <span className="text-default-500">~</span>
      <label htmlFor={ids.to} className="sr-only">
        {t('common.endMonth')}
      </label>
      <MonthField id={ids.to} value={filters.endDate} onChange={(value) => report.edit({ endDate: value })} />
      <select
        aria-label={t('report.searchTypeAria')}
        className={control}
        value={filters.fatype}
        onChange={(e) => report.edit({ fatype: e.target.value as SearchType })}
      >
        {SEARCH_TYPES.map((s) => (
          <option key={s} value={s}>
            {t(`report.searchTypes.${s}`)}
          </option>
        ))}
      </select>
      <div className="relative">
        <input
          type="text"
          aria-label={t('report.searchPlaceholder')}
          placeholder={t('report.searchPlaceholder')}
          className={cn(control, 'w-48 pr-7')}
          value={filters.search}
          onChange={(e) => report.edit({ search: e.target.value })}
          onKeyDown={(e) => e.key === 'Enter' && report.query()}
        />
        {filters.search && (
          <button
            type="button"
            aria-label={t('report.clearSearch')}
            className="absolute top-1/2 right-1.5 -translate-y-1/2 rounded p-0.5 text-default-500 hover:bg-default-100"
            onClick={report.clearSearch}
          >
            <X className="size-3.5" aria-hidden />
          </button>
        )}
      </div>
      <Button size="sm" onClick={report.query}>
        {t('common.query')}
      </Button>
      <Button size="sm" variant="outline" disabled={report.exporting} aria-busy={report.exporting} onClick={report.exportReport}>
        {report.exporting && <Spinner className="size-3.5" />}
        {t('common.export')}
      </Button>
      <Button size="sm" variant="outline" onClick={() => setFormulaOpen(true)}>
        {t('report.formulaButton')}
      </Button>
    </div>
  );

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('report.title')} description={t('report.description')} />
      <section className="flex min-w-0 flex-col gap-4 rounded-2xl border border-divider bg-content1 p-4">
        <div role="tablist" aria-label={t('report.tabsAria')} className="flex gap-4 border-b border-divider text-sm">
          {REPORT_VIEWS.map((view) => (
            <button
              key={view}
              type="button"
              role="tab"
              aria-selected={filters.charttype === view}
              onClick={() => filters.charttype !== view && report.setView(view)}
              className={cn(
                '-mb-px border-b-2 px-1 pb-2',
                filters.charttype === view ? 'border-primary font-medium text-primary' : 'border-transparent text-default-500 hover:text-foreground',
              )}
            >
              {t(`report.viewTabs.${view}`)}
            </button>
          ))}
        </div>
        {report.error && (
          <p role="alert" className="rounded-lg border border-danger/30 bg-danger/10 px-4 py-2 text-sm text-danger">
            {report.error}
          </p>
        )}
        <UnconvertedNote unconverted={report.notes.unconverted} />
        {(report.notes.withoutProfitRows > 0 || report.notes.withoutCostRows > 0) && (
          <ul className="flex flex-col gap-1 rounded-lg border border-warning/40 bg-warning/10 px-3 py-2 text-sm text-warning-700" data-testid="report-notes">
            {report.notes.withoutProfitRows > 0 && <li>{t('report.notes.withoutProfit', { count: report.notes.withoutProfitRows })}</li>}
            {report.notes.withoutCostRows > 0 && <li>{t('report.notes.withoutCost', { count: report.notes.withoutCostRows })}</li>}
          </ul>
        )}
        <DataTable
          columns={columns}
          rows={report.rows}
          loading={report.loading}
          emptyText={t('common.emptyData')}
          ariaLabel={t('report.ariaLabel')}
          toolbar={toolbar}
          page={report.page}
          pageSize={PROFIT_PAGE_SIZE}
          total={report.total}
          onPageChange={report.setPage}
          maxHeight="60vh"
          footerLabel={t('report.summaryLabel')}
        />
      </section>
      <FormulaDialog open={formulaOpen} onOpenChange={setFormulaOpen} />
    </div>
  );
}

import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { UnconvertedNote } from '@/components/feedback/UnconvertedNote';
import { PageHeader } from '@/components/PageHeader';
import { keyed, ReportTable, SearchBar } from './ReportParts';
import { monthKey } from './reportCells';
import { monthColumns, settlementColumns } from './reportColumns';
import { type MonthRecord, reportsApi } from './reportsApi';
import { useReport } from './useReport';

const NO_MONTHS: MonthRecord[] = [];

/** The settlements one by one, and above them every month's totals by marketplace in dollars. */
export function SummaryReportPage() {
  const { t } = useTranslation('settlement');
  const report = useReport('settlements', { search: '' }, NO_MONTHS, (f, page, signal) => reportsApi.settlements(f.search, page, signal));
  const months = useMemo(() => report.summary.map((m, i) => ({ ...m, id: monthKey(m, i) })), [report.summary]);
  const monthly = useMemo(() => monthColumns(t), [t]);
  const columns = useMemo(() => settlementColumns(t), [t]);
  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('summaryReport.title')} description={t('summaryReport.description')} />
      <UnconvertedNote unconverted={report.unconverted} />
      <section className="flex flex-col gap-4 rounded-2xl border border-divider bg-content1 p-4">
        <h2 className="text-base font-semibold">{t('summaryReport.monthlyTitle')}</h2>
        <DataTable columns={monthly} rows={months} emptyText={t('summaryReport.empty')} ariaLabel={t('summaryReport.monthlyTitle')} />
      </section>
      <section className="flex flex-col gap-4 rounded-2xl border border-divider bg-content1 p-4">
        <SearchBar
          value={report.filter.search}
          placeholder={t('summaryReport.searchPlaceholder')}
          queryLabel={t('query')}
          onChange={(v) => report.setFilter('search', v)}
          onQuery={report.query}
        />
        <ReportTable
          columns={columns}
          rows={keyed(report.rows, report.page)}
          loading={report.loading}
          emptyText={t('summaryReport.empty')}
          ariaLabel={t('summaryReport.title')}
          page={report.page}
          total={report.total}
          onPageChange={report.setPage}
        />
      </section>
    </div>
  );
}

import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { UnconvertedNote } from '@/components/feedback/UnconvertedNote';
import { PageHeader } from '@/components/PageHeader';
import { formatAmount } from '@/components/format/formatAmount';
import { keyed, ReportTable, SearchBar, SummaryCards } from './ReportParts';
import { plainCount } from './reportCells';
import { taxColumns, taxTypeColumns } from './reportColumns';
import { LINE_SUMMARY_DEFAULTS, reportsApi } from './reportsApi';
import { useReport } from './useReport';

/** The tax lines of the Amazon settlements, totalled in dollars and by the tax. */
export function TaxReportPage() {
  const { t } = useTranslation(['analysis', 'settlement']);
  const report = useReport('taxes', { search: '' }, LINE_SUMMARY_DEFAULTS, (f, page, signal) => reportsApi.taxes(f.search, page, signal));
  const byType = useMemo(
    () => (Array.isArray(report.summary.byType) ? report.summary.byType : []).map((b, i) => ({ ...b, id: `${b.transactionType ?? ''}-${i}` })),
    [report.summary.byType],
  );
  const typeColumns = useMemo(() => taxTypeColumns(t), [t]);
  const columns = useMemo(() => taxColumns(t), [t]);
  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('tax.title')} description={t('tax.description')} />
      <UnconvertedNote unconverted={report.unconverted} />
      <SummaryCards
        cards={[
          { label: t('tax.summary.count'), value: plainCount(report.summary.txCount) },
          { label: t('tax.summary.total'), value: formatAmount(report.summary.totalAmount, 'USD') },
        ]}
      />
      <section className="flex flex-col gap-4 rounded-2xl border border-divider bg-content1 p-4">
        <h2 className="text-base font-semibold">{t('tax.byTypeTitle')}</h2>
        <DataTable columns={typeColumns} rows={byType} emptyText={t('tax.empty')} ariaLabel={t('tax.byTypeTitle')} />
      </section>
      <section className="flex flex-col gap-4 rounded-2xl border border-divider bg-content1 p-4">
        <SearchBar
          value={report.filter.search}
          placeholder={t('tax.searchPlaceholder')}
          queryLabel={t('settlement:query')}
          onChange={(v) => report.setFilter('search', v)}
          onQuery={report.query}
        />
        <ReportTable
          columns={columns}
          rows={keyed(report.rows, report.page)}
          loading={report.loading}
          emptyText={t('tax.empty')}
          ariaLabel={t('tax.title')}
          page={report.page}
          total={report.total}
          onPageChange={report.setPage}
        />
      </section>
    </div>
  );
}

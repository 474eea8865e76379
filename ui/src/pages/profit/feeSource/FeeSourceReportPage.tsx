import { useTranslation } from 'react-i18next';
import { UnconvertedNote } from '@/components/feedback/UnconvertedNote';
import { DataTable } from '@/components/dataTable/DataTable';
import { formatAmount } from '@/components/format/formatAmount';
import { formatCount } from '@/components/format/formatCount';
import { PageHeader } from '@/components/PageHeader';
import { SummaryCards } from '@/components/SummaryCards';
import { feeSourceColumns, topFeeSourceColumns } from './feeSourceColumns';
import { FEE_SOURCE_PAGE_SIZE, useFeeSourceReport } from './useFeeSourceReport';

/** Amazon's fees by kind of settlement line, in dollars, with the largest sources named apart. */
export function FeeSourceReportPage() {
  const { t } = useTranslation('analysis');
  const report = useFeeSourceReport();
  const { summary } = report;
  const top = summary.top.map((source, i) => ({ ...source, id: String(i) }));

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('feeSource.title')} description={t('feeSource.description')} />
      <UnconvertedNote unconverted={summary.unconverted} />
      <SummaryCards
        className="lg:grid-cols-3"
        cards={[
          { label: t('feeSource.summary.fee'), value: formatAmount(summary.totalFee, 'USD') },
          { label: t('feeSource.summary.income'), value: formatAmount(summary.totalIncome, 'USD') },
          { label: t('feeSource.summary.count'), value: formatCount(summary.txCount) },
        ]}
      />
      <section className="rounded-2xl border border-divider bg-content1 p-4" aria-label={t('feeSource.topTitle')}>
        <h2 className="mb-3 text-sm font-semibold">{t('feeSource.topTitle')}</h2>
        <DataTable columns={topFeeSourceColumns(t)} rows={top} emptyText={t('feeSource.empty')} ariaLabel={t('feeSource.topTitle')} />
      </section>
      <section className="rounded-2xl border border-divider bg-content1 p-4">
        <DataTable
          columns={feeSourceColumns(t)}
          rows={report.rows}
          loading={report.loading}
          emptyText={t('feeSource.empty')}
          ariaLabel={t('feeSource.title')}
          page={report.page}
          pageSize={FEE_SOURCE_PAGE_SIZE}
          total={report.total}
          onPageChange={report.setPage}
        />
      </section>
    </div>
  );
}

import { useTranslation } from 'react-i18next';
import { UnconvertedNote } from '@/components/feedback/UnconvertedNote';
import { DataTable } from '@/components/dataTable/DataTable';
import { formatAmount } from '@/components/format/formatAmount';
import { formatCount } from '@/components/format/formatCount';
import { PageHeader } from '@/components/PageHeader';
import { SummaryCards } from '@/components/SummaryCards';
import { brandColumns } from './brandColumns';
import { BRAND_PAGE_SIZE, useBrandAnalysis } from './useBrandAnalysis';

/** SKUs, orders, income, expense and profit per brand, in dollars. */
export function BrandAnalysisPage() {
  const { t } = useTranslation('analysis');
  const report = useBrandAnalysis();
  const { summary } = report;

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('brand.title')} description={t('brand.description')} />
      <UnconvertedNote unconverted={summary.unconverted} />
      <SummaryCards
        cards={[
          { label: t('brand.summary.income'), value: formatAmount(summary.income, 'USD') },
          { label: t('brand.summary.expense'), value: formatAmount(summary.expense, 'USD') },
          { label: t('brand.summary.profit'), value: formatAmount(summary.profit, 'USD') },
          { label: t('brand.summary.brandCount'), value: formatCount(summary.brandCount) },
        ]}
      />
      <section className="rounded-2xl border border-divider bg-content1 p-4">
        <DataTable
          columns={brandColumns(t)}
          rows={report.rows}
          loading={report.loading}
          emptyText={t('brand.empty')}
          ariaLabel={t('brand.title')}
          page={report.page}
          pageSize={BRAND_PAGE_SIZE}
          total={report.total}
          onPageChange={report.setPage}
        />
      </section>
    </div>
  );
}

import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { UnconvertedNote } from '@/components/feedback/UnconvertedNote';
import { PageHeader } from '@/components/PageHeader';
import { formatAmount } from '@/components/format/formatAmount';
import { formatNumber } from '@/components/format/formatNumber';
import { keyed, ReportTable, SearchBar, SummaryCards } from './ReportParts';
import { shipmentColumns } from './reportColumns';
import { reportsApi, SHIPMENT_SUMMARY_DEFAULTS } from './reportsApi';
import { useReport } from './useReport';

/** Shipments of the supply side with their freight and customs, totalled in yuan. */
export function ShipSettlementPage() {
  const { t } = useTranslation('settlement');
  const report = useReport('shipments', { search: '' }, SHIPMENT_SUMMARY_DEFAULTS, (f, page, signal) => reportsApi.shipments(f.search, page, signal));
  const columns = useMemo(() => shipmentColumns(t), [t]);
  const s = report.summary;
  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('shipSettlement.title')} description={t('shipSettlement.description')} />
      <UnconvertedNote unconverted={report.unconverted} />
      <SummaryCards
        cards={[
          { label: t('shipSettlement.summary.shipments'), value: formatNumber(s.shipmentCount) },
          { label: t('shipSettlement.summary.quantity'), value: formatNumber(s.totalQuantity) },
          { label: t('shipSettlement.summary.freight'), value: formatAmount(s.totalFreight, 'CNY') },
          { label: t('shipSettlement.summary.customs'), value: formatAmount(s.totalCustoms, 'CNY') },
          { label: t('shipSettlement.summary.total'), value: formatAmount(s.totalSettlement, 'CNY') },
        ]}
      />
      <section className="flex flex-col gap-4 rounded-2xl border border-divider bg-content1 p-4">
        <SearchBar
          value={report.filter.search}
          placeholder={t('shipSettlement.searchPlaceholder')}
          queryLabel={t('query')}
          onChange={(v) => report.setFilter('search', v)}
          onQuery={report.query}
        />
        <ReportTable
          columns={columns}
          rows={keyed(report.rows, report.page)}
          loading={report.loading}
          emptyText={t('shipSettlement.empty')}
          ariaLabel={t('shipSettlement.title')}
          page={report.page}
          total={report.total}
          onPageChange={report.setPage}
        />
      </section>
    </div>
  );
}

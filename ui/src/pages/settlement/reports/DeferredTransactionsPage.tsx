import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { UnconvertedNote } from '@/components/feedback/UnconvertedNote';
import { PageHeader } from '@/components/PageHeader';
import { formatAmount } from '@/components/format/formatAmount';
import { formatNumber } from '@/components/format/formatNumber';
import { keyed, ReportTable, SearchBar, SummaryCards } from './ReportParts';
import { deferredColumns } from './reportColumns';
import { DEFERRED_TYPES, LINE_SUMMARY_DEFAULTS, reportsApi } from './reportsApi';
import { useReport } from './useReport';

const selectClass = 'h-9 rounded-lg border border-divider bg-content1 px-2 text-sm text-foreground';

/** Refunds and other transactions of the Amazon settlements, totalled in dollars. */
export function DeferredTransactionsPage() {
  const { t } = useTranslation('settlement');
  const report = useReport('deferred', { search: '', transactionType: '' }, LINE_SUMMARY_DEFAULTS, (f, page, signal) =>
    reportsApi.deferred(f.search, f.transactionType, page, signal),
  );
  const columns = useMemo(() => deferredColumns(t), [t]);
  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('deferredTransactions.title')} description={t('deferredTransactions.description')} />
      <UnconvertedNote unconverted={report.unconverted} />
      <SummaryCards
        cards={[
          { label: t('deferredTransactions.summary.count'), value: formatNumber(report.summary.txCount) },
          { label: t('deferredTransactions.summary.total'), value: formatAmount(report.summary.totalAmount, 'USD') },
        ]}
      />
      <section className="flex flex-col gap-4 rounded-2xl border border-divider bg-content1 p-4">
        <SearchBar
          value={report.filter.search}
          placeholder={t('deferredTransactions.searchPlaceholder')}
          queryLabel={t('query')}
          onChange={(v) => report.setFilter('search', v)}
          onQuery={report.query}
        >
          <select
            aria-label={t('deferredTransactions.typeAria')}
            className={selectClass}
            value={report.filter.transactionType}
            onChange={(e) => report.setFilter('transactionType', e.target.value)}
          >
            <option value="">{t('deferredTransactions.typePlaceholder')}</option>
            {DEFERRED_TYPES.map((type) => (
              <option key={type} value={type}>
                {type}
              </option>
            ))}
          </select>
        </SearchBar>
        <ReportTable
          columns={columns}
          rows={keyed(report.rows, report.page)}
          loading={report.loading}
          emptyText={t('deferredTransactions.empty')}
          ariaLabel={t('deferredTransactions.title')}
          page={report.page}
          total={report.total}
          onPageChange={report.setPage}
        />
      </section>
    </div>
  );
}

import type { ColumnDef } from '@tanstack/react-table';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { UnconvertedNote } from '@/components/feedback/UnconvertedNote';
import { formatAmount } from '@/components/format/formatAmount';
import { formatDate } from '@/components/format/formatDate';
import { formatNumber } from '@/components/format/formatNumber';
import { PageHeader } from '@/components/PageHeader';
import { Button } from '@/components/ui/Button';
import { Input } from '@/components/ui/Input';
import type { ReceivableRow } from './receivableApi';
import { RECEIVABLE_PAGE_SIZE, useReceivables } from './useReceivables';

const DASH = '—';

/** Aging buckets in display order, with their label keys. */
export const AGING_BUCKETS = [
  { key: '0-30', label: 'receivable.aging.cur' },
  { key: '31-60', label: 'receivable.aging.m1' },
  { key: '61-90', label: 'receivable.aging.m2' },
  { key: '90+', label: 'receivable.aging.m3' },
] as const;

const text = (value: string | null | undefined) => (value && value.trim() ? value : DASH);
const rowCurrency = (row: ReceivableRow) => row.currency || row.currencyCode || 'USD';

/** Per settlement: what is receivable, what has been paid out and what is still to come, with the aging in dollars. */
export function ReceivablePage() {
  const { t } = useTranslation('analysis');
  const report = useReceivables();
  const { summary } = report;

  const money = (key: 'totalAmount' | 'payoutAmount' | 'outstanding'): ColumnDef<ReceivableRow> => ({
    id: key,
    header: t(`receivable.cols.${key}`),
    meta: { width: 140, align: 'end' },
    cell: ({ row }) => formatAmount(row.original[key], rowCurrency(row.original)),
  });
  const columns: ColumnDef<ReceivableRow>[] = [
    {
      id: 'settlementId',
      header: t('receivable.cols.settlementId'),
      cell: ({ row }) => row.original.amazonSettlementId || row.original.settlementId || DASH,
    },
    { id: 'marketplace', header: t('receivable.cols.marketplace'), cell: ({ row }) => text(row.original.marketplaceName) },
    { id: 'periodEnd', header: t('receivable.cols.periodEnd'), cell: ({ row }) => formatDate(row.original.periodEnd) },
    money('totalAmount'),
    money('payoutAmount'),
    money('outstanding'),
    { id: 'depositDate', header: t('receivable.cols.depositDate'), cell: ({ row }) => formatDate(row.original.depositDate) },
    { id: 'status', header: t('receivable.cols.status'), cell: ({ row }) => text(row.original.status) },
  ];

  const cards = [
    { label: t('receivable.summary.totalAmount'), value: formatAmount(summary.totalAmount, 'USD') },
    { label: t('receivable.summary.payoutAmount'), value: formatAmount(summary.payoutAmount, 'USD') },
    { label: t('receivable.summary.outstanding'), value: formatAmount(summary.outstanding, 'USD') },
    { label: t('receivable.summary.unpaidCount'), value: formatNumber(summary.unpaidCount) },
  ];

  const toolbar = (
    <div className="flex flex-wrap items-center gap-2">
      <Input
        className="w-56"
        aria-label={t('receivable.searchPlaceholder')}
        placeholder={t('receivable.searchPlaceholder')}
        value={report.search}
        onChange={(e) => report.setSearch(e.target.value)}
      />
      <Button size="sm" onClick={report.query}>
        {t('query')}
      </Button>
    </div>
  );

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('receivable.title')} description={t('receivable.description')} />
      <UnconvertedNote unconverted={summary.unconverted} />
      <div className="grid grid-cols-2 gap-4 lg:grid-cols-4">
        {cards.map((card) => (
          <div key={card.label} role="group" aria-label={card.label} className="rounded-2xl border border-divider bg-content1 p-4">
            <p className="text-sm text-default-500">{card.label}</p>
            <p className="mt-2 text-2xl font-semibold tabular-nums text-foreground">{card.value}</p>
          </div>
        ))}
      </div>
      <section className="rounded-2xl border border-divider bg-content1 p-4" aria-label={t('receivable.agingTitle')}>
        <h2 className="mb-3 text-sm font-semibold">{t('receivable.agingTitle')}</h2>
        <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
          {AGING_BUCKETS.map(({ key, label }) => {
            const amount = summary.aging[key];
            return (
              <div key={key} role="group" aria-label={t(label)} className="rounded-xl bg-default-100 p-3">
                <p className="text-xs text-default-500">{t(label)}</p>
                <p className="mt-1 text-lg font-semibold tabular-nums">{amount === undefined || amount === null ? DASH : formatAmount(amount, 'USD')}</p>
              </div>
            );
          })}
        </div>
      </section>
      <section className="flex flex-col gap-4 rounded-2xl border border-divider bg-content1 p-4">
        <DataTable
          columns={columns}
          rows={report.rows}
          loading={report.loading}
          emptyText={t('receivable.empty')}
          ariaLabel={t('receivable.ariaLabel')}
          toolbar={toolbar}
          page={report.page}
          pageSize={RECEIVABLE_PAGE_SIZE}
          total={report.total}
          onPageChange={report.setPage}
        />
      </section>
    </div>
  );
}

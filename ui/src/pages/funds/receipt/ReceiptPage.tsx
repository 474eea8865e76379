import type { ColumnDef } from '@tanstack/react-table';
import { Plus } from 'lucide-react';
import { useState } from 'react';
import { useLocation } from 'react-router';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { confirmAction } from '@/components/feedback/confirmAction';
import { formatAmount } from '@/components/format/formatAmount';
import { formatDate } from '@/components/format/formatDate';
import { PageHeader } from '@/components/PageHeader';
import { Button } from '@/components/ui/Button';
import { Input } from '@/components/ui/Input';
import { DateField } from '@/components/dateField/DateField';
import { documentOpeningOf } from '@/pages/accounting/vouchers/documentLink';
import { orDash } from '@/components/format/orDash';
import type { Receipt } from './receiptApi';
import { ReceiptDetail } from './ReceiptDetail';
import { ReceiptDialog } from './ReceiptDialog';
import { RECEIPT_SOURCES } from './receiptForm';
import { ReceiptStatusChip, useSourceText } from './ReceiptParts';
import { RECEIPT_PAGE_SIZE, useReceipts } from './useReceipts';

const selectClass = 'h-9 rounded-lg border border-divider bg-content1 px-2 text-sm';

/** Money received in any currency: registered, confirmed into the fund journal, or voided while pending. */
export function ReceiptPage() {
  const { t } = useTranslation('funds');
  // Opened from a voucher: searched for the receipt's number.
  const location = useLocation();
  const [opening] = useState(() => documentOpeningOf(location.state, 'receipt'));
  const receipts = useReceipts(opening ? { search: opening.ref } : {});
  const sourceText = useSourceText();
  const [dialog, setDialog] = useState<Receipt | 'new' | null>(null);
  const [detailId, setDetailId] = useState<string | null>(null);
  const { filters } = receipts;

  const tabs = [
    { key: '', label: t('receipt.tabs.all') },
    { key: 'pending', label: t('receipt.tabs.pending') },
    { key: 'confirmed', label: t('receipt.tabs.confirmed') },
    { key: 'void', label: t('receipt.tabs.void') },
  ];

  const handleVoid = (r: Receipt) => {
    if (!confirmAction(t('receipt.confirmDialog.void'))) return;
    receipts.run({ kind: 'void', id: r.id }, t('receipt.toast.voidSuccess'));
  };

  const columns: ColumnDef<Receipt>[] = [
    { accessorKey: 'number', header: t('receipt.cols.number'), meta: { width: 150 } },
    { id: 'accountName', header: t('receipt.cols.account'), cell: ({ row }) => orDash(row.original.accountName) },
    { id: 'shopId', header: t('receipt.cols.shop'), cell: ({ row }) => orDash(row.original.shopId) },
    { id: 'source', header: t('receipt.cols.source'), cell: ({ row }) => sourceText(row.original.source) },
    {
      id: 'amount',
      header: t('receipt.cols.amount'),
      meta: { width: 140, align: 'end' },
      cell: ({ row }) => formatAmount(row.original.amount, row.original.currency),
    },
    { id: 'currency', header: t('receipt.cols.currency'), meta: { width: 70 }, cell: ({ row }) => orDash(row.original.currency) },
    { id: 'receiptDate', header: t('receipt.cols.receiptDate'), cell: ({ row }) => formatDate(row.original.receiptDate) },
    { id: 'status', header: t('receipt.cols.status'), cell: ({ row }) => <ReceiptStatusChip status={row.original.status} /> },
    { id: 'settlementId', header: t('receipt.cols.settlementId'), cell: ({ row }) => orDash(row.original.settlementId) },
    { id: 'remark', header: t('receipt.cols.remark'), cell: ({ row }) => orDash(row.original.remark) },
    {
      id: 'actions',
      header: t('receipt.cols.actions'),
      // A narrow window scrolls the table sideways; the buttons stay in reach at its right edge.
      meta: { width: 200, pin: 'end' },
      cell: ({ row }) => {
        const r = row.original;
        return (
          <div className="flex gap-1">
            {r.status === 'pending' && (
              <>
                <Button size="sm" variant="link" disabled={receipts.pending} onClick={() => receipts.run({ kind: 'confirm', id: r.id }, t('receipt.toast.confirmSuccess'))}>
                  {t('receipt.actions.confirm')}
                </Button>
                <Button size="sm" variant="link" onClick={() => setDialog(r)}>
                  {t('common.edit')}
                </Button>
                <Button size="sm" variant="link" className="text-danger" disabled={receipts.pending} onClick={() => handleVoid(r)}>
                  {t('receipt.actions.void')}
                </Button>
              </>
            )}
            <Button size="sm" variant="link" onClick={() => setDetailId(r.id)}>
              {t('common.detail')}
            </Button>
          </div>
        );
      },
    },
  ];

  const toolbar = (
    <div className="flex flex-wrap items-center gap-2">
      <select
        aria-label={t('receipt.filters.source')}
        className={selectClass}
        value={filters.source ?? ''}
        onChange={(event) => receipts.setFilters({ source: event.target.value })}
      >
        <option value="">{t('receipt.filters.source')}</option>
        {RECEIPT_SOURCES.map((s) => (
          <option key={s.value} value={s.value}>
            {t(`receipt.source.${s.key}`)}
          </option>
        ))}
      </select>
      <DateField className="w-40" aria-label={t('common.filters.fromDate')} value={filters.fromDate ?? ''} onChange={(value) => receipts.setFilters({ fromDate: value })} />
      <DateField className="w-40" aria-label={t('common.filters.toDate')} value={filters.toDate ?? ''} onChange={(value) => receipts.setFilters({ toDate: value })} />
      <Input
        className="w-44"
        aria-label={t('receipt.filters.searchAria')}
        placeholder={t('receipt.filters.searchPlaceholder')}
        value={filters.search ?? ''}
        onChange={(e) => receipts.setFilters({ search: e.target.value })}
      />
      <Button variant="ghost" onClick={() => receipts.setFilters({ source: '', fromDate: '', toDate: '', search: '' })}>
        {t('common.reset')}
      </Button>
    </div>
  );

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title={t('receipt.title')}
        description={t('receipt.description')}
        actions={
          <Button size="sm" onClick={() => setDialog('new')}>
            <Plus className="size-4" aria-hidden />
            {t('receipt.actions.create')}
          </Button>
        }
      />
      <section className="flex flex-col gap-4 rounded-2xl border border-divider bg-content1 p-4">
        <div role="tablist" aria-label={t('receipt.statusTab')} className="flex w-fit rounded-lg bg-default-100 p-0.5 text-sm">
          {tabs.map(({ key, label }) => (
            <button
              key={key || 'all'}
              type="button"
              role="tab"
              aria-selected={receipts.tab === key}
              onClick={() => receipts.setTab(key)}
              className={receipts.tab === key ? 'rounded-md bg-content1 px-4 py-1.5 font-medium shadow-sm' : 'px-4 py-1.5 text-default-500'}
            >
              {label}
            </button>
          ))}
        </div>
        <DataTable
          columns={columns}
          rows={receipts.rows}
          loading={receipts.loading}
          emptyText={t('receipt.empty')}
          ariaLabel={t('receipt.ariaLabel')}
          toolbar={toolbar}
          page={receipts.page}
          pageSize={RECEIPT_PAGE_SIZE}
          total={receipts.total}
          onPageChange={receipts.setPage}
        />
      </section>
      <ReceiptDialog target={dialog} accounts={receipts.accounts} pending={receipts.pending} onClose={() => setDialog(null)} onSave={receipts.run} />
      <ReceiptDetail id={detailId} onClose={() => setDetailId(null)} />
    </div>
  );
}

import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import { EMPTY_VALUE, formatAmount } from '@/components/format/formatAmount';
import { formatDate, formatDateTime } from '@/components/format/formatDate';
import type { DetailLedgerRecord } from '../accountingApi';
import { DirectionChip } from './DirectionChip';
import { voucherNoText } from './ledgerFormat';

export type DetailLedgerRow = DetailLedgerRecord & { id: string };

export interface DetailColumnHandlers {
  /** Opens the row's voucher for reading; undefined for a row without one. */
  openVoucher: (row: DetailLedgerRow) => (() => void) | undefined;
}

const amount = { align: 'end' } as const;

/** The yuan amount, and under it, on the side the line is on, the amount in the subject's own currency. */
function withOriginal(row: DetailLedgerRow, side: 'debitAmount' | 'creditAmount') {
  const yuan = formatAmount(row[side]);
  const onThisSide = side === 'debitAmount' ? Number(row.debitAmount ?? 0) !== 0 : Number(row.debitAmount ?? 0) === 0;
  if (!row.originalCurrency || row.originalAmount === null || row.originalAmount === undefined || !onThisSide) return yuan;
  return (
    <span className="inline-flex flex-col items-end">
      <span>{yuan}</span>
      <span className="text-xs text-default-500">{formatAmount(row.originalAmount, row.originalCurrency)}</span>
    </span>
  );
}
const centred = { align: 'center' } as const;

export const detailColumns = (t: TFunction<'ledger'>, { openVoucher }: DetailColumnHandlers): ColumnDef<DetailLedgerRow>[] => [
  { id: 'voucherDate', header: t('detail.col.voucherDate'), meta: centred, cell: ({ row }) => formatDate(row.original.voucherDate) },
  {
    id: 'voucherNo',
    header: t('detail.col.voucherNo'),
    meta: centred,
    cell: ({ row }) => {
      const label = voucherNoText(row.original.voucherType, row.original.voucherNo);
      const open = openVoucher(row.original);
      if (!open || label === EMPTY_VALUE) return label;
      return (
        <button type="button" title={t('detail.openVoucher')} onClick={open} className="font-medium text-primary underline-offset-4 hover:underline">
          {label}
        </button>
      );
    },
  },
  {
    id: 'summary',
    header: t('detail.col.summary'),
    cell: ({ row }) => (
      <span className="block max-w-64 truncate" title={row.original.summary || undefined}>
        {row.original.summary || EMPTY_VALUE}
      </span>
    ),
  },
  { id: 'debitAmount', header: t('detail.col.debitAmount'), meta: amount, cell: ({ row }) => withOriginal(row.original, 'debitAmount') },
  { id: 'creditAmount', header: t('detail.col.creditAmount'), meta: amount, cell: ({ row }) => withOriginal(row.original, 'creditAmount') },
  { id: 'balance', header: t('detail.col.balance'), meta: amount, cell: ({ row }) => formatAmount(row.original.balance) },
  { id: 'balanceDirection', header: t('detail.col.balanceDirection'), meta: centred, cell: ({ row }) => <DirectionChip direction={row.original.balanceDirection} /> },
  { id: 'createdTime', header: t('detail.col.createdTime'), cell: ({ row }) => <span className="whitespace-nowrap">{formatDateTime(row.original.createdTime)}</span> },
];

import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import { EMPTY_VALUE } from '@/components/format/formatAmount';
import { formatCents } from '@/core/money/money';
import type { FeeLine } from './readOverview';

export type FeeRow = FeeLine & { id: number };

export const feeBreakdownColumns = (t: TFunction<'analysis'>, currency: string): ColumnDef<FeeRow>[] => [
  { id: 'transactionType', header: t('dashboard.feeBreakdown.type'), cell: ({ row }) => row.original.transactionType ?? EMPTY_VALUE },
  { id: 'amountType', header: t('dashboard.feeBreakdown.amountType'), cell: ({ row }) => row.original.amountType ?? EMPTY_VALUE },
  {
    id: 'amount',
    header: t('dashboard.feeBreakdown.amount'),
    meta: { align: 'end', width: 160 },
    cell: ({ row }) => formatCents(row.original.amount, currency),
  },
  { id: 'count', header: t('dashboard.feeBreakdown.count'), meta: { align: 'end', width: 100 }, cell: ({ row }) => String(row.original.count) },
];

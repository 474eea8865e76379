import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import { EMPTY_VALUE, formatAmount } from '@/components/format/formatAmount';
import { formatCount } from '@/components/format/formatCount';
import type { FeeSourceRow, TopFeeSource } from './feeSourceApi';

const typeText = (value: string | null | undefined) => (value && value.trim() ? value : EMPTY_VALUE);

export const feeSourceColumns = (t: TFunction<'analysis'>): ColumnDef<FeeSourceRow>[] => [
  { id: 'type', header: t('feeSource.cols.type'), cell: ({ row }) => typeText(row.original.transactionType) },
  { id: 'count', header: t('feeSource.cols.count'), meta: { width: 100, align: 'end' }, cell: ({ row }) => formatCount(row.original.cnt, EMPTY_VALUE) },
  { id: 'avg', header: t('feeSource.cols.avg'), meta: { width: 140, align: 'end' }, cell: ({ row }) => formatAmount(row.original.avg, 'USD') },
  { id: 'total', header: t('feeSource.cols.total'), meta: { width: 140, align: 'end' }, cell: ({ row }) => formatAmount(row.original.total, 'USD') },
];

export const topFeeSourceColumns = (t: TFunction<'analysis'>): ColumnDef<TopFeeSource & { id: string }>[] => [
  { id: 'type', header: t('feeSource.cols.type'), cell: ({ row }) => typeText(row.original.transactionType) },
  { id: 'total', header: t('feeSource.cols.total'), meta: { width: 140, align: 'end' }, cell: ({ row }) => formatAmount(row.original.total, 'USD') },
];

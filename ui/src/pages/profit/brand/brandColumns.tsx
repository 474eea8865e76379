import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import { EMPTY_VALUE, formatAmount } from '@/components/format/formatAmount';
import { formatCount } from '@/components/format/formatCount';
import type { BrandRow } from './brandAnalysisApi';

const count = (key: 'skuCount' | 'orderCount', t: TFunction<'analysis'>): ColumnDef<BrandRow> => ({
  id: key,
  header: t(`brand.cols.${key}`),
  meta: { width: 100, align: 'end' },
  cell: ({ row }) => formatCount(row.original[key]),
});

const money = (key: 'income' | 'expense' | 'profit', t: TFunction<'analysis'>): ColumnDef<BrandRow> => ({
  id: key,
  header: t(`brand.cols.${key}`),
  meta: { width: 140, align: 'end' },
  cell: ({ row }) => formatAmount(row.original[key], 'USD'),
});

export const brandColumns = (t: TFunction<'analysis'>): ColumnDef<BrandRow>[] => [
  { id: 'brand', header: t('brand.cols.brand'), cell: ({ row }) => (row.original.brand?.trim() ? row.original.brand : EMPTY_VALUE) },
  count('skuCount', t),
  count('orderCount', t),
  money('income', t),
  money('expense', t),
  money('profit', t),
];

import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import { formatAmount } from '@/components/format/formatAmount';
import type { RecentDay } from './homeApi';

export type RecentDayRow = RecentDay & { id: string };

const amount = (key: 'insum' | 'outsum' | 'balance', header: string): ColumnDef<RecentDayRow> => ({
  accessorKey: key,
  header,
  meta: { align: 'end' },
  cell: (c) => formatAmount(c.getValue()),
});

/** The day as the journal sent it, then its income, expense and closing balance. */
export const recentDayColumns = (t: TFunction<'common'>): ColumnDef<RecentDayRow>[] => [
  { accessorKey: 'createtime', header: t('dashboard.recent.cols.date') },
  amount('insum', t('dashboard.recent.cols.income')),
  amount('outsum', t('dashboard.recent.cols.expense')),
  amount('balance', t('dashboard.recent.cols.balance')),
];

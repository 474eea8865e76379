import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import { formatAmount } from '@/components/format/formatAmount';
import { formatDate } from '@/components/format/formatDate';
import type { JournalDay } from '../fundsApi';

export type DayRow = JournalDay & { id: string };

/** The day table: the expand button, the day, its income and expense, and the balance at its end. */
export const journalColumns = (
  t: TFunction<'funds'>,
  { expanded, onToggle }: { expanded: string | null; onToggle: (createtime: string) => void },
): ColumnDef<DayRow>[] => [
  {
    id: 'expand',
    header: '',
    meta: { width: 56, align: 'center' },
    cell: ({ row }) => {
      const open = row.original.createtime === expanded;
      return (
        <button
          type="button"
          aria-label={t('common.expandDetail')}
          aria-expanded={open}
          onClick={() => onToggle(row.original.createtime)}
          className="inline-flex size-6 items-center justify-center rounded-md border border-divider text-sm leading-none hover:bg-default-100"
        >
          {open ? '\u2212' : '+'}
        </button>
      );
    },
  },
  { accessorKey: 'createtime', header: t('journal.cols.date'), cell: (c) => formatDate(c.getValue()) },
  { accessorKey: 'insum', header: t('journal.cols.income'), meta: { align: 'end' }, cell: (c) => formatAmount(c.getValue()) },
  { accessorKey: 'outsum', header: t('journal.cols.expense'), meta: { align: 'end' }, cell: (c) => formatAmount(c.getValue()) },
  { accessorKey: 'balance', header: t('journal.cols.balance'), meta: { align: 'end' }, cell: (c) => formatAmount(c.getValue()) },
];

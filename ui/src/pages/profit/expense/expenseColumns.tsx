import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import { formatAmount } from '@/components/format/formatAmount';
import { formatDate } from '@/components/format/formatDate';
import type { ExpenseDay } from './expenseApi';

export type ExpenseDayRow = ExpenseDay & { id: string };

/** The day (a link that opens or closes its entries), its income and expense, and the balance at its end. */
export const expenseColumns = (
  t: TFunction<'profit'>,
  { opened, onToggle }: { opened: string | null; onToggle: (createtime: string) => void },
): ColumnDef<ExpenseDayRow>[] => [
  {
    accessorKey: 'createtime',
    header: t('expense.cols.date'),
    cell: ({ row }) => {
      const open = row.original.createtime === opened;
      return (
        <button
          type="button"
          aria-expanded={open}
          onClick={() => onToggle(row.original.createtime)}
          className="inline-flex items-baseline gap-2 text-primary hover:underline"
        >
          <span className="tabular-nums">{formatDate(row.original.createtime)}</span>
          <span className="text-xs text-default-500">{open ? t('expense.collapse') : t('expense.expand')}</span>
        </button>
      );
    },
  },
  { accessorKey: 'insum', header: t('expense.cols.income'), meta: { align: 'end' }, cell: (c) => formatAmount(c.getValue()) },
  { accessorKey: 'outsum', header: t('expense.cols.expense'), meta: { align: 'end' }, cell: (c) => formatAmount(c.getValue()) },
  { accessorKey: 'balance', header: t('expense.cols.balance'), meta: { align: 'end' }, cell: (c) => formatAmount(c.getValue()) },
];

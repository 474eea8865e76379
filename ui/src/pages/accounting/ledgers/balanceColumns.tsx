import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import { EMPTY_VALUE } from '@/components/format/formatAmount';
import { formatCents } from '@/core/money/money';
import { balanceColumns as sidesOf, originalBalanceColumns, type BalanceColumns, type BalanceRow } from './subjectBalanceRows';

const money = (key: keyof BalanceColumns, header: string): ColumnDef<BalanceRow> => ({
  id: key,
  header,
  meta: { align: 'end' },
  cell: ({ row }) => {
    const yuan = formatCents(sidesOf(row.original)[key]);
    const original = originalBalanceColumns(row.original)?.[key];
    if (!original) return yuan;
    // The amount in the subject's own currency under the yuan, as the ledgers show it.
    return (
      <span className="inline-flex flex-col items-end">
        <span>{yuan}</span>
        <span className="text-xs text-default-500">{formatCents(original, row.original.original?.currency)}</span>
      </span>
    );
  },
});

export const subjectBalanceColumns = (t: TFunction<'ledger'>): ColumnDef<BalanceRow>[] => [
  { id: 'subjectCode', header: t('subjectBalance.col.subjectCode'), meta: { align: 'center' }, cell: ({ row }) => row.original.subjectCode },
  { id: 'subjectName', header: t('subjectBalance.col.subjectName'), cell: ({ row }) => row.original.subjectName || EMPTY_VALUE },
  { id: 'period', header: t('subjectBalance.col.period'), meta: { align: 'center' }, cell: ({ row }) => row.original.period },
  money('beginDebit', t('subjectBalance.col.beginDebit')),
  money('beginCredit', t('subjectBalance.col.beginCredit')),
  money('debitTotal', t('subjectBalance.col.debitTotal')),
  money('creditTotal', t('subjectBalance.col.creditTotal')),
  money('endDebit', t('subjectBalance.col.endDebit')),
  money('endCredit', t('subjectBalance.col.endCredit')),
];

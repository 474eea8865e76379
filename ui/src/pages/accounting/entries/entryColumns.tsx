import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import { EMPTY_VALUE, formatAmount } from '@/components/format/formatAmount';
import { formatDate } from '@/components/format/formatDate';
import { Button } from '@/components/ui/Button';
import type { EntryRecord } from './entriesApi';

export type EntryRow = EntryRecord & { id: string };

const raw = (value: unknown) => (value === null || value === undefined || value === '' ? EMPTY_VALUE : String(value));

/** The subject's name, else its identifier, else a dash. */
export const subjectText = (e: EntryRecord) => (e.subjectName ? e.subjectName : raw(e.subjectId));

export interface EntryColumnActions {
  onEdit: (row: EntryRow) => void;
  onDelete: (row: EntryRow) => void;
  deleting: boolean;
}

export const entryColumns = (t: TFunction<'vouchers'>, { onEdit, onDelete, deleting }: EntryColumnActions): ColumnDef<EntryRow>[] => [
  { accessorKey: 'entryId', header: t('entries.entryId'), cell: (c) => raw(c.getValue()) },
  // People know a voucher by its word and number; the id stays on hover, as the filter above asks for it.
  {
    accessorKey: 'voucherId',
    header: t('entries.voucherId'),
    cell: ({ row }) =>
      row.original.voucherLabel ? <span title={raw(row.original.voucherId)}>{row.original.voucherLabel}</span> : raw(row.original.voucherId),
  },
  { accessorKey: 'entryNo', header: t('entries.entryNo'), meta: { align: 'center' }, cell: (c) => raw(c.getValue()) },
  { id: 'subjectName', header: t('entries.subject'), cell: ({ row }) => subjectText(row.original) },
  { accessorKey: 'debitAmount', header: t('entries.debitAmount'), meta: { align: 'end' }, cell: (c) => formatAmount(c.getValue()) },
  { accessorKey: 'creditAmount', header: t('entries.creditAmount'), meta: { align: 'end' }, cell: (c) => formatAmount(c.getValue()) },
  { accessorKey: 'summary', header: t('entries.summary'), cell: (c) => raw(c.getValue()) },
  { accessorKey: 'auxiliaryType', header: t('entries.auxiliaryType'), cell: (c) => raw(c.getValue()) },
  { accessorKey: 'auxiliaryId', header: t('entries.auxiliaryId'), cell: (c) => raw(c.getValue()) },
  // A day never breaks over two lines, however narrow the window leaves the column.
  { accessorKey: 'createdTime', header: t('entries.createdTime'), cell: (c) => <span className="whitespace-nowrap">{formatDate(c.getValue())}</span> },
  {
    id: 'ops',
    header: t('common.actions'),
    cell: ({ row }) => (
      <div className="flex items-center gap-3">
        <Button size="sm" variant="link" onClick={() => onEdit(row.original)}>
          {t('common.edit')}
        </Button>
        <Button size="sm" variant="link" className="text-danger" disabled={deleting} onClick={() => onDelete(row.original)}>
          {t('common.delete')}
        </Button>
      </div>
    ),
  },
];

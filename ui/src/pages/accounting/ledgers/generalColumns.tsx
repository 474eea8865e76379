import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import { formatDateTime } from '@/components/format/formatDate';
import type { GeneralLedgerRecord } from '../accountingApi';
import { AmountWithOriginal } from './AmountWithOriginal';
import { DirectionChip } from './DirectionChip';

export type GeneralLedgerRow = GeneralLedgerRecord & { id: string };

export interface GeneralColumnHandlers {
  /** Opens the row's subject in the detail ledger; undefined for a row that cannot be opened. */
  openDetail: (row: GeneralLedgerRow) => (() => void) | undefined;
}

const amount = { align: 'end' } as const;
const centred = { align: 'center' } as const;

export const generalColumns = (t: TFunction<'ledger'>, { openDetail }: GeneralColumnHandlers): ColumnDef<GeneralLedgerRow>[] => [
  { id: 'period', header: t('general.col.period'), meta: centred, cell: ({ row }) => row.original.period || '—' },
  {
    id: 'subjectName',
    header: t('general.col.subjectName'),
    cell: ({ row }) => {
      const open = openDetail(row.original);
      const name = row.original.subjectName || '—';
      if (!open) return name;
      return (
        <button type="button" title={t('general.openDetail')} onClick={open} className="text-left font-medium text-primary underline-offset-4 hover:underline">
          {name}
        </button>
      );
    },
  },
  {
    id: 'beginBalance',
    header: t('general.col.beginBalance'),
    meta: amount,
    cell: ({ row }) => <AmountWithOriginal yuan={row.original.beginBalance ?? null} original={row.original.originalBeginBalance} currency={row.original.originalCurrency} />,
  },
  { id: 'beginDirection', header: t('general.col.beginDirection'), meta: centred, cell: ({ row }) => <DirectionChip direction={row.original.beginDirection} /> },
  {
    id: 'debitTotal',
    header: t('general.col.debitTotal'),
    meta: amount,
    cell: ({ row }) => <AmountWithOriginal yuan={row.original.debitTotal ?? null} original={row.original.originalDebitTotal} currency={row.original.originalCurrency} />,
  },
  {
    id: 'creditTotal',
    header: t('general.col.creditTotal'),
    meta: amount,
    cell: ({ row }) => <AmountWithOriginal yuan={row.original.creditTotal ?? null} original={row.original.originalCreditTotal} currency={row.original.originalCurrency} />,
  },
  {
    id: 'endBalance',
    header: t('general.col.endBalance'),
    meta: amount,
    cell: ({ row }) => <AmountWithOriginal yuan={row.original.endBalance ?? null} original={row.original.originalEndBalance} currency={row.original.originalCurrency} />,
  },
  { id: 'endDirection', header: t('general.col.endDirection'), meta: centred, cell: ({ row }) => <DirectionChip direction={row.original.endDirection} /> },
  { id: 'createdTime', header: t('general.col.createdTime'), cell: ({ row }) => <span className="whitespace-nowrap">{formatDateTime(row.original.createdTime)}</span> },
];

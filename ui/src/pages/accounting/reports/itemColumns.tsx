import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import { Pencil, Trash2 } from 'lucide-react';
import { Button } from '@/components/ui/Button';
import { cn } from '@/components/ui/cn';
import type { ReportItemRecord } from './reportApi';
import { indentOf } from './reportFormat';
import { formulaTypeLabel } from './templateLabels';

export type ItemRow = ReportItemRecord & { id: string };

const chip = 'inline-flex whitespace-nowrap rounded-md px-2 py-0.5 text-xs';

export const itemColumns = (t: TFunction<'ledger'>, onEdit: (row: ItemRow) => void, onDelete: (row: ItemRow) => void): ColumnDef<ItemRow>[] => [
  { id: 'lineNumber', header: t('templates.col.lineNumber'), meta: { align: 'center', width: 64 }, enableSorting: false, cell: ({ row }) => row.original.lineNumber ?? '' },
  { id: 'itemCode', header: t('templates.col.itemCode'), enableSorting: false, cell: ({ row }) => row.original.itemCode ?? '' },
  {
    id: 'itemName',
    header: t('templates.col.itemName'),
    enableSorting: false,
    cell: ({ row }) => (
      <span className="inline-block whitespace-nowrap" style={{ paddingLeft: indentOf(row.original.itemLevel) }}>
        {row.original.itemName ?? ''}
      </span>
    ),
  },
  { id: 'itemLevel', header: t('templates.col.itemLevel'), meta: { align: 'center', width: 72 }, enableSorting: false, cell: ({ row }) => row.original.itemLevel ?? '' },
  {
    id: 'formulaType',
    header: t('templates.col.formulaType'),
    enableSorting: false,
    cell: ({ row }) => <span className={cn(chip, 'bg-default-100 text-default-700')}>{formulaTypeLabel(t, row.original.formulaType)}</span>,
  },
  {
    id: 'calculationRule',
    header: t('templates.col.calculationRule'),
    enableSorting: false,
    cell: ({ row }) => <span className="inline-block min-w-48 font-mono text-xs">{row.original.calculationRule ?? ''}</span>,
  },
  {
    id: 'status',
    header: t('templates.col.status'),
    enableSorting: false,
    cell: ({ row }) =>
      String(row.original.status) === '1' ? (
        <span className={cn(chip, 'bg-success/10 text-success')}>{t('templates.statusEnabled')}</span>
      ) : (
        <span className={cn(chip, 'bg-default-100 text-default-500')}>{t('templates.statusDisabled')}</span>
      ),
  },
  {
    id: 'ops',
    header: t('templates.col.ops'),
    // Long formulas push the table past the window's edge; editing an item stays in reach.
    meta: { pin: 'end' },
    enableSorting: false,
    cell: ({ row }) => (
      <span className="flex gap-1">
        <Button size="icon" variant="ghost" className="size-7" aria-label={t('templates.editItemAria')} onClick={() => onEdit(row.original)}>
          <Pencil className="size-3.5" aria-hidden />
        </Button>
        <Button size="icon" variant="ghost" className="size-7 text-danger" aria-label={t('templates.deleteItemAria')} onClick={() => onDelete(row.original)}>
          <Trash2 className="size-3.5" aria-hidden />
        </Button>
      </span>
    ),
  },
];

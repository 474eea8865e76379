import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import { EMPTY_VALUE } from '@/components/format/formatAmount';
import { formatDate } from '@/components/format/formatDate';
import { Button } from '@/components/ui/Button';
import type { AuxiliaryItemRecord, AuxiliaryTypeRecord } from './auxiliaryApi';

export type TypeRow = AuxiliaryTypeRecord & { id: string };
export type ItemRow = AuxiliaryItemRecord & { id: string };

interface RowActions<T> {
  onEdit: (row: T) => void;
  onDelete: (row: T) => void;
  deleting: boolean;
}

function actionsColumn<T>(t: TFunction<'settings'>, { onEdit, onDelete, deleting }: RowActions<T>): ColumnDef<T> {
  return {
    id: 'actions',
    header: t('common.actions'),
    meta: { width: 160 },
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
  };
}

export const typeColumns = (t: TFunction<'settings'>, actions: RowActions<TypeRow>): ColumnDef<TypeRow>[] => [
  { accessorKey: 'typeName', header: t('auxiliaryTypes.filter.typeName') },
  { accessorKey: 'typeCode', header: t('auxiliaryTypes.filter.typeCode') },
  actionsColumn(t, actions),
];

/** The status chip: the enabled/disabled text, success colour for enabled, a dash for anything else. */
function StatusCell({ status, t }: { status: unknown; t: TFunction<'settings'> }) {
  if (status !== 1 && status !== 0) return <>{EMPTY_VALUE}</>;
  return (
    <span className={status === 1 ? 'rounded-full bg-success-50 px-2 py-0.5 text-xs font-medium text-success' : 'rounded-full bg-default-100 px-2 py-0.5 text-xs font-medium text-default-600'}>
      {t(`dict.status.${status}`)}
    </span>
  );
}

export const itemColumns = (t: TFunction<'settings'>, actions: RowActions<ItemRow>): ColumnDef<ItemRow>[] => [
  { accessorKey: 'itemCode', header: t('auxiliaryItems.filter.itemCode') },
  { accessorKey: 'itemName', header: t('auxiliaryItems.filter.itemName') },
  { accessorKey: 'status', header: t('auxiliaryItems.filter.status'), meta: { width: 100 }, cell: (c) => <StatusCell status={c.getValue()} t={t} /> },
  { accessorKey: 'createdTime', header: t('auxiliaryItems.column.createdTime'), meta: { width: 140 }, cell: (c) => formatDate(c.getValue()) },
  actionsColumn(t, actions),
];

import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import { Loader2 } from 'lucide-react';
import { Button } from '@/components/ui/Button';
import { createdText } from './customFeeItemRules';
import type { CustomFeeItem } from './customFeeItemsApi';

export interface CustomFeeItemActions {
  onRename: (item: CustomFeeItem) => void;
  onDelete: (item: CustomFeeItem) => void;
  deletingId: string | null;
}

export const customFeeItemColumns = (t: TFunction<'profit'>, { onRename, onDelete, deletingId }: CustomFeeItemActions): ColumnDef<CustomFeeItem>[] => [
  { accessorKey: 'name', header: t('customFeeItems.col.name') },
  { accessorKey: 'createdate', header: t('customFeeItems.col.createdate'), cell: (c) => <span className="tabular-nums">{createdText(c.getValue<string | null>())}</span> },
  {
    accessorKey: 'isused',
    header: t('customFeeItems.col.isused'),
    cell: (c) =>
      c.getValue<boolean>() ? (
        <span className="rounded-md bg-primary/10 px-2 py-0.5 text-xs text-primary">{t('customFeeItems.isUsed')}</span>
      ) : (
        <span className="rounded-md bg-default-100 px-2 py-0.5 text-xs text-default-500">{t('customFeeItems.notUsed')}</span>
      ),
  },
  {
    id: 'actions',
    header: t('customFeeItems.col.actions'),
    meta: { width: 160 },
    cell: ({ row }) => (
      <div className="flex gap-3">
        <Button size="sm" variant="link" onClick={() => onRename(row.original)}>
          {t('customFeeItems.renameBtn')}
        </Button>
        <Button size="sm" variant="link" className="text-danger" disabled={deletingId === row.original.id} onClick={() => onDelete(row.original)}>
          {deletingId === row.original.id && <Loader2 className="size-3 animate-spin" aria-hidden />}
          {t('customFeeItems.deleteBtn')}
        </Button>
      </div>
    ),
  },
];

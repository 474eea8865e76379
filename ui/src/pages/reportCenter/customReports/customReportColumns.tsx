import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import { EMPTY_VALUE } from '@/components/format/formatAmount';
import { formatDateTime } from '@/components/format/formatDate';
import { Button } from '@/components/ui/Button';
import { joinedList, type CustomReport } from './customReport';

export interface CustomReportActions {
  onEdit: (row: CustomReport) => void;
  onDelete: (row: CustomReport) => void;
}

export const customReportColumns = (t: TFunction<'analysis'>, { onEdit, onDelete }: CustomReportActions): ColumnDef<CustomReport>[] => [
  { accessorKey: 'name', header: t('customReports.cols.name') },
  {
    accessorKey: 'dataSource',
    header: t('customReports.cols.dataSource'),
    meta: { width: 120 },
    cell: (c) => <span className="rounded-full bg-secondary/10 px-2 py-0.5 text-xs text-secondary">{t(`customReports.source.${c.getValue<string>()}`)}</span>,
  },
  { accessorKey: 'dimensions', header: t('customReports.cols.dimensions'), cell: (c) => joinedList(c.getValue<string[] | null>()) || EMPTY_VALUE },
  { accessorKey: 'metrics', header: t('customReports.cols.metrics'), cell: (c) => joinedList(c.getValue<string[] | null>()) || EMPTY_VALUE },
  {
    accessorKey: 'createdAt',
    header: t('customReports.cols.createdAt'),
    meta: { width: 150 },
    cell: (c) => <span className="whitespace-nowrap tabular-nums">{formatDateTime(c.getValue())}</span>,
  },
  {
    id: 'actions',
    header: t('actions'),
    meta: { width: 130 },
    cell: ({ row }) => (
      <div className="flex gap-3">
        <Button size="sm" variant="link" onClick={() => onEdit(row.original)}>
          {t('edit')}
        </Button>
        <Button size="sm" variant="link" className="text-danger" onClick={() => onDelete(row.original)}>
          {t('customReports.delete')}
        </Button>
      </div>
    ),
  },
];

import type { ColumnDef } from '@tanstack/react-table';
import type { TFunction } from 'i18next';
import { EMPTY_VALUE } from '@/components/format/formatAmount';
import { formatDateTime } from '@/components/format/formatDate';
import { Button } from '@/components/ui/Button';
import type { CustomMetric } from './customMetric';

export interface CustomMetricActions {
  onEdit: (row: CustomMetric) => void;
  onDelete: (row: CustomMetric) => void;
}

export const customMetricColumns = (t: TFunction<'analysis'>, { onEdit, onDelete }: CustomMetricActions): ColumnDef<CustomMetric>[] => [
  { accessorKey: 'name', header: t('customMetrics.cols.name') },
  { accessorKey: 'code', header: t('customMetrics.cols.code'), meta: { width: 140 } },
  {
    accessorKey: 'metricType',
    header: t('customMetrics.cols.metricType'),
    meta: { width: 100 },
    cell: (c) => <span className="rounded-full bg-primary/10 px-2 py-0.5 text-xs text-primary">{t(`customMetrics.type.${c.getValue<string>()}`)}</span>,
  },
  { accessorKey: 'aggregation', header: t('customMetrics.cols.aggregation'), meta: { width: 90 }, cell: (c) => t(`customMetrics.agg.${c.getValue<string>()}`) },
  {
    accessorKey: 'formula',
    header: t('customMetrics.cols.formula'),
    meta: { width: 180 },
    cell: (c) => <span className="break-all font-mono text-xs">{c.getValue<string | null>() || EMPTY_VALUE}</span>,
  },
  { accessorKey: 'unit', header: t('customMetrics.cols.unit'), meta: { width: 70 }, cell: (c) => c.getValue<string | null>() || EMPTY_VALUE },
  {
    accessorKey: 'createdAt',
    header: t('customMetrics.cols.createdAt'),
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
          {t('customMetrics.delete')}
        </Button>
      </div>
    ),
  },
];

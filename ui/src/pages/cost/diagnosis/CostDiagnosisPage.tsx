import { useQuery } from '@tanstack/react-query';
import type { ColumnDef } from '@tanstack/react-table';
import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { showError } from '@/components/feedback/toasts';
import { EMPTY_VALUE, formatAmount } from '@/components/format/formatAmount';
import { formatNumber } from '@/components/format/formatNumber';
import { PageHeader } from '@/components/PageHeader';
import { Spinner } from '@/components/Spinner';
import { Button } from '@/components/ui/Button';
import { cn } from '@/components/ui/cn';
import { useOrgId } from '@/core/auth/useOrgId';
import { costApi, EMPTY_DIAGNOSIS_SUMMARY, type CostIssue, type DiagnosisSummary } from '../costApi';

const CHIP: Record<string, string> = {
  missing_cost: 'bg-warning/15 text-warning-700',
  negative_cost: 'bg-danger/15 text-danger',
  batch_without_cost: 'bg-default-100 text-default-600',
  sold_without_cost: 'bg-warning/15 text-warning-700',
};
const KNOWN = new Set(Object.keys(CHIP));

const CARDS: { key: keyof DiagnosisSummary; tone: string }[] = [
  { key: 'missingCost', tone: 'text-warning-700' },
  { key: 'negativeCost', tone: 'text-danger' },
  { key: 'batchWithoutCost', tone: 'text-default-600' },
  { key: 'soldWithoutCost', tone: 'text-warning-700' },
  { key: 'total', tone: 'text-primary' },
];

/** SKUs and batches whose cost is missing, zero or negative, and SKUs sold with no cost at all. */
export function CostDiagnosisPage() {
  const { t } = useTranslation('cost');
  const orgId = useOrgId();
  const summary = useRef<DiagnosisSummary>(EMPTY_DIAGNOSIS_SUMMARY);
  const scan = useQuery({
    queryKey: ['cost', 'diagnosis', orgId],
    queryFn: ({ signal }) => costApi.diagnosis(signal),
    retry: false,
    gcTime: 0,
  });
  if (scan.data) summary.current = scan.data.summary;
  useEffect(() => {
    if (scan.isError) showError(scan.error);
  }, [scan.isError, scan.error]);
  const rows = scan.isError ? [] : (scan.data?.issues ?? []);

  const columns: ColumnDef<CostIssue>[] = [
    {
      accessorKey: 'type',
      header: t('diagnosis.cols.type'),
      cell: (c) => {
        const type = c.row.original.type;
        return (
          <span className={cn('inline-flex rounded-md px-2 py-0.5 text-xs', CHIP[type] ?? CHIP.batch_without_cost)}>
            {KNOWN.has(type) ? t(`diagnosis.types.${type}`) : type}
          </span>
        );
      },
    },
    { accessorKey: 'skuCode', header: t('diagnosis.cols.skuCode'), cell: (c) => c.row.original.skuCode || EMPTY_VALUE },
    { accessorKey: 'skuName', header: t('diagnosis.cols.skuName'), cell: (c) => c.row.original.skuName || EMPTY_VALUE },
    {
      accessorKey: 'costPrice',
      header: t('diagnosis.cols.costPrice'),
      meta: { align: 'end' },
      cell: (c) => (c.row.original.costPrice == null ? EMPTY_VALUE : formatAmount(c.row.original.costPrice, 'CNY')),
    },
    {
      accessorKey: 'quantity',
      header: t('diagnosis.cols.quantity'),
      meta: { align: 'end' },
      cell: (c) => (c.row.original.quantity == null ? EMPTY_VALUE : formatNumber(c.row.original.quantity)),
    },
    { accessorKey: 'message', header: t('diagnosis.cols.message'), cell: (c) => c.row.original.message || EMPTY_VALUE },
  ];

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('diagnosis.title')} description={t('diagnosis.description')} />
      <div className="grid grid-cols-2 gap-4 lg:grid-cols-5">
        {CARDS.map(({ key, tone }) => (
          <div key={key} role="group" aria-label={t(`diagnosis.summary.${key}`)} className="rounded-2xl border border-divider bg-content1 p-4">
            <p className="text-sm text-default-500">{t(`diagnosis.summary.${key}`)}</p>
            <p className={cn('mt-2 text-2xl font-semibold tabular-nums', tone)}>{formatNumber(summary.current[key])}</p>
          </div>
        ))}
      </div>
      <div className="flex justify-end">
        <Button size="sm" onClick={() => void scan.refetch()}>
          {t('query')}
        </Button>
      </div>
      {scan.isFetching && rows.length === 0 ? (
        <div className="flex justify-center py-10">
          <Spinner className="size-6" />
        </div>
      ) : (
        <DataTable columns={columns} rows={rows} loading={scan.isFetching} emptyText={t('diagnosis.empty')} ariaLabel={t('diagnosis.title')} />
      )}
    </div>
  );
}

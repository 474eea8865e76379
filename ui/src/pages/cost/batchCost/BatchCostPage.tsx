import { useQuery } from '@tanstack/react-query';
import type { ColumnDef } from '@tanstack/react-table';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { showError } from '@/components/feedback/toasts';
import { EMPTY_VALUE, formatAmount } from '@/components/format/formatAmount';
import { formatDate } from '@/components/format/formatDate';
import { formatNumber } from '@/components/format/formatNumber';
import { PageHeader } from '@/components/PageHeader';
import { Spinner } from '@/components/Spinner';
import { SummaryCards } from '@/components/SummaryCards';
import { Button } from '@/components/ui/Button';
import { Input } from '@/components/ui/Input';
import { useOrgId } from '@/core/auth/useOrgId';
import { COST_PAGE_SIZE, costApi, EMPTY_BATCH_SUMMARY, type BatchRow, type BatchSummary } from '../costApi';

const text = (value: string | null | undefined) => (value?.trim() ? value : EMPTY_VALUE);

/** What each batch held in the warehouses is worth: its quantity times its unit cost. */
export function BatchCostPage() {
  const { t } = useTranslation('cost');
  const orgId = useOrgId();
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);
  const [run, setRun] = useState(0);
  // A failed load keeps the cards as they were.
  const summary = useRef<BatchSummary>(EMPTY_BATCH_SUMMARY);

  const batches = useQuery({
    queryKey: ['cost', 'batches', orgId, search, page, run],
    queryFn: ({ signal }) => costApi.batches(search, page, signal),
    retry: false,
    gcTime: 0,
  });
  if (batches.data) summary.current = batches.data.summary;
  useEffect(() => {
    if (batches.isError) showError(batches.error);
  }, [batches.isError, batches.error]);

  const rows = batches.isError ? [] : (batches.data?.records ?? []);
  const columns: ColumnDef<BatchRow>[] = [
    { accessorKey: 'batchNo', header: t('batchCost.cols.batchNo'), cell: (c) => text(c.row.original.batchNo) },
    { accessorKey: 'skuCode', header: t('batchCost.cols.skuCode'), cell: (c) => text(c.row.original.skuCode) },
    { accessorKey: 'skuName', header: t('batchCost.cols.skuName'), cell: (c) => text(c.row.original.skuName) },
    { accessorKey: 'quantity', header: t('batchCost.cols.quantity'), meta: { align: 'end' }, cell: (c) => formatNumber(c.row.original.quantity) },
    { accessorKey: 'unitCost', header: t('batchCost.cols.unitCost'), meta: { align: 'end' }, cell: (c) => formatAmount(c.row.original.unitCost, 'CNY') },
    { accessorKey: 'value', header: t('batchCost.cols.value'), meta: { align: 'end' }, cell: (c) => formatAmount(c.row.original.value, 'CNY') },
    { accessorKey: 'expiryDate', header: t('batchCost.cols.expiryDate'), cell: (c) => formatDate(c.row.original.expiryDate) },
    { accessorKey: 'inboundTime', header: t('batchCost.cols.inboundTime'), cell: (c) => formatDate(c.row.original.inboundTime) },
  ];

  const handleSearch = (value: string) => {
    setSearch(value);
    setPage(1);
  };

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('batchCost.title')} description={t('batchCost.description')} />
      <SummaryCards
        cards={[
          { label: t('batchCost.summary.batches'), value: formatNumber(summary.current.batches) },
          { label: t('batchCost.summary.quantity'), value: formatNumber(summary.current.quantity) },
          { label: t('batchCost.summary.value'), value: formatAmount(summary.current.value, 'CNY') },
        ]}
      />
      <div className="flex flex-wrap items-center gap-2">
        <Input
          className="h-8 w-64"
          aria-label={t('batchCost.searchPlaceholder')}
          placeholder={t('batchCost.searchPlaceholder')}
          value={search}
          onChange={(e) => handleSearch(e.target.value)}
        />
        <Button
          size="sm"
          onClick={() => {
            setPage(1);
            setRun((n) => n + 1);
          }}
        >
          {t('query')}
        </Button>
      </div>
      {batches.isFetching && rows.length === 0 ? (
        <div className="flex justify-center py-10">
          <Spinner className="size-6" />
        </div>
      ) : (
        <DataTable
          columns={columns}
          rows={rows}
          loading={batches.isFetching}
          emptyText={t('batchCost.empty')}
          ariaLabel={t('batchCost.title')}
          page={page}
          pageSize={COST_PAGE_SIZE}
          total={summary.current.batches}
          onPageChange={setPage}
        />
      )}
    </div>
  );
}

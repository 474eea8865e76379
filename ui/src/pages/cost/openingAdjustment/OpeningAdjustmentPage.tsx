import { useQuery } from '@tanstack/react-query';
import type { ColumnDef } from '@tanstack/react-table';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { showError } from '@/components/feedback/toasts';
import { EMPTY_VALUE, formatAmount } from '@/components/format/formatAmount';
import { formatDate, formatDateTime } from '@/components/format/formatDate';
import { PageHeader } from '@/components/PageHeader';
import { Spinner } from '@/components/Spinner';
import { Button } from '@/components/ui/Button';
import { Input } from '@/components/ui/Input';
import { useOrgId } from '@/core/auth/useOrgId';
import { COST_PAGE_SIZE, costApi, type AdjustmentRow, type AdjustmentType } from '../costApi';
import { AdjustmentDialog } from './AdjustmentDialog';
import { emptyForm, formOf, type AdjustmentForm } from './adjustmentForm';

const selectClass = 'h-8 rounded-lg border border-divider bg-content1 px-2 text-sm';
const text = (value: string | null | undefined) => (value?.trim() ? value : EMPTY_VALUE);

/** The ledger of opening and manual cost adjustments per SKU. Nothing is deleted: a correction is another adjustment. */
export function OpeningAdjustmentPage() {
  const { t } = useTranslation('cost');
  const orgId = useOrgId();
  const [search, setSearch] = useState('');
  const [type, setType] = useState<AdjustmentType | ''>('');
  const [page, setPage] = useState(1);
  const [run, setRun] = useState(0);
  const [editing, setEditing] = useState<AdjustmentForm>();

  const adjustments = useQuery({
    queryKey: ['cost', 'adjustments', orgId, search, type, page, run],
    queryFn: ({ signal }) => costApi.adjustments(search, type, page, signal),
    retry: false,
    gcTime: 0,
  });
  useEffect(() => {
    if (adjustments.isError) showError(adjustments.error);
  }, [adjustments.isError, adjustments.error]);
  const rows = adjustments.isError ? [] : (adjustments.data?.records ?? []);
  const reload = () => setRun((n) => n + 1);

  const columns: ColumnDef<AdjustmentRow>[] = [
    { accessorKey: 'skuCode', header: t('openingAdjustment.cols.skuCode'), cell: (c) => text(c.row.original.skuCode) },
    {
      accessorKey: 'adjustmentType',
      header: t('openingAdjustment.cols.adjustmentType'),
      cell: (c) => t(c.row.original.adjustmentType === 'manual' ? 'openingAdjustment.types.manual' : 'openingAdjustment.types.opening'),
    },
    {
      accessorKey: 'amount',
      header: t('openingAdjustment.cols.amount'),
      meta: { align: 'end' },
      cell: (c) => formatAmount(c.row.original.amount, c.row.original.currencyCode),
    },
    { accessorKey: 'currencyCode', header: t('openingAdjustment.cols.currencyCode'), cell: (c) => text(c.row.original.currencyCode) },
    { accessorKey: 'reason', header: t('openingAdjustment.cols.reason'), cell: (c) => text(c.row.original.reason) },
    { accessorKey: 'effectiveDate', header: t('openingAdjustment.cols.effectiveDate'), cell: (c) => formatDate(c.row.original.effectiveDate) },
    { accessorKey: 'updatedAt', header: t('openingAdjustment.cols.updatedAt'), cell: (c) => formatDateTime(c.row.original.updatedAt) },
    {
      id: 'actions',
      header: t('actions'),
      cell: (c) => (
        <Button variant="link" size="sm" onClick={() => setEditing(formOf(c.row.original))}>
          {t('edit')}
        </Button>
      ),
    },
  ];

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={t('openingAdjustment.title')} description={t('openingAdjustment.description')} />
      <div className="flex flex-wrap items-center gap-2">
        <Input
          className="h-8 w-64"
          aria-label={t('openingAdjustment.searchPlaceholder')}
          placeholder={t('openingAdjustment.searchPlaceholder')}
          value={search}
          onChange={(e) => {
            setSearch(e.target.value);
            setPage(1);
          }}
        />
        <select
          aria-label={t('openingAdjustment.typeFilter')}
          className={selectClass}
          value={type}
          onChange={(e) => {
            setType(e.target.value as AdjustmentType | '');
            setPage(1);
          }}
        >
          <option value="">{t('openingAdjustment.allTypes')}</option>
          <option value="opening">{t('openingAdjustment.types.opening')}</option>
          <option value="manual">{t('openingAdjustment.types.manual')}</option>
        </select>
        <Button
          size="sm"
          onClick={() => {
            setPage(1);
            reload();
          }}
        >
          {t('query')}
        </Button>
        <Button size="sm" className="ml-auto" onClick={() => setEditing(emptyForm())}>
          {t('openingAdjustment.form.createTitle')}
        </Button>
      </div>
      {adjustments.isFetching && rows.length === 0 ? (
        <div className="flex justify-center py-10">
          <Spinner className="size-6" />
        </div>
      ) : (
        <DataTable
          columns={columns}
          rows={rows}
          loading={adjustments.isFetching}
          emptyText={t('openingAdjustment.empty')}
          ariaLabel={t('openingAdjustment.title')}
          page={page}
          pageSize={COST_PAGE_SIZE}
          total={adjustments.isError ? 0 : (adjustments.data?.total ?? 0)}
          onPageChange={setPage}
        />
      )}
      {editing && (
        <AdjustmentDialog
          initial={editing}
          onClose={() => setEditing(undefined)}
          onSaved={() => {
            setEditing(undefined);
            reload();
          }}
        />
      )}
    </div>
  );
}

import { keepPreviousData, useQuery } from '@tanstack/react-query';
import type { ColumnDef } from '@tanstack/react-table';
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { UnconvertedNote } from '@/components/feedback/UnconvertedNote';
import { showError } from '@/components/feedback/toasts';
import { EMPTY_VALUE, formatAmount } from '@/components/format/formatAmount';
import { formatNumber } from '@/components/format/formatNumber';
import { useOrgId } from '@/core/auth/useOrgId';
import { MonthField } from '@/components/dateField/MonthField';
import { settlementApi, type Dimension, type SummaryRecord } from '../settlementApi';
import { settlementKeys } from '../settlementKeys';
import { Filter, inputClass } from './centerParts';

export const DIMENSIONS: { value: Dimension; label: string }[] = [
  { value: 'sku', label: 'sku' },
  { value: 'msku', label: 'msku' },
  { value: 'asin', label: 'asin' },
  { value: 'parentasin', label: 'parentasin' },
  { value: 'categoryid', label: 'category' },
  { value: 'owner', label: 'owner' },
  { value: 'groupid', label: 'group' },
  { value: 'month', label: 'month' },
];

type Row = SummaryRecord & { id: string; isTotal?: boolean };
const MONEY_COLUMNS = [
  ['principal', 'principal'],
  ['commission', 'commission'],
  ['fbafee', 'fba'],
  ['refund', 'refund'],
  ['setincome', 'settleIncome'],
  ['income', 'income'],
  ['profit', 'profit'],
] as const;

/** Figures by a chosen dimension in yuan, a total row first; any change of a filter shows page 1. */
export function SummaryTab() {
  const { t } = useTranslation('settlement');
  const orgId = useOrgId();
  const [dimension, setDimension] = useState<Dimension>('sku');
  const [from, setFrom] = useState('');
  const [to, setTo] = useState('');
  const [page, setPage] = useState(1);
  const summary = useQuery({
    queryKey: settlementKeys.summary(orgId, dimension, from, to, page),
    queryFn: ({ signal }) => settlementApi.summary(dimension, from, to, page, signal),
    placeholderData: keepPreviousData,
  });
  useEffect(() => {
    if (summary.error) showError(summary.error);
  }, [summary.error]);

  const rows: Row[] = useMemo(() => {
    if (summary.isError || !summary.data) return [];
    const { records, totalRow } = summary.data;
    const listed = records.map((r, i) => ({ ...r, id: r.dimension ? `d-${r.dimension}` : `s-${i}` }));
    return totalRow && listed.length ? [{ ...totalRow, id: 'total', isTotal: true }, ...listed] : listed;
  }, [summary.data, summary.isError]);

  const columns: ColumnDef<Row>[] = useMemo(
    () => [
      {
        accessorKey: 'dimension',
        header: t('summary.cols.dimension'),
        cell: ({ row }) =>
          row.original.isTotal ? <strong>{t('summary.total')}</strong> : row.original.dimension?.trim() ? row.original.dimension : EMPTY_VALUE,
      },
      { accessorKey: 'orderAmount', header: t('summary.cols.orders'), meta: { align: 'end' }, cell: (c) => formatNumber(c.getValue()) },
      { accessorKey: 'sales', header: t('summary.cols.sales'), meta: { align: 'end' }, cell: (c) => formatNumber(c.getValue()) },
      ...MONEY_COLUMNS.map(
        ([key, label]): ColumnDef<Row> => ({
          accessorKey: key,
          header: t(`summary.cols.${label}`),
          meta: { align: 'end' },
          cell: (c) => formatAmount(c.getValue(), 'CNY'),
        }),
      ),
    ],
    [t],
  );

  const change = <V,>(set: (v: V) => void) => (value: V) => {
    set(value);
    setPage(1);
  };

  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-wrap items-end gap-3">
        <Filter label={t('summary.dimAria')}>
          {(id) => (
            <select id={id} className={inputClass} value={dimension} onChange={(e) => change(setDimension)(e.target.value as Dimension)}>
              {DIMENSIONS.map((d) => (
                <option key={d.value} value={d.value}>
                  {t(`summary.dims.${d.label}`)}
                </option>
              ))}
            </select>
          )}
        </Filter>
        <Filter label={t('summary.fromDate')}>{(id) => <MonthField id={id} value={from} onChange={(value) => change(setFrom)(value)} />}</Filter>
        <Filter label={t('summary.toDate')}>{(id) => <MonthField id={id} value={to} onChange={(value) => change(setTo)(value)} />}</Filter>
      </div>
      <UnconvertedNote unconverted={summary.data?.unconverted ?? []} />
      <DataTable
        columns={columns}
        rows={rows}
        loading={summary.isFetching}
        emptyText={t('summary.empty')}
        ariaLabel={t('summary.ariaLabel')}
        page={page}
        pageSize={20}
        total={summary.isError ? 0 : (summary.data?.total ?? 0)}
        onPageChange={setPage}
      />
    </div>
  );
}

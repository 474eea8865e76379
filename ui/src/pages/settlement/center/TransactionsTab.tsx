import { keepPreviousData, useQuery } from '@tanstack/react-query';
import type { ColumnDef } from '@tanstack/react-table';
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { showError } from '@/components/feedback/toasts';
import { EMPTY_VALUE, formatAmount } from '@/components/format/formatAmount';
import { formatDate } from '@/components/format/formatDate';
import { formatNumber } from '@/components/format/formatNumber';
import { useOrgId } from '@/core/auth/useOrgId';
import { DateField } from '@/components/dateField/DateField';
import { orDash } from '@/components/format/orDash';
import { settlementApi, type TransactionRecord } from '../settlementApi';
import { settlementKeys } from '../settlementKeys';
import { Filter, inputClass } from './centerParts';

type Row = TransactionRecord & { id: string };

/** The Amazon order behind a line: its own id when the service gives one, else the order id. */
export const orderOf = (t: TransactionRecord) => t.amazonOrderId?.trim() || t.orderId?.trim() || EMPTY_VALUE;

/** Single settlement lines in their own currency; every change of a filter shows page 1 of the new answer. */
export function TransactionsTab() {
  const { t } = useTranslation('settlement');
  const orgId = useOrgId();
  const [filter, setFilter] = useState({ fromDate: '', toDate: '', transactionKind: '', search: '' });
  const [page, setPage] = useState(1);
  const list = useQuery({
    queryKey: settlementKeys.transactions(orgId, filter, page),
    queryFn: ({ signal }) => settlementApi.transactions(filter, page, signal),
    placeholderData: keepPreviousData,
  });
  useEffect(() => {
    if (list.error) showError(list.error);
  }, [list.error]);
  const rows: Row[] = useMemo(
    () => (list.isError || !list.data ? [] : list.data.records.map((r, i) => ({ ...r, id: r.id ?? `t-${page}-${i}` }))),
    [list.data, list.isError, page],
  );

  const columns: ColumnDef<Row>[] = useMemo(
    () => [
      { accessorKey: 'postedDate', header: t('transactions.cols.postedDate'), cell: (c) => formatDate(c.getValue()) },
      { accessorKey: 'transactionKind', header: t('transactions.cols.kind'), cell: (c) => orDash(c.getValue()) },
      { accessorKey: 'amountDescription', header: t('transactions.cols.desc'), cell: (c) => orDash(c.getValue()) },
      { id: 'orderId', header: t('transactions.cols.order'), cell: ({ row }) => orderOf(row.original) },
      { accessorKey: 'sku', header: t('transactions.cols.sku'), cell: (c) => orDash(c.getValue()) },
      { accessorKey: 'asin', header: t('transactions.cols.asin'), cell: (c) => orDash(c.getValue()) },
      { accessorKey: 'quantity', header: t('transactions.cols.qty'), meta: { align: 'end' }, cell: (c) => formatNumber(c.getValue()) },
      {
        accessorKey: 'amount',
        header: t('transactions.cols.amount'),
        meta: { align: 'end' },
        cell: ({ row }) => formatAmount(row.original.amount, row.original.currency),
      },
      { accessorKey: 'marketplaceName', header: t('transactions.cols.market'), cell: (c) => orDash(c.getValue()) },
    ],
    [t],
  );

  const set = (key: keyof typeof filter) => (value: string) => {
    setFilter((f) => ({ ...f, [key]: value }));
    setPage(1);
  };

  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-wrap items-end gap-3">
        <Filter label={t('transactions.fromDate')}>
          {(id) => <DateField id={id} value={filter.fromDate} onChange={(value) => set('fromDate')(value)} />}
        </Filter>
        <Filter label={t('transactions.toDate')}>
          {(id) => <DateField id={id} value={filter.toDate} onChange={(value) => set('toDate')(value)} />}
        </Filter>
        <input
          aria-label={t('transactions.kindAria')}
          placeholder={t('transactions.kindPlaceholder')}
          className={inputClass}
          value={filter.transactionKind}
          onChange={(e) => set('transactionKind')(e.target.value)}
        />
        <input
          aria-label={t('transactions.searchAria')}
          placeholder={t('transactions.searchPlaceholder')}
          className={`${inputClass} w-56`}
          value={filter.search}
          onChange={(e) => set('search')(e.target.value)}
        />
      </div>
      <DataTable
        columns={columns}
        rows={rows}
        loading={list.isFetching}
        emptyText={t('transactions.empty')}
        ariaLabel={t('transactions.ariaLabel')}
        page={page}
        pageSize={20}
        total={list.isError ? 0 : (list.data?.total ?? 0)}
        onPageChange={setPage}
      />
    </div>
  );
}

import { keepPreviousData, useQuery, useQueryClient } from '@tanstack/react-query';
import type { ColumnDef } from '@tanstack/react-table';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { DataTable } from '@/components/dataTable/DataTable';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { formatAmount } from '@/components/format/formatAmount';
import { formatDate } from '@/components/format/formatDate';
import { Button } from '@/components/ui/Button';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { voucherEditorRoute, type VoucherOpening } from '@/pages/accounting/accountingRoutes';
import { settlementApi, type SettlementHead } from '../settlementApi';
import { settlementKeys, settlementMutations } from '../settlementKeys';
import { inputClass, orDash } from './centerParts';
import { SubjectMapDialog } from './SubjectMapDialog';

type Row = SettlementHead & { id: string };

/** Each settlement with its voucher: posted once as a draft summary voucher, opened from here. */
export function SettlementsTab() {
  const { t } = useTranslation('settlement');
  const orgId = useOrgId();
  const client = useQueryClient();
  const navigate = useNavigate();
  const [mapping, setMapping] = useState(false);
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);
  const list = useQuery({
    queryKey: settlementKeys.settlementPage(orgId, search, page),
    queryFn: ({ signal }) => settlementApi.settlements(search, page, signal),
    placeholderData: keepPreviousData,
  });
  useEffect(() => {
    if (list.error) showError(list.error);
  }, [list.error]);
  const post = useExclusiveMutation({ mutationKey: settlementMutations.post(orgId), mutationFn: (id: string) => settlementApi.post(id) });

  const openVoucher = (voucherId: string) => {
    const opening: VoucherOpening = { returnTo: { path: '/settlement/center' } };
    navigate(voucherEditorRoute(voucherId), { state: opening });
  };

  // Built each render: the cells call the current post and navigate.
  const columns: ColumnDef<Row>[] = [
    { accessorKey: 'settlementId', header: t('settlements.cols.settlementId') },
    { accessorKey: 'shopName', header: t('settlements.cols.store'), cell: (c) => orDash(c.getValue()) },
    { accessorKey: 'periodStart', header: t('settlements.cols.periodStart'), cell: (c) => formatDate(c.getValue()) },
    { accessorKey: 'periodEnd', header: t('settlements.cols.periodEnd'), cell: (c) => formatDate(c.getValue()) },
    { accessorKey: 'depositDate', header: t('settlements.cols.depositDate'), cell: (c) => formatDate(c.getValue()) },
    {
      accessorKey: 'totalAmount',
      header: t('settlements.cols.total'),
      meta: { align: 'end' },
      cell: ({ row }) => formatAmount(row.original.totalAmount, row.original.currency),
    },
    {
      id: 'voucher',
      header: t('settlements.cols.voucher'),
      cell: ({ row }) => {
        const s = row.original;
        if (s.voucherId && s.voucherLabel)
          return (
            <Button size="sm" variant="link" onClick={() => openVoucher(s.voucherId!)}>
              {t('settlements.openVoucher', { label: s.voucherLabel })}
            </Button>
          );
        return (
          <Button
            size="sm"
            variant="outline"
            disabled={post.pending}
            onClick={() =>
              post.run(s.settlementId, {
                onSuccess: async (answer) => {
                  showSuccess(t('settlements.posted', { label: answer.voucherLabel }));
                  await client.invalidateQueries({ queryKey: settlementKeys.settlements(orgId) });
                },
                onError: (error) => showError(error),
              })
            }
          >
            {t('settlements.post')}
          </Button>
        );
      },
    },
  ];
  const rows: Row[] = (list.isError ? [] : (list.data?.records ?? [])).map((s) => ({ ...s, id: s.settlementId }));

  return (
    <div className="flex flex-col gap-4">
      <p className="text-sm text-default-500">{t('settlements.hint')}</p>
      <div className="flex items-center justify-between gap-3">
        <input
          aria-label={t('settlements.searchAria')}
          placeholder={t('settlements.searchPlaceholder')}
          className={`${inputClass} w-64`}
          value={search}
          onChange={(e) => {
            setSearch(e.target.value);
            setPage(1);
          }}
        />
        <Button size="sm" variant="outline" onClick={() => setMapping(true)}>
          {t('settlements.mapping.open')}
        </Button>
      </div>
      <DataTable
        columns={columns}
        rows={rows}
        loading={list.isFetching}
        emptyText={t('settlements.empty')}
        ariaLabel={t('tabs.settlements')}
        page={page}
        pageSize={20}
        total={list.isError ? 0 : (list.data?.total ?? 0)}
        onPageChange={setPage}
      />
      <SubjectMapDialog open={mapping} onOpenChange={setMapping} />
    </div>
  );
}

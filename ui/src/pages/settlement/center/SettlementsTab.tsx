import { keepPreviousData, useQuery, useQueryClient } from '@tanstack/react-query';
import type { ColumnDef } from '@tanstack/react-table';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { DataTable } from '@/components/dataTable/DataTable';
import { MonthField } from '@/components/dateField/MonthField';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { formatAmount } from '@/components/format/formatAmount';
import { formatDate } from '@/components/format/formatDate';
import { Button } from '@/components/ui/Button';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { voucherEditorRoute, type VoucherOpening } from '@/pages/accounting/accountingRoutes';
import { orDash } from '@/components/format/orDash';
import { settlementApi, type PostedSettlement, type SettlementHead } from '../settlementApi';
import { settlementKeys, settlementMutations } from '../settlementKeys';
import { Filter, inputClass } from './centerParts';
import { SubjectMapDialog } from './SubjectMapDialog';

type Row = SettlementHead & { id: string };

/**
 * How another page opens this tab: the month-end checklist with a deposit month and only what is not yet posted, a
 * voucher with the settlement it was posted from searched.
 */
export interface SettlementTabOpening {
  month: string;
  notPosted: boolean;
  search?: string;
}

export function settlementTabOpeningOf(state: unknown): SettlementTabOpening | undefined {
  const carried = (state as { settlementTab?: Partial<SettlementTabOpening> } | null | undefined)?.settlementTab;
  if (!carried) return undefined;
  const month = typeof carried.month === 'string' && /^\d{4}-\d{2}$/.test(carried.month) ? carried.month : '';
  const search = typeof carried.search === 'string' ? carried.search : '';
  if (!month && !search) return undefined;
  return search ? { month, notPosted: carried.notPosted === true, search } : { month, notPosted: carried.notPosted === true };
}

/**
 * Each settlement with its voucher: posted once as a summary voucher pending review, opened from here. A month's
 * settlements not yet in the books are found by the filters and posted together.
 */
export function SettlementsTab({ opening }: { opening?: SettlementTabOpening }) {
  const { t } = useTranslation('settlement');
  const orgId = useOrgId();
  const client = useQueryClient();
  const navigate = useNavigate();
  const [mapping, setMapping] = useState(false);
  const [search, setSearch] = useState(opening?.search ?? '');
  const [month, setMonth] = useState(opening?.month ?? '');
  const [notPosted, setNotPosted] = useState(opening?.notPosted ?? false);
  const [page, setPage] = useState(1);
  const [chosen, setChosen] = useState<Set<string>>(new Set());
  const filter = { search, month, notPosted };
  const list = useQuery({
    queryKey: settlementKeys.settlementPage(orgId, filter, page),
    queryFn: ({ signal }) => settlementApi.settlements(filter, page, signal),
    placeholderData: keepPreviousData,
  });
  useEffect(() => {
    if (list.error) showError(list.error);
  }, [list.error]);
  const post = useExclusiveMutation({ mutationKey: settlementMutations.post(orgId), mutationFn: (id: string) => settlementApi.post(id) });
  const postChosen = useExclusiveMutation({
    mutationKey: settlementMutations.post(orgId),
    mutationFn: (ids: string[]) => settlementApi.postBatch(ids),
  });
  const refilter = (change: () => void) => {
    change();
    setPage(1);
    setChosen(new Set());
  };
  const told = (answer: PostedSettlement) => {
    showSuccess(t('settlements.posted', { label: answer.voucherLabel }));
    if (answer.note) showSuccess(answer.note);
  };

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
                  told(answer);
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
  // Only those still to post can be chosen; a posted one keeps its voucher.
  const postable = new Set(rows.filter((r) => !r.voucherLabel).map((r) => r.settlementId));
  const toPost = [...chosen].filter((id) => postable.has(id));
  const postAll = () =>
    postChosen.run(toPost, {
      onSuccess: async (answer) => {
        if (answer.posted > 0) showSuccess(t('settlements.batchPosted', { count: answer.posted }));
        for (const r of answer.results) {
          if (r.error) showError(new Error(`${r.settlementId}: ${r.error}`));
          else if (r.note) showSuccess(`${r.settlementId}: ${r.note}`);
        }
        setChosen(new Set());
        await client.invalidateQueries({ queryKey: settlementKeys.settlements(orgId) });
      },
      onError: (error) => showError(error),
    });

  return (
    <div className="flex flex-col gap-4">
      <p className="text-sm text-default-500">{t('settlements.hint')}</p>
      <div className="flex flex-wrap items-end justify-between gap-3">
        <div className="flex flex-wrap items-end gap-3">
          <input
            aria-label={t('settlements.searchAria')}
            placeholder={t('settlements.searchPlaceholder')}
            className={`${inputClass} w-64`}
            value={search}
            onChange={(e) => refilter(() => setSearch(e.target.value))}
          />
          <Filter label={t('settlements.month')}>
            {(id) => <MonthField id={id} value={month} onChange={(value) => refilter(() => setMonth(value))} />}
          </Filter>
          <label className="flex items-center gap-2 text-sm">
            <input type="checkbox" checked={notPosted} onChange={(e) => refilter(() => setNotPosted(e.target.checked))} />
            {t('settlements.notPosted')}
          </label>
        </div>
        <div className="flex items-center gap-2">
          <Button size="sm" disabled={toPost.length === 0 || postChosen.pending || post.pending} onClick={postAll}>
            {t('settlements.postChosen', { count: toPost.length })}
          </Button>
          <Button size="sm" variant="outline" onClick={() => setMapping(true)}>
            {t('settlements.mapping.open')}
          </Button>
        </div>
      </div>
      <DataTable
        columns={columns}
        rows={rows}
        selectionMode="multiple"
        selectedKeys={chosen}
        onSelectionChange={(keys) => setChosen(new Set([...keys].filter((id) => postable.has(id))))}
        selectLabel={t('settlements.choose')}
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

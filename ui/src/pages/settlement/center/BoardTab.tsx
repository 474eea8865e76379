import { useQuery } from '@tanstack/react-query';
import type { ColumnDef } from '@tanstack/react-table';
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { DataTable } from '@/components/dataTable/DataTable';
import { showError } from '@/components/feedback/toasts';
import { UnconvertedNote } from '@/components/feedback/UnconvertedNote';
import { formatAmount } from '@/components/format/formatAmount';
import { Spinner } from '@/components/Spinner';
import { Button } from '@/components/ui/Button';
import { useOrgId } from '@/core/auth/useOrgId';
import { MonthField } from '@/components/dateField/MonthField';
import { settlementApi } from '../settlementApi';
import { settlementKeys } from '../settlementKeys';
import { Filter } from './centerParts';

/** The board's metrics, in column order, with their label keys. */
export const BOARD_METRICS = [
  ['converted_total', 'settleIncome'],
  ['accountconverted_total', 'received'],
  ['in_principal', 'sales'],
  ['out_commission', 'commission'],
  ['out_fba', 'fba'],
  ['out_adv', 'adv'],
  ['out_other', 'otherOut'],
  ['in_sum', 'incomeSum'],
  ['out_sum', 'outSum'],
] as const;

interface BoardRow {
  id: string;
  month: string;
  values: Record<string, number | string | undefined>;
}

/** Month by month in yuan. It loads when shown and again only when "查询" is pressed. */
export function BoardTab() {
  const { t } = useTranslation('settlement');
  const orgId = useOrgId();
  const [from, setFrom] = useState('');
  const [to, setTo] = useState('');
  const [applied, setApplied] = useState({ from: '', to: '', run: 0 });
  const board = useQuery({
    queryKey: settlementKeys.board(orgId, applied.from, applied.to, applied.run),
    queryFn: ({ signal }) => settlementApi.board(applied.from, applied.to, signal),
  });
  useEffect(() => {
    if (board.error) showError(board.error);
  }, [board.error]);

  const rows: BoardRow[] = useMemo(() => {
    if (board.isError || !board.data) return [];
    const { times, maps } = board.data;
    return times.map((month) => ({
      id: month,
      month,
      values: Object.fromEntries(BOARD_METRICS.map(([metric]) => [metric, maps[metric]?.[month]])),
    }));
  }, [board.data, board.isError]);

  const columns: ColumnDef<BoardRow>[] = useMemo(
    () => [
      { accessorKey: 'month', header: t('overview.cols.month') },
      ...BOARD_METRICS.map(
        ([metric, label]): ColumnDef<BoardRow> => ({
          id: metric,
          header: t(`overview.cols.${label}`),
          meta: { align: 'end' },
          cell: ({ row }) => formatAmount(row.original.values[metric], 'CNY'),
        }),
      ),
    ],
    [t],
  );

  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-wrap items-end gap-3">
        <Filter label={t('overview.fromDate')}>{(id) => <MonthField id={id} value={from} onChange={(value) => setFrom(value)} />}</Filter>
        <Filter label={t('overview.toDate')}>{(id) => <MonthField id={id} value={to} onChange={(value) => setTo(value)} />}</Filter>
        <Button size="sm" onClick={() => setApplied((a) => ({ from, to, run: a.run + 1 }))}>
          {t('overview.query')}
        </Button>
      </div>
      {!board.isFetching && <UnconvertedNote unconverted={board.data?.unconverted ?? []} />}
      {board.isFetching ? (
        <div className="flex h-48 items-center justify-center gap-2 text-default-500" role="status">
          <Spinner className="size-5" />
          {t('loading')}
        </div>
      ) : (
        <DataTable columns={columns} rows={rows} emptyText={t('overview.empty')} ariaLabel={t('tabs.overview')} />
      )}
    </div>
  );
}

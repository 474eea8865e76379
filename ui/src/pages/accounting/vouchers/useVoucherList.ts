import { keepPreviousData, useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { accountingApi } from '../accountingApi';
import { accountingKeys } from '../accountingKeys';
import { INITIAL_VOUCHER_FILTER, voucherSearch, type VoucherFilter } from './voucherFilter';
import { selectedVoucherIds, voucherRows, type VoucherRow } from './voucherRows';

export interface VoucherList {
  /** The filter as edited; editing alone requests nothing. */
  filter: VoucherFilter;
  editFilter: (change: Partial<VoucherFilter>) => void;
  /** The filter last searched, at the page asked for: the rows, the pager and the export follow it. */
  applied: VoucherFilter;
  rows: VoucherRow[];
  /** Vouchers, not rows. */
  total: number;
  /** Asking the service; the rows shown meanwhile are the previous page's, under a loading veil. */
  loading: boolean;
  /** The vouchers ticked, by id; emptied whenever another page or search is shown. */
  selection: ReadonlySet<string>;
  setSelection: (selection: Set<string>) => void;
  selectedIds: string[];
  search: () => void;
  reset: () => void;
  goToPage: (page: number) => void;
}

/**
 * One page of vouchers with their entries, read through the request cache. The key carries the
 * organisation and the searched filter, so an answer is only ever shown for the search that asked
 * for it: a late answer to an earlier search fills its own cache entry and never the screen.
 */
export function useVoucherList(initial: VoucherFilter = INITIAL_VOUCHER_FILTER): VoucherList {
  const { t } = useTranslation('vouchers');
  const orgId = useOrgId();
  const client = useQueryClient();
  const [filter, setFilter] = useState<VoucherFilter>(initial);
  const [applied, setApplied] = useState<VoucherFilter>(initial);
  const [selection, setSelection] = useState<Set<string>>(() => new Set());
  const search = voucherSearch(applied);

  const list = useQuery({
    queryKey: accountingKeys.voucherList(orgId, search),
    queryFn: ({ signal }) => accountingApi.vouchers.list(search, signal),
    placeholderData: keepPreviousData,
  });

  // Texts are read when the failure arrives: a language switch must not show it again.
  const tRef = useRef(t);
  tRef.current = t;
  useEffect(() => {
    if (list.error) showError(list.error, tRef.current('list.loadFailed'));
  }, [list.error]);

  const rows = useMemo(() => voucherRows(list.data?.rows ?? []), [list.data]);

  /** Shows `next`; a search asks the service again even for a filter whose answer is still in the cache. */
  const show = (next: VoucherFilter, fresh: boolean) => {
    setApplied(next);
    setSelection(new Set());
    if (fresh) void client.invalidateQueries({ queryKey: accountingKeys.voucherList(orgId, voucherSearch(next)), exact: true });
  };

  return {
    filter,
    editFilter: useCallback((change: Partial<VoucherFilter>) => setFilter((current) => ({ ...current, ...change })), []),
    applied,
    rows,
    total: list.data?.total ?? 0,
    loading: list.isFetching,
    selection,
    setSelection,
    selectedIds: selectedVoucherIds(rows, selection),
    search: () => show({ ...filter, pageNum: 1 }, true),
    reset: () => {
      setFilter(INITIAL_VOUCHER_FILTER);
      show(INITIAL_VOUCHER_FILTER, true);
    },
    goToPage: (page: number) => show({ ...applied, pageNum: page }, false),
  };
}

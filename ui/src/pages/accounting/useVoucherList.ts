import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError } from '@/components/feedback/toasts';
import { api } from '@/core/api/api';
import { INITIAL_VOUCHER_FILTER, voucherListQuery, type VoucherFilter } from './voucherFilter';
import { voucherRows, type VoucherRow } from './voucherRows';
import type { VoucherPage, VoucherRecord } from './voucherTypes';

export interface VoucherList {
  /** The filter as edited; editing alone requests nothing. */
  filter: VoucherFilter;
  editFilter: (change: Partial<VoucherFilter>) => void;
  /** The filter the rows on screen answer: the one last searched, at the page shown. */
  applied: VoucherFilter;
  rows: VoucherRow[];
  /** Vouchers, not rows. */
  total: number;
  loading: boolean;
  search: () => void;
  reset: () => void;
  goToPage: (page: number) => void;
  /** The list shown, asked for again after an action changed its vouchers. */
  reload: () => Promise<void>;
}

/**
 * One page of vouchers with all their entries. Only the answer to the latest request is shown, so a
 * slow answer to an older search never replaces a newer one.
 */
export function useVoucherList(): VoucherList {
  const { t } = useTranslation('vouchers');
  const [filter, setFilter] = useState<VoucherFilter>(INITIAL_VOUCHER_FILTER);
  // What the rows on screen answer; the pager and reloads keep to it whatever is typed meanwhile.
  const [applied, setApplied] = useState<VoucherFilter>(INITIAL_VOUCHER_FILTER);
  const appliedRef = useRef(applied);
  const [vouchers, setVouchers] = useState<VoucherRecord[]>([]);
  const [total, setTotal] = useState(0);
  const [loading, setLoading] = useState(true);
  const latestRequest = useRef(0);
  // Read when an answer arrives: a language switch must not reload the list and lose its filter.
  const tRef = useRef(t);
  tRef.current = t;
  const filterRef = useRef(filter);
  filterRef.current = filter;

  const load = useCallback(
    async (wanted: VoucherFilter) => {
      const request = ++latestRequest.current;
      appliedRef.current = wanted;
      setApplied(wanted);
      setLoading(true);
      try {
        const page = await api.get<VoucherPage>('finance/accounting/vouchers/list', voucherListQuery(wanted));
        if (request !== latestRequest.current) return;
        setVouchers(Array.isArray(page?.rows) ? page.rows : []);
        setTotal(typeof page?.total === 'number' ? page.total : 0);
      } catch (error) {
        if (request !== latestRequest.current) return;
        setVouchers([]);
        setTotal(0);
        showError(error, tRef.current('list.loadFailed'));
      } finally {
        if (request === latestRequest.current) setLoading(false);
      }
    },
    [],
  );

  useEffect(() => {
    void load(INITIAL_VOUCHER_FILTER);
    // Answers that arrive after the page has gone are dropped.
    return () => void ++latestRequest.current;
  }, [load]);

  const rows = useMemo(() => voucherRows(vouchers), [vouchers]);

  return {
    filter,
    editFilter: useCallback((change: Partial<VoucherFilter>) => setFilter((current) => ({ ...current, ...change })), []),
    applied,
    rows,
    total,
    loading,
    search: () => void load({ ...filterRef.current, pageNum: 1 }),
    reset: () => {
      setFilter(INITIAL_VOUCHER_FILTER);
      void load(INITIAL_VOUCHER_FILTER);
    },
    goToPage: (page: number) => void load({ ...appliedRef.current, pageNum: page }),
    reload: () => load(appliedRef.current),
  };
}

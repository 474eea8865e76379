import { keepPreviousData, useQuery, useQueryClient, type QueryKey } from '@tanstack/react-query';
import { useCallback, useEffect, useRef, useState } from 'react';
import { showError } from '@/components/feedback/toasts';
import type { LedgerPage } from '../accountingApi';

export interface LedgerListInput<F extends { pageNum: number }, S, R> {
  /** The filter the page opens with (the initial one, or one handed over by another page). */
  opening: F;
  /** The filter Reset returns to. */
  initial: F;
  searchOf: (filter: F) => S;
  keyOf: (search: S) => QueryKey;
  read: (search: S, signal: AbortSignal) => Promise<LedgerPage<R>>;
  /** The toast text of a failure the service gave no message for. */
  failedText: () => string;
}

/**
 * A paged ledger read through the request cache: the filter being edited (editing asks nothing) and
 * the filter searched, whose key the answer is filed under, so a late answer to an earlier search never
 * lands on the screen. A failed read shows no rows and a total of 0.
 */
export function useLedgerList<F extends { pageNum: number }, S, R>({ opening, initial, searchOf, keyOf, read, failedText }: LedgerListInput<F, S, R>) {
  const client = useQueryClient();
  const [filter, setFilter] = useState<F>(opening);
  const [applied, setApplied] = useState<F>(opening);
  const search = searchOf(applied);

  const list = useQuery({
    queryKey: keyOf(search),
    queryFn: ({ signal }) => read(search, signal),
    placeholderData: keepPreviousData,
    // Opening the page reads the books afresh, whatever an earlier opening left in the cache.
    refetchOnMount: 'always',
  });

  // Texts are read when the failure arrives: a language switch must not show it again.
  const failedRef = useRef(failedText);
  failedRef.current = failedText;
  useEffect(() => {
    if (list.error) showError(list.error, failedRef.current());
  }, [list.error]);

  /** Shows `next`; a search asks the service again even when the cache holds an answer for it. */
  const show = (next: F, fresh: boolean) => {
    setApplied(next);
    if (fresh) void client.invalidateQueries({ queryKey: keyOf(searchOf(next)), exact: true });
  };

  const failed = list.isError;
  return {
    filter,
    editFilter: useCallback((change: Partial<F>) => setFilter((current) => ({ ...current, ...change })), []),
    applied,
    rows: failed ? [] : (list.data?.rows ?? []),
    total: failed ? 0 : (list.data?.total ?? 0),
    loading: list.isFetching,
    search: () => show({ ...filter, pageNum: 1 }, true),
    reset: () => {
      setFilter(initial);
      show(initial, true);
    },
    goToPage: (page: number) => show({ ...applied, pageNum: page }, false),
  };
}

import { keepPreviousData, useQuery, useQueryClient, type QueryKey } from '@tanstack/react-query';
import { useCallback, useEffect, useRef, useState } from 'react';
import { confirmAction } from '@/components/feedback/confirmAction';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import type { LedgerPage, LedgerSearch } from './ledgerApi';

export const LEDGER_PAGE_SIZE = 20;

export interface LedgerListOptions<Row, Body, Extra> {
  /** The ledger's key: every list page (and the summary) lives under it. */
  key: QueryKey;
  mutationKey: QueryKey;
  load: (search: LedgerSearch, signal: AbortSignal) => Promise<{ page: LedgerPage<Row>; extra: Extra }>;
  save: (body: Body) => Promise<unknown>;
  remove: (id: string) => Promise<unknown>;
  texts: () => { saved: string; deleted: string };
  /** A failed load leaves the total as it was (true) or sets it to 0. */
  keepTotalOnError?: boolean;
}

type Change<Body> = { kind: 'save'; body: Body } | { kind: 'delete'; id: string };

/**
 * A hand-kept ledger's list: the search (and status) filter, the page, the rows with their total
 * and whatever else is loaded with them, and its save and delete with their toasts. Every change
 * of a filter returns to page 1 and loads; a delete asks first and reloads the current page.
 */
export function useLedgerList<Row, Body, Extra>(options: LedgerListOptions<Row, Body, Extra>) {
  const client = useQueryClient();
  const [search, setSearchState] = useState('');
  const [status, setStatusState] = useState('');
  const [page, setPage] = useState(1);
  // Bumped by the query button, so that it loads afresh even what is still cached.
  const [round, setRound] = useState(0);
  const [lastTotal, setLastTotal] = useState(0);
  const optionsRef = useRef(options);
  optionsRef.current = options;

  const applied: LedgerSearch = { search: search.trim(), status, page, limit: LEDGER_PAGE_SIZE };
  const list = useQuery({
    // The key carries the search asked for, so the answer on screen is always the latest search's.
    queryKey: [...options.key, 'list', applied, round],
    queryFn: ({ signal }) => optionsRef.current.load(applied, signal),
    placeholderData: keepPreviousData,
  });
  useEffect(() => {
    if (list.data && !list.isPlaceholderData) setLastTotal(list.data.page.total);
  }, [list.data, list.isPlaceholderData]);
  useEffect(() => {
    if (list.error) showError(list.error);
  }, [list.error]);

  const reload = useCallback(() => client.invalidateQueries({ queryKey: optionsRef.current.key }), [client]);
  const change = useExclusiveMutation({
    mutationKey: options.mutationKey,
    mutationFn: (c: Change<Body>) => (c.kind === 'save' ? optionsRef.current.save(c.body) : optionsRef.current.remove(c.id)),
  });

  const failed = list.isError;
  return {
    search,
    setSearch: (next: string) => {
      setSearchState(next);
      setPage(1);
    },
    status,
    setStatus: (next: string) => {
      setStatusState(next);
      setPage(1);
    },
    page,
    setPage,
    /** The query button: page 1, loaded again even when already showing it. */
    query: () => {
      setPage(1);
      setRound((r) => r + 1);
    },
    rows: failed ? [] : (list.data?.page.records ?? []),
    total: failed ? (options.keepTotalOnError ? lastTotal : 0) : (list.data?.page.total ?? 0),
    /** What was loaded beside the page (the previous answer's while the next loads). */
    extra: list.data?.extra,
    loading: list.isFetching,
    pending: change.pending,
    /** onDone closes the dialog; a failure keeps it open. */
    save: (body: Body, onDone: () => void) =>
      change.run(
        { kind: 'save', body },
        {
          onSuccess: async () => {
            showSuccess(optionsRef.current.texts().saved);
            onDone();
            await reload();
          },
          onError: (error) => showError(error),
        },
      ),
    /** Asks first; nothing is sent when the user declines or another change is in flight. */
    remove: (id: string, question: string) => {
      if (change.inFlight()) return;
      if (!confirmAction(question)) return;
      change.run(
        { kind: 'delete', id },
        {
          onSuccess: async () => {
            showSuccess(optionsRef.current.texts().deleted);
            await reload();
          },
          onError: (error) => showError(error),
        },
      );
    },
  };
}

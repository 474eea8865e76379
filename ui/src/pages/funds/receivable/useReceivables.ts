import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { showError } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { fundsKeys } from '../fundsKeys';
import { EMPTY_SUMMARY, receivableApi, type ReceivableSummary } from './receivableApi';

export const RECEIVABLE_PAGE_SIZE = 20;

/**
 * A page of the report and its summary, loaded together. Under the funds keys, so a confirmed
 * receipt (which reloads everything funds shows) reloads the report too. A failed load empties the
 * list but leaves the cards at the last summary that arrived.
 */
export function useReceivables() {
  const orgId = useOrgId();
  const [search, setSearchState] = useState('');
  const [page, setPage] = useState(1);
  const [summary, setSummary] = useState<ReceivableSummary>(EMPTY_SUMMARY);
  // Bumped by the query button, so that it loads afresh even what is still cached.
  const [round, setRound] = useState(0);

  const report = useQuery({
    queryKey: [...fundsKeys.all(orgId), 'receivables', search.trim(), page, round],
    queryFn: async ({ signal }) => {
      const [list, sums] = await Promise.all([receivableApi.list(search, page, RECEIVABLE_PAGE_SIZE, signal), receivableApi.summary(signal)]);
      return { list, summary: sums };
    },
    placeholderData: keepPreviousData,
  });
  useEffect(() => {
    if (report.data && !report.isPlaceholderData) setSummary(report.data.summary);
  }, [report.data, report.isPlaceholderData]);
  useEffect(() => {
    if (report.error) showError(report.error);
  }, [report.error]);

  const rows = report.isError ? [] : (report.data?.list.records ?? []);
  return {
    search,
    setSearch: (next: string) => {
      setSearchState(next);
      setPage(1);
    },
    page,
    setPage,
    /** The query button: page 1, loaded again even when already showing it. */
    query: () => {
      setPage(1);
      setRound((r) => r + 1);
    },
    rows,
    total: report.isError ? 0 : (report.data?.list.total ?? 0),
    summary,
    loading: report.isFetching,
  };
}

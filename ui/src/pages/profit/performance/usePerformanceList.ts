import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { useOrgId } from '@/core/auth/useOrgId';
import { FinanceApiError } from '@/core/api/FinanceApiError';
import { EMPTY_FILTER, performanceApi, type PerformanceFilter, type PerformanceTab } from './performanceApi';

/**
 * One tab's list: the filter being typed apart from the one last applied, which every load uses.
 * A failed load shows no rows and a total of 0, with the service's reason or the tab's own text.
 */
export function usePerformanceList(tab: PerformanceTab, fallbackError: string) {
  const orgId = useOrgId();
  const [typed, setTyped] = useState<PerformanceFilter>(EMPTY_FILTER);
  const [applied, setApplied] = useState<PerformanceFilter>(EMPTY_FILTER);
  const [page, setPage] = useState(1);
  // Applying the same filter again on page 1 must still load, so every query has its own number.
  const [run, setRun] = useState(0);

  const list = useQuery({
    queryKey: ['performance', orgId, tab, applied, page, run],
    queryFn: ({ signal }) => performanceApi.list(tab, applied, page, signal),
    retry: false,
    gcTime: 0,
  });

  const error = list.isError ? (list.error instanceof FinanceApiError && list.error.message ? list.error.message : fallbackError) : '';
  return {
    typed,
    setTyped: (patch: Partial<PerformanceFilter>) => setTyped((current) => ({ ...current, ...patch })),
    apply: () => {
      setApplied(typed);
      setPage(1);
      setRun((n) => n + 1);
    },
    page,
    setPage,
    rows: list.isError ? [] : (list.data?.records ?? []),
    total: list.isError ? 0 : (list.data?.total ?? 0),
    loading: list.isFetching,
    error: list.isFetching ? '' : error,
  };
}

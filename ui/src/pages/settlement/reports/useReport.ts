import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import type { UnconvertedMoney } from '@/components/feedback/readUnconverted';
import { showError } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import type { ReportLoad } from './reportsApi';
import { reportsKeys } from './reportsKeys';

export interface ReportState<R, S, F extends Record<string, string>> {
  filter: F;
  page: number;
  rows: R[];
  total: number;
  summary: S;
  /** Money the summary left out for want of a rate, kept with the summary it belongs to. */
  unconverted: UnconvertedMoney[];
  loading: boolean;
  /** A new search text or filter value: back to page 1, loaded at once. */
  setFilter: (key: keyof F, value: string) => void;
  /** The query button: page 1 again, asked again even when nothing changed. */
  query: () => void;
  setPage: (page: number) => void;
}

/**
 * One report's load: its list and its summary asked together for the search, filters and page on
 * screen. The key carries all three, so an answer to an earlier search lands in its own entry and
 * never replaces what the last one shows. A failed load empties the list but keeps the total and
 * the summary of the last good one.
 */
export function useReport<R, S, F extends Record<string, string>>(
  report: string,
  initialFilter: F,
  defaults: S,
  load: (filter: F, page: number, signal: AbortSignal) => Promise<ReportLoad<R, S>>,
): ReportState<R, S, F> {
  const orgId = useOrgId();
  const [filter, setFilterState] = useState(initialFilter);
  const [page, setPage] = useState(1);
  const [run, setRun] = useState(0);
  const [kept, setKept] = useState<{ total: number; summary: S; unconverted: UnconvertedMoney[] }>({ total: 0, summary: defaults, unconverted: [] });
  const answer = useQuery({
    queryKey: reportsKeys.load(orgId, report, filter, page, run),
    queryFn: ({ signal }) => load(filter, page, signal),
    placeholderData: keepPreviousData,
  });

  const fresh = answer.data && !answer.isPlaceholderData ? answer.data : undefined;
  useEffect(() => {
    if (fresh) setKept({ total: fresh.total, summary: fresh.summary, unconverted: fresh.unconverted });
  }, [fresh]);
  useEffect(() => {
    if (answer.error) showError(answer.error);
  }, [answer.error]);

  return {
    filter,
    page,
    rows: answer.isError || !answer.data ? [] : answer.data.records,
    total: fresh ? fresh.total : kept.total,
    summary: fresh ? fresh.summary : kept.summary,
    unconverted: fresh ? fresh.unconverted : kept.unconverted,
    loading: answer.isFetching,
    setFilter: (key, value) => {
      setFilterState((f) => ({ ...f, [key]: value }));
      setPage(1);
    },
    query: () => {
      setPage(1);
      setRun((r) => r + 1);
    },
    setPage,
  };
}

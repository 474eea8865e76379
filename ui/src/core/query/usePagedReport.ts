import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { showError } from '@/components/feedback/toasts';

export interface ReportPage<Row> {
  records: Row[];
  total: number;
}

export interface PagedReportOptions<Row, Summary> {
  /** The report's key, with the organisation in it. */
  queryKey: readonly unknown[];
  emptySummary: Summary;
  list: (page: number, signal: AbortSignal) => Promise<ReportPage<Row>>;
  summary: (signal: AbortSignal) => Promise<Summary>;
}

/**
 * A read-only report of summary cards over a paged list: each page is loaded together with the
 * summary, and shown once both have arrived. A failed load shows its reason and empties the list,
 * but the total and the summary stay at the last ones that arrived, so the pager and the cards do
 * not jump to zero on a passing failure.
 */
export function usePagedReport<Row, Summary>({ queryKey, emptySummary, list, summary }: PagedReportOptions<Row, Summary>) {
  const [page, setPage] = useState(1);
  const [shown, setShown] = useState<{ summary: Summary; total: number }>({ summary: emptySummary, total: 0 });

  const report = useQuery({
    queryKey: [...queryKey, page],
    queryFn: async ({ signal }) => {
      const [rows, sums] = await Promise.all([list(page, signal), summary(signal)]);
      return { rows, summary: sums };
    },
    placeholderData: keepPreviousData,
  });
  useEffect(() => {
    if (report.data && !report.isPlaceholderData) setShown({ summary: report.data.summary, total: report.data.rows.total });
  }, [report.data, report.isPlaceholderData]);
  useEffect(() => {
    if (report.error) showError(report.error);
  }, [report.error]);

  return {
    page,
    setPage,
    rows: report.isError ? [] : (report.data?.rows.records ?? []),
    total: shown.total,
    summary: shown.summary,
    loading: report.isFetching,
  };
}

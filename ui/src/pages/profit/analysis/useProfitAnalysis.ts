import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { showError } from '@/components/feedback/toasts';
import type { BusinessScope } from '@/components/scopePicker/scopeRules';
import { useOrgId } from '@/core/auth/useOrgId';
import { isEmptySummary, isValidPeriod, previousMonth } from './analysisRules';
import { profitAnalysisApi, type AnalysisDimension, type AnalysisRow } from './profitAnalysisApi';

export interface AnalysisFilters {
  fromDate: string;
  toDate: string;
  scope: BusinessScope;
  dimension: AnalysisDimension;
  unresolvedOnly: boolean;
  page: number;
}

const initialFilters = (): AnalysisFilters => ({
  ...previousMonth(),
  scope: { currency: 'USD' },
  dimension: 'order',
  unresolvedOnly: false,
  page: 1,
});

const NO_ROWS: AnalysisRow[] = [];

const analysisKey = (orgId: string, filters: AnalysisFilters) => ['profit', orgId, 'analysis', filters] as const;

async function loadAnalysis(filters: AnalysisFilters, signal: AbortSignal) {
  const [list, summary] = await Promise.all([profitAnalysisApi.list(filters, signal), profitAnalysisApi.summary(filters, signal)]);
  return { ...list, summary: summary && !isEmptySummary(summary, list.total) ? summary : null };
}

/**
 * The question and its answer. The key carries the whole question, so every change of it asks again,
 * only the answer to the question on screen is shown, and the load it replaced is cancelled. A period
 * whose start is after its end asks nothing and shows no answer.
 */
export function useProfitAnalysis() {
  const orgId = useOrgId();
  const client = useQueryClient();
  const [filters, setFilters] = useState(initialFilters);

  const answer = useQuery({
    queryKey: analysisKey(orgId, filters),
    queryFn: ({ signal }) => loadAnalysis(filters, signal),
    enabled: isValidPeriod(filters.fromDate, filters.toDate),
  });

  useEffect(() => {
    if (answer.error) showError(answer.error);
  }, [answer.error]);

  const shown = answer.isError ? undefined : answer.data;
  const summary = shown?.summary ?? null;
  return {
    filters,
    rows: shown?.records ?? NO_ROWS,
    total: shown?.total ?? 0,
    summary,
    loading: answer.isFetching,
    /** The currency amounts are written in: the answer's, else the scope's, else dollars. */
    currency: summary?.currency || filters.scope.currency || 'USD',
    setScope: (scope: BusinessScope) => setFilters((f) => ({ ...f, scope, page: 1 })),
    setFromDate: (fromDate: string) => setFilters((f) => ({ ...f, fromDate, page: 1 })),
    setToDate: (toDate: string) => setFilters((f) => ({ ...f, toDate, page: 1 })),
    setDimension: (dimension: AnalysisDimension) => setFilters((f) => ({ ...f, dimension, unresolvedOnly: false, page: 1 })),
    toggleUnresolved: () => setFilters((f) => ({ ...f, dimension: 'sku', unresolvedOnly: !f.unresolvedOnly, page: 1 })),
    setPage: (page: number) => setFilters((f) => ({ ...f, page })),
    // The answer on screen goes first, as for any new question: the cards never show figures the service is being asked again.
    query: () => void client.resetQueries({ queryKey: analysisKey(orgId, filters), exact: true }),
  };
}

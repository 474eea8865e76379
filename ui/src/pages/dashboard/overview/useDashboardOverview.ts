import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { errorMessage } from '@/components/feedback/errorMessage';
import { showError } from '@/components/feedback/toasts';
import type { BusinessScope } from '@/components/scopePicker/scopeRules';
import { useOrgId } from '@/core/auth/useOrgId';
import { dashboardApi, overviewRequest, type Granularity, type OverviewQuery, type OverviewRequest } from './dashboardApi';
import { presetRange, type RangePreset } from './rangePresets';
import { readOverview } from './readOverview';

export interface DashboardFilters extends OverviewQuery {
  /** The last preset chosen; editing a date by hand leaves it as it was. */
  preset: RangePreset;
}

const initialFilters = (): DashboardFilters => ({ scope: { currency: 'USD' }, preset: '30d', ...presetRange('30d'), granularity: 'month' });

const overviewKey = (orgId: string, request: OverviewRequest) => ['dashboard', orgId, 'overview', request] as const;

/**
 * The filters and the overview they select. The key carries the request, so every filter change asks
 * again, only the answer to the filters on screen is shown, and the load it replaced is cancelled.
 */
export function useDashboardOverview() {
  const orgId = useOrgId();
  const client = useQueryClient();
  const [filters, setFilters] = useState(initialFilters);
  const request = overviewRequest(filters);

  const overview = useQuery({
    queryKey: overviewKey(orgId, request),
    // An answer without an overview is kept as null: the cache takes no undefined.
    queryFn: async ({ signal }) => readOverview(await dashboardApi.overview(request, signal)) ?? null,
  });

  useEffect(() => {
    if (overview.error) showError(overview.error);
  }, [overview.error]);

  const data = overview.isError ? undefined : (overview.data ?? undefined);
  return {
    filters,
    data,
    error: overview.isError ? errorMessage(overview.error) : undefined,
    loading: overview.isFetching,
    /** The currency amounts are written in: the answer's, else the scope's, else dollars. */
    currency: data?.currency || filters.scope.currency || 'USD',
    setScope: (scope: BusinessScope) => setFilters((f) => ({ ...f, scope })),
    choosePreset: (preset: RangePreset) => setFilters((f) => ({ ...f, preset, ...presetRange(preset) })),
    setFromDate: (fromDate: string) => setFilters((f) => ({ ...f, fromDate })),
    setToDate: (toDate: string) => setFilters((f) => ({ ...f, toDate })),
    setGranularity: (granularity: Granularity) => setFilters((f) => ({ ...f, granularity })),
    // The figures on screen go first, as for new filters: a refresh never shows the old ones as if they were its answer.
    refresh: () => void client.resetQueries({ queryKey: overviewKey(orgId, request), exact: true }),
  };
}

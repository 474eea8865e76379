import { useCallback, useEffect, useRef, useState } from 'react';
import { errorMessage } from '@/components/feedback/errorMessage';
import { showError } from '@/components/feedback/toasts';
import type { BusinessScope } from '@/components/scopePicker/scopeRules';
import { useOrgId } from '@/core/auth/useOrgId';
import { dashboardApi, overviewRequest, type Granularity, type OverviewQuery } from './dashboardApi';
import { presetRange, type RangePreset } from './rangePresets';
import { readOverview, type DashboardOverview } from './readOverview';

export interface DashboardFilters extends OverviewQuery {
  /** The last preset chosen; editing a date by hand leaves it as it was. */
  preset: RangePreset;
}

const initialFilters = (): DashboardFilters => ({ scope: { currency: 'USD' }, preset: '30d', ...presetRange('30d'), granularity: 'month' });

interface OverviewState {
  data?: DashboardOverview;
  error?: string;
  loading: boolean;
}

/**
 * The filters and the overview they select. Every filter change and every refresh sends a new call,
 * and only the latest call's answer is shown: each call takes the next number of a counter, and an
 * answer whose number is no longer the latest (or that arrives after the page closed) is dropped.
 */
export function useDashboardOverview() {
  const orgId = useOrgId();
  const [filters, setFilters] = useState(initialFilters);
  const [round, setRound] = useState(0);
  const [state, setState] = useState<OverviewState>({ loading: true });
  const latestCall = useRef(0);
  const open = useRef(true);

  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
    };
  }, []);

  const request = overviewRequest(filters);
  const requestKey = JSON.stringify(request);

  const load = useCallback(async (body: ReturnType<typeof overviewRequest>) => {
    const call = ++latestCall.current;
    const current = () => call === latestCall.current && open.current;
    setState({ loading: true });
    try {
      const data = readOverview(await dashboardApi.overview(body));
      if (current()) setState({ data, loading: false });
    } catch (error) {
      if (!current()) return;
      setState({ error: errorMessage(error), loading: false });
      showError(error);
    }
  }, []);

  useEffect(() => {
    void load(JSON.parse(requestKey));
  }, [load, requestKey, orgId, round]);

  return {
    filters,
    ...state,
    /** The currency amounts are written in: the answer's, else the scope's, else dollars. */
    currency: state.data?.currency || filters.scope.currency || 'USD',
    setScope: (scope: BusinessScope) => setFilters((f) => ({ ...f, scope })),
    choosePreset: (preset: RangePreset) => setFilters((f) => ({ ...f, preset, ...presetRange(preset) })),
    setFromDate: (fromDate: string) => setFilters((f) => ({ ...f, fromDate })),
    setToDate: (toDate: string) => setFilters((f) => ({ ...f, toDate })),
    setGranularity: (granularity: Granularity) => setFilters((f) => ({ ...f, granularity })),
    refresh: () => setRound((r) => r + 1),
  };
}

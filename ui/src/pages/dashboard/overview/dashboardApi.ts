import type { BusinessScope } from '@/components/scopePicker/scopeRules';
import { api } from '@/core/api/api';

export type Granularity = 'day' | 'week' | 'month';

/** What the page asks for: the business scope, the date range and the size of a trend bucket. */
export interface OverviewQuery {
  scope: BusinessScope;
  fromDate: string;
  toDate: string;
  granularity: Granularity;
}

export interface OverviewRequest {
  scope?: BusinessScope;
  fromDate?: string;
  toDate?: string;
  granularity: Granularity;
}

const hasMember = (scope: BusinessScope) => Object.values(scope).some((value) => (Array.isArray(value) ? value.length > 0 : Boolean(value)));

/** The body of the overview call: a scope with no member and an empty date are left out, not sent empty. */
export function overviewRequest({ scope, fromDate, toDate, granularity }: OverviewQuery): OverviewRequest {
  return {
    ...(hasMember(scope) ? { scope } : {}),
    ...(fromDate ? { fromDate } : {}),
    ...(toDate ? { toDate } : {}),
    granularity,
  };
}

export const dashboardApi = {
  /** The raw answer; `readOverview` turns it into what the page shows. */
  overview: (request: OverviewRequest, signal?: AbortSignal) =>
    api.request<unknown>('finance/erp/dashboard/overview', { method: 'POST', body: request, signal }),
};

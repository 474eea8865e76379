import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { errorMessage } from '@/components/feedback/errorMessage';
import { formatDate } from '@/components/format/formatDate';
import { useOrgId } from '@/core/auth/useOrgId';
import { periodApi, periodRequest, type AppliedQuery } from './periodApi';

export function initialQuery(scope: URLSearchParams, today: string = formatDate(new Date())): AppliedQuery {
  return { from: scope.get('from') || today, to: scope.get('to') || today, page: 1, inheritWindow: true };
}

// The page's texts are fixed Chinese in both languages; this one stands where a failure says nothing.
const FAILED = '查询失败';

const periodKey = (orgId: string, body: Record<string, string | number>) => ['profit', orgId, 'period', body] as const;

/**
 * The applied query and what the service answered for it. The key carries the request, so an answer
 * to an older query is never shown and its load is cancelled. Nothing is kept once the view leaves a
 * query (`gcTime: 0`): every change of the applied query, a page back included, starts from an
 * empty result and asks again.
 */
export function useProfitPeriod(scope: URLSearchParams) {
  const orgId = useOrgId();
  const client = useQueryClient();
  const [applied, setApplied] = useState(() => initialQuery(scope));
  const body = periodRequest(scope, applied);

  const period = useQuery({
    queryKey: periodKey(orgId, body),
    // An empty answer is kept as null: the cache takes no undefined.
    queryFn: async ({ signal }) => (await periodApi.period(body, signal)) ?? null,
    gcTime: 0,
  });

  return {
    applied,
    answer: period.isError ? null : (period.data ?? null),
    error: period.isError ? errorMessage(period.error) || FAILED : null,
    busy: period.isFetching,
    /** The user's own dates: the link's named window stops applying. */
    submitDates: (from: string, to: string) => {
      const next = { from, to, page: 1, inheritWindow: false };
      setApplied(next);
      // Applying the query already shown asks again too, from an empty result.
      void client.resetQueries({ queryKey: periodKey(orgId, periodRequest(scope, next)), exact: true });
    },
    goToPage: (page: number) => setApplied((a) => ({ ...a, page })),
  };
}

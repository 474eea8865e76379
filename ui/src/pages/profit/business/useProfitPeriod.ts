import { useEffect, useState } from 'react';
import { formatDate } from '@/components/format/formatDate';
import { periodApi, periodRequest, type AppliedQuery, type PeriodAnswer } from './periodApi';

export interface ProfitPeriodState {
  applied: AppliedQuery;
  answer: PeriodAnswer | null;
  error: string | null;
  busy: boolean;
}

export function initialQuery(scope: URLSearchParams, today: string = formatDate(new Date())): AppliedQuery {
  return { from: scope.get('from') || today, to: scope.get('to') || today, page: 1, inheritWindow: true };
}

const errorText = (error: unknown) => (error instanceof Error && error.message ? error.message : '查询失败');

/**
 * The applied query and what the service answered for it. Every change of the applied query clears
 * the last answer and asks again; an answer to an older query, or one arriving after the view went,
 * is dropped.
 */
export function useProfitPeriod(scope: URLSearchParams) {
  const [applied, setApplied] = useState(() => initialQuery(scope));
  const [answer, setAnswer] = useState<PeriodAnswer | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(true);

  useEffect(() => {
    const controller = new AbortController();
    setAnswer(null);
    setError(null);
    setBusy(true);
    periodApi.period(periodRequest(scope, applied), controller.signal).then(
      (got) => {
        if (controller.signal.aborted) return;
        setAnswer(got);
        setBusy(false);
      },
      (failure: unknown) => {
        if (controller.signal.aborted) return;
        setError(errorText(failure));
        setBusy(false);
      },
    );
    return () => controller.abort();
  }, [scope, applied]);

  return {
    applied,
    answer,
    error,
    busy,
    /** The user's own dates: the link's named window stops applying. */
    submitDates: (from: string, to: string) => setApplied({ from, to, page: 1, inheritWindow: false }),
    goToPage: (page: number) => setApplied((a) => ({ ...a, page })),
  };
}

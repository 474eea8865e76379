import { keepPreviousData, useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { accountingApi, AMOUNT_TYPES, type AmountType, type BalanceAnswer, type OriginalFigure, type PeriodRecord, type SubjectRecord } from '../accountingApi';
import { accountingKeys } from '../accountingKeys';
import { balanceRows, balanceTotals, choosePeriod, chooseSubjects, type BalanceColumns, type BalanceRow } from './subjectBalanceRows';

export interface SubjectBalanceFilter {
  subjectId: string | null;
  periodId: string | null;
}

export const EMPTY_BALANCE_FILTER: SubjectBalanceFilter = { subjectId: null, periodId: null };

export interface ReferenceLists {
  subjects: SubjectRecord[];
  periods: PeriodRecord[];
}

export interface SubjectBalanceLoad {
  rows: BalanceRow[];
  /** Null when there are no rows: the totals bar is not shown. */
  totals: BalanceColumns | null;
}

const NOTHING: SubjectBalanceLoad = { rows: [], totals: null };

/**
 * One load of the trial balance. The chart and the periods are fetched on the first load and kept in
 * `held` for the page's life; then the period and the subjects are chosen and the four amounts asked
 * for at once: four single-subject questions when one subject is chosen, else four for all codes. Any
 * failure fails the whole load.
 */
export async function loadSubjectBalances(filter: SubjectBalanceFilter, held: { current: ReferenceLists | null }, signal?: AbortSignal): Promise<SubjectBalanceLoad> {
  if (!held.current) {
    const [subjects, periods] = await Promise.all([accountingApi.subjectBalances.subjects(signal), accountingApi.subjectBalances.periods(signal)]);
    held.current = { subjects, periods };
  }
  const { subjects: chart, periods } = held.current;
  const periodCode = choosePeriod(periods, filter.periodId)?.periodCode?.trim();
  if (!periodCode) return NOTHING;
  const subjects = chooseSubjects(chart, filter.subjectId);
  if (subjects.length === 0) return NOTHING;
  const codes = subjects.map((s) => String(s.subjectCode));

  const ask = (amountType: AmountType): Promise<BalanceAnswer> =>
    filter.subjectId && subjects.length === 1
      ? accountingApi.subjectBalances.one({ period: periodCode, subjectCode: codes[0], amountType }, signal)
      : accountingApi.subjectBalances.many({ startPeriod: periodCode, subjectCodes: codes, amountType }, signal);
  const answers = await Promise.all(AMOUNT_TYPES.map(ask));
  const amounts = Object.fromEntries(AMOUNT_TYPES.map((type, i) => [type, answers[i].amounts])) as Record<AmountType, Record<string, unknown>>;
  const originals = Object.fromEntries(AMOUNT_TYPES.map((type, i) => [type, answers[i].originals])) as Record<AmountType, Record<string, OriginalFigure>>;
  const rows = balanceRows(subjects, periodCode, amounts, originals);
  return { rows, totals: rows.length ? balanceTotals(rows, chart) : null };
}

/** The subject balance page's filter and loads. A failed load leaves no rows and no totals. */
export function useSubjectBalance() {
  const { t } = useTranslation('ledger');
  const orgId = useOrgId();
  const client = useQueryClient();
  const [filter, setFilter] = useState<SubjectBalanceFilter>(EMPTY_BALANCE_FILTER);
  const [applied, setApplied] = useState<SubjectBalanceFilter>(EMPTY_BALANCE_FILTER);
  const held = useRef<ReferenceLists | null>(null);

  const load = useQuery({
    queryKey: accountingKeys.subjectBalance(orgId, applied),
    queryFn: ({ signal }) => loadSubjectBalances(applied, held, signal),
    placeholderData: keepPreviousData,
    refetchOnMount: 'always',
  });

  const tRef = useRef(t);
  tRef.current = t;
  useEffect(() => {
    if (load.error) showError(load.error, tRef.current('subjectBalance.loadFailed'));
  }, [load.error]);

  const show = (next: SubjectBalanceFilter) => {
    setApplied(next);
    void client.invalidateQueries({ queryKey: accountingKeys.subjectBalance(orgId, next), exact: true });
  };

  const shown = load.isError ? NOTHING : (load.data ?? NOTHING);
  return {
    filter,
    editFilter: useCallback((change: Partial<SubjectBalanceFilter>) => setFilter((current) => ({ ...current, ...change })), []),
    applied,
    rows: shown.rows,
    totals: shown.totals,
    loading: load.isFetching,
    search: () => show(filter),
    reset: () => {
      setFilter(EMPTY_BALANCE_FILTER);
      show(EMPTY_BALANCE_FILTER);
    },
  };
}

import { useCallback, useEffect, useRef, useState } from 'react';
import { showError } from '@/components/feedback/toasts';
import type { BusinessScope } from '@/components/scopePicker/scopeRules';
import { isEmptySummary, isValidPeriod, previousMonth } from './analysisRules';
import { profitAnalysisApi, type AnalysisDimension, type AnalysisRow, type AnalysisSummary } from './profitAnalysisApi';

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

/**
 * The question and its answer. Every change of the question, and the query button, starts a load
 * with the next number of a counter; it clears the answer first, and only the latest load's answer,
 * failure or end of loading counts (an earlier one, or one arriving after the page closed, is dropped).
 */
export function useProfitAnalysis() {
  const [filters, setFilters] = useState(initialFilters);
  const [round, setRound] = useState(0);
  const [rows, setRows] = useState<AnalysisRow[]>([]);
  const [total, setTotal] = useState(0);
  const [summary, setSummary] = useState<AnalysisSummary | null>(null);
  const [loading, setLoading] = useState(false);
  const latest = useRef(0);
  const open = useRef(true);

  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
      latest.current += 1;
    };
  }, []);

  const load = useCallback(async (query: AnalysisFilters) => {
    const ticket = ++latest.current;
    const current = () => ticket === latest.current && open.current;
    setRows([]);
    setTotal(0);
    setSummary(null);
    if (!isValidPeriod(query.fromDate, query.toDate)) {
      setLoading(false);
      return;
    }
    setLoading(true);
    try {
      const [list, answer] = await Promise.all([profitAnalysisApi.list(query), profitAnalysisApi.summary(query)]);
      if (!current()) return;
      setRows(list.records);
      setTotal(list.total);
      setSummary(answer && !isEmptySummary(answer, list.total) ? answer : null);
    } catch (error) {
      if (current()) showError(error);
    } finally {
      if (current()) setLoading(false);
    }
  }, []);

  const key = JSON.stringify(filters);
  useEffect(() => {
    void load(JSON.parse(key) as AnalysisFilters);
  }, [load, key, round]);

  return {
    filters,
    rows,
    total,
    summary,
    loading,
    /** The currency amounts are written in: the answer's, else the scope's, else dollars. */
    currency: summary?.currency || filters.scope.currency || 'USD',
    setScope: (scope: BusinessScope) => setFilters((f) => ({ ...f, scope, page: 1 })),
    setFromDate: (fromDate: string) => setFilters((f) => ({ ...f, fromDate, page: 1 })),
    setToDate: (toDate: string) => setFilters((f) => ({ ...f, toDate, page: 1 })),
    setDimension: (dimension: AnalysisDimension) => setFilters((f) => ({ ...f, dimension, unresolvedOnly: false, page: 1 })),
    toggleUnresolved: () => setFilters((f) => ({ ...f, dimension: 'sku', unresolvedOnly: !f.unresolvedOnly, page: 1 })),
    setPage: (page: number) => setFilters((f) => ({ ...f, page })),
    query: () => setRound((r) => r + 1),
  };
}

import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { thisMonth } from '@/components/dateField/dateText';
import { FinanceApiError } from '@/core/api/FinanceApiError';
import { profitReportApi, type Figures, type ProfitRow, type ReportNotes, type ReportQuery, type ReportView } from './profitReportApi';
import type { Row } from './reportColumns';


const initialQuery = (): ReportQuery => ({
  charttype: 'sku',
  currency: 'CNY',
  fatype: 'msku',
  search: '',
  fromDate: thisMonth(),
  endDate: thisMonth(),
});

const NO_NOTES: ReportNotes = { unconverted: [], withoutProfitRows: 0, withoutCostRows: 0 };

const withIds = (records: ProfitRow[], page: number): Row[] => records.map((r, i) => ({ ...r, id: `${page}-${i}` }));

/**
 * The report's filters and what the last load brought. It loads page 1 when the page opens and when
 * the view changes; the other filters wait for `query()`. Loads may overlap (quick tab changes), so
 * only the answer of the latest one is kept.
 */
export function useProfitReport() {
  const { t } = useTranslation('profit');
  const [filters, setFilters] = useState(initialQuery);
  const [rows, setRows] = useState<Row[]>([]);
  const [total, setTotal] = useState(0);
  const [page, setPage] = useState(1);
  const [totals, setTotals] = useState<Figures | null>(null);
  const [notes, setNotes] = useState<ReportNotes>(NO_NOTES);
  const [loading, setLoading] = useState(false);
  const [exporting, setExporting] = useState(false);
  const [error, setError] = useState<string>();
  const latest = useRef(0);
  const current = useRef(filters);
  current.current = filters;

  const message = useCallback(
    (e: unknown, fallback: string) => (e instanceof FinanceApiError && e.message ? e.message : fallback),
    [],
  );

  const load = useCallback(
    async (p: number, query: ReportQuery = current.current) => {
      const ticket = ++latest.current;
      setError(undefined);
      setLoading(true);
      setPage(p);
      try {
        const answer = await profitReportApi.list(query, p);
        if (ticket !== latest.current) return;
        setRows(withIds(answer.records, p));
        setTotal(answer.total);
        // Only page 1 brings the totals: later pages keep those of the last page-1 load.
        if (p === 1) setTotals(answer.records[0]?.summary ?? null);
        setNotes(answer.notes);
      } catch (e) {
        if (ticket !== latest.current) return;
        setRows([]);
        setTotal(0);
        setTotals(null);
        setNotes(NO_NOTES);
        setError(message(e, t('report.error.loadFailed')));
      } finally {
        if (ticket === latest.current) setLoading(false);
      }
    },
    [message, t],
  );

  useEffect(() => {
    void load(1);
  }, [filters.charttype, load]);

  return {
    filters,
    rows,
    total,
    page,
    totals,
    notes,
    loading,
    exporting,
    error,
    edit: (change: Partial<Omit<ReportQuery, 'charttype'>>) => setFilters((f) => ({ ...f, ...change })),
    setView: (charttype: ReportView) => setFilters((f) => ({ ...f, charttype })),
    query: () => void load(1),
    setPage: (p: number) => void load(p),
    clearSearch: () => {
      const query = { ...current.current, search: '' };
      setFilters(query);
      void load(1, query);
    },
    exportReport: async () => {
      setExporting(true);
      try {
        await profitReportApi.export(current.current, t('report.exportFilename'));
      } catch (e) {
        setError(message(e, t('report.error.exportFailed')));
      } finally {
        setExporting(false);
      }
    },
  };
}

import { keepPreviousData, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { thisMonth } from '@/components/dateField/dateText';
import { FinanceApiError } from '@/core/api/FinanceApiError';
import { useOrgId } from '@/core/auth/useOrgId';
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
const NO_ROWS: Row[] = [];

const withIds = (records: ProfitRow[], page: number): Row[] => records.map((r, i) => ({ ...r, id: `${page}-${i}` }));

/** The filters and page a load asked for. */
interface Applied {
  query: ReportQuery;
  page: number;
}

const reportKey = (orgId: string, { query, page }: Applied) => ['profit', orgId, 'report', query, page] as const;

const messageOf = (error: unknown, fallback: string) => (error instanceof FinanceApiError && error.message ? error.message : fallback);

/**
 * The report's filters and what the last load brought. It loads page 1 when the page opens and when
 * the view changes; the other filters wait for `query()`. The key carries the filters and page asked
 * for, so when loads overlap (quick tab changes) only the latest one's answer is shown, and the one
 * it replaced is cancelled.
 */
export function useProfitReport() {
  const { t } = useTranslation('profit');
  const orgId = useOrgId();
  const client = useQueryClient();
  const [filters, setFilters] = useState(initialQuery);
  const [applied, setApplied] = useState<Applied>(() => ({ query: filters, page: 1 }));
  const [totals, setTotals] = useState<Figures | null>(null);
  const [exporting, setExporting] = useState(false);
  const [exportError, setExportError] = useState<string>();

  const list = useQuery({
    queryKey: reportKey(orgId, applied),
    queryFn: ({ signal }) => profitReportApi.list(applied.query, applied.page, signal),
    placeholderData: keepPreviousData,
  });
  const failed = list.isError && !list.isFetching;
  const answer = list.data && !list.isPlaceholderData ? list.data : undefined;

  // Only page 1 brings the totals: later pages keep those of the last page-1 load.
  useEffect(() => {
    if (failed) setTotals(null);
    else if (answer && applied.page === 1) setTotals(answer.records[0]?.summary ?? null);
  }, [failed, answer, applied.page]);

  const rows = useMemo(() => (list.data ? withIds(list.data.records, applied.page) : NO_ROWS), [list.data, applied.page]);

  /** Loads `page` of `query`; a load asks the service again even when its answer is still in the cache. */
  const load = (page: number, query: ReportQuery = filters) => {
    const next = { query, page };
    setExportError(undefined);
    setApplied(next);
    void client.invalidateQueries({ queryKey: reportKey(orgId, next), exact: true });
  };

  return {
    filters,
    rows: failed ? NO_ROWS : rows,
    total: failed ? 0 : (list.data?.total ?? 0),
    page: applied.page,
    totals,
    notes: failed ? NO_NOTES : (list.data?.notes ?? NO_NOTES),
    loading: list.isFetching,
    exporting,
    error: failed ? messageOf(list.error, t('report.error.loadFailed')) : exportError,
    edit: (change: Partial<Omit<ReportQuery, 'charttype'>>) => setFilters((f) => ({ ...f, ...change })),
    setView: (charttype: ReportView) => {
      const query = { ...filters, charttype };
      setFilters(query);
      load(1, query);
    },
    query: () => load(1),
    setPage: (page: number) => load(page),
    clearSearch: () => {
      const query = { ...filters, search: '' };
      setFilters(query);
      load(1, query);
    },
    exportReport: async () => {
      setExporting(true);
      try {
        await profitReportApi.export(filters, t('report.exportFilename'));
      } catch (e) {
        setExportError(messageOf(e, t('report.error.exportFailed')));
      } finally {
        setExporting(false);
      }
    },
  };
}

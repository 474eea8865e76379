import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { thisMonth } from '@/components/dateField/dateText';
import { FinanceApiError } from '@/core/api/FinanceApiError';
import { useOrgId } from '@/core/auth/useOrgId';
import { monthlyProfitApi, type MonthlyQuery } from './monthlyProfitApi';
import { reportLayout } from './monthlyReport';

const initialQuery = (): MonthlyQuery => ({ currency: 'CNY', datetype: '', fromDate: thisMonth(), endDate: thisMonth() });

/**
 * The filters and the report they last asked for. The report loads when the page opens and then only
 * on `query()`: editing a filter alone changes nothing shown.
 */
export function useMonthlyProfit() {
  const { t } = useTranslation('profit');
  const orgId = useOrgId();
  const [filters, setFilters] = useState(initialQuery);
  const [applied, setApplied] = useState(() => ({ query: filters, run: 0 }));
  const report = useQuery({
    queryKey: ['profit', orgId, 'monthly', applied.query, applied.run],
    queryFn: async ({ signal }) => reportLayout(await monthlyProfitApi.board(applied.query, signal)),
    retry: false,
  });
  const error = report.error
    ? report.error instanceof FinanceApiError && report.error.message
      ? report.error.message
      : t('monthly.error.loadFailed')
    : undefined;
  return {
    filters,
    edit: (change: Partial<MonthlyQuery>) => setFilters((f) => ({ ...f, ...change })),
    query: () => setApplied((a) => ({ query: filters, run: a.run + 1 })),
    loading: report.isFetching,
    layout: report.isError ? null : (report.data ?? null),
    error,
  };
}

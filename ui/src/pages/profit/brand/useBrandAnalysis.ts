import { useOrgId } from '@/core/auth/useOrgId';
import { usePagedReport } from '@/core/query/usePagedReport';
import { brandAnalysisApi, EMPTY_BRAND_SUMMARY } from './brandAnalysisApi';

export const BRAND_PAGE_SIZE = 20;

/** A page of brands with the totals over all of them. */
export function useBrandAnalysis() {
  const orgId = useOrgId();
  return usePagedReport({
    queryKey: ['profit', orgId, 'brands'],
    emptySummary: EMPTY_BRAND_SUMMARY,
    list: (page, signal) => brandAnalysisApi.list(page, BRAND_PAGE_SIZE, signal),
    summary: (signal) => brandAnalysisApi.summary(signal),
  });
}

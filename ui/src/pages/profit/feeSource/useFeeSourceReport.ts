import { useOrgId } from '@/core/auth/useOrgId';
import { usePagedReport } from '@/core/query/usePagedReport';
import { EMPTY_FEE_SOURCE_SUMMARY, feeSourceApi } from './feeSourceApi';

export const FEE_SOURCE_PAGE_SIZE = 20;

/** A page of fee sources with the report's totals and largest sources. */
export function useFeeSourceReport() {
  const orgId = useOrgId();
  return usePagedReport({
    queryKey: ['profit', orgId, 'feeSources'],
    emptySummary: EMPTY_FEE_SOURCE_SUMMARY,
    list: (page, signal) => feeSourceApi.list(page, FEE_SOURCE_PAGE_SIZE, signal),
    summary: (signal) => feeSourceApi.summary(signal),
  });
}

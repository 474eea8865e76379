import { useQuery } from '@tanstack/react-query';
import { useEffect } from 'react';
import { showError } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { reportApi } from './reportApi';
import { reportKeys } from './reportKeys';

/** The organisation's report templates; a failure is toasted with the page's fallback text and leaves the list empty. */
export function useReportTemplateList(failedText: string) {
  const orgId = useOrgId();
  const query = useQuery({ queryKey: reportKeys.templates(orgId), queryFn: ({ signal }) => reportApi.templates(signal) });
  useEffect(() => {
    if (query.error) showError(query.error, failedText);
  }, [query.error, failedText]);
  return { templates: query.data ?? [], loading: query.isLoading, failed: Boolean(query.error), reload: query.refetch };
}

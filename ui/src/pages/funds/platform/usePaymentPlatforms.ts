import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { EMPTY_PLATFORM_SUMMARY, fundsApi, type PlatformAccountBody, type PlatformRecordBody } from '../fundsApi';
import { fundsKeys, fundsMutations } from '../fundsKeys';
import { SHOWN_ROWS } from './platformForms';

type AccountChange = { kind: 'save'; body: PlatformAccountBody } | { kind: 'delete'; id: string };

/**
 * The page's accounts, records and summary, read together (the page waits for all three), and its
 * saves and deletes with their toasts; each success reloads all three.
 */
export function usePaymentPlatforms() {
  const { t } = useTranslation('analysis');
  const orgId = useOrgId();
  const client = useQueryClient();
  const data = useQuery({
    queryKey: fundsKeys.platforms(orgId),
    queryFn: async ({ signal }) => {
      const [accounts, records, summary] = await Promise.all([
        fundsApi.platforms.accounts(signal),
        fundsApi.platforms.records(signal),
        fundsApi.platforms.summary(signal),
      ]);
      return { accounts: accounts.slice(0, SHOWN_ROWS), records: records.slice(0, SHOWN_ROWS), summary };
    },
  });
  // A failed load is shown once; what was on screen stays (the query keeps its last data).
  useEffect(() => {
    if (data.error) showError(data.error);
  }, [data.error]);
  const tRef = useRef(t);
  tRef.current = t;

  const reload = useCallback(() => client.invalidateQueries({ queryKey: fundsKeys.platforms(orgId) }), [client, orgId]);

  const accountChange = useExclusiveMutation({
    mutationKey: fundsMutations.platformAccount(orgId),
    mutationFn: (change: AccountChange) => (change.kind === 'save' ? fundsApi.platforms.saveAccount(change.body) : fundsApi.platforms.deleteAccount(change.id)),
  });
  const recordSave = useExclusiveMutation({
    mutationKey: fundsMutations.platformRecord(orgId),
    mutationFn: (body: PlatformRecordBody) => fundsApi.platforms.saveRecord(body),
  });

  return {
    accounts: data.data?.accounts ?? [],
    records: data.data?.records ?? [],
    summary: data.data?.summary ?? EMPTY_PLATFORM_SUMMARY,
    loading: data.isFetching,
    accountPending: accountChange.pending,
    recordPending: recordSave.pending,
    /** onDone closes the dialog; a failure keeps it open. */
    saveAccount: (body: PlatformAccountBody, onDone: () => void) =>
      accountChange.run(
        { kind: 'save', body },
        {
          onSuccess: async () => {
            showSuccess(tRef.current('paymentPlatform.account.toast.saved'));
            onDone();
            await reload();
          },
          onError: (error) => showError(error),
        },
      ),
    deleteAccount: (id: string) =>
      accountChange.run(
        { kind: 'delete', id },
        {
          onSuccess: async () => {
            showSuccess(tRef.current('paymentPlatform.account.toast.deleted'));
            await reload();
          },
          onError: (error) => showError(error),
        },
      ),
    saveRecord: (body: PlatformRecordBody, onDone: () => void) =>
      recordSave.run(body, {
        onSuccess: async () => {
          showSuccess(tRef.current('paymentPlatform.record.toast.saved'));
          onDone();
          await reload();
        },
        onError: (error) => showError(error),
      }),
  };
}

export type PaymentPlatforms = ReturnType<typeof usePaymentPlatforms>;

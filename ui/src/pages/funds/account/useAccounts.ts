import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { ACCOUNT_PICKER_PATH } from '@/components/pickers/AccountPicker';
import { pickerKeys } from '@/components/pickers/pickerQueries';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { fundsApi } from '../fundsApi';
import { fundsKeys } from '../fundsKeys';

type AccountAction = { kind: 'setDefault' | 'unsetDefault' | 'remove' | 'restore'; id: string } | { kind: 'add'; name: string; paymeth: string } | { kind: 'rename'; id: string; name: string; paymeth?: string | null };

/** The accounts and payment methods of the page, and the account actions with their toasts. */
export function useAccounts() {
  const { t } = useTranslation('funds');
  const orgId = useOrgId();
  const client = useQueryClient();
  const accounts = useQuery({ queryKey: fundsKeys.accounts(orgId), queryFn: ({ signal }) => fundsApi.accounts.list(signal) });
  const methods = useQuery({ queryKey: [...fundsKeys.accounts(orgId), 'methods'], queryFn: ({ signal }) => fundsApi.accounts.methods(signal) });
  const tRef = useRef(t);
  tRef.current = t;
  useEffect(() => {
    if (accounts.error) showError(accounts.error);
  }, [accounts.error]);

  const reload = useCallback(
    () =>
      Promise.all([
        client.invalidateQueries({ queryKey: fundsKeys.accounts(orgId) }),
        client.invalidateQueries({ queryKey: fundsKeys.journal(orgId) }),
        client.invalidateQueries({ queryKey: pickerKeys.path(orgId, ACCOUNT_PICKER_PATH) }),
      ]),
    [client, orgId],
  );

  const action = useExclusiveMutation({
    mutationKey: [...fundsKeys.accounts(orgId), 'change'],
    mutationFn: (a: AccountAction) => {
      switch (a.kind) {
        case 'add':
          return fundsApi.accounts.add(a.name, a.paymeth);
        case 'rename':
          return fundsApi.accounts.rename(a.id, a.name, a.paymeth);
        case 'setDefault':
          return fundsApi.accounts.setDefault(a.id);
        case 'unsetDefault':
          return fundsApi.accounts.unsetDefault(a.id);
        case 'remove':
          return fundsApi.accounts.remove(a.id);
        case 'restore':
          return fundsApi.accounts.restore(a.id);
      }
    },
  });

  const successText: Record<AccountAction['kind'], string> = {
    add: 'account.toast.modifySuccess',
    rename: 'account.toast.modifySuccess',
    setDefault: 'account.toast.setSuccess',
    unsetDefault: 'account.toast.setSuccess',
    remove: 'account.toast.deleteSuccess',
    restore: 'account.toast.recoverSuccess',
  };

  return {
    accounts: accounts.data ?? [],
    loading: accounts.isLoading,
    methods: methods.data ?? [],
    pending: action.pending,
    reload,
    /** Runs an account action; onDone follows its success (closing a dialog, choosing the total card). */
    run: (a: AccountAction, onDone?: () => void) =>
      action.run(a, {
        onSuccess: async () => {
          showSuccess(tRef.current(successText[a.kind]));
          onDone?.();
          await reload();
        },
        onError: (error) => showError(error),
      }),
  };
}

export type Accounts = ReturnType<typeof useAccounts>;

import { keepPreviousData, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { fundsKeys, fundsMutations } from '../fundsKeys';
import { presentReceiptFilter, receiptApi, type ReceiptBody, type ReceiptFilter } from './receiptApi';

export const RECEIPT_PAGE_SIZE = 20;

export type ReceiptChange = { kind: 'save'; body: ReceiptBody } | { kind: 'confirm' | 'void'; id: string };

function sendChange(change: ReceiptChange): Promise<unknown> {
  switch (change.kind) {
    case 'save':
      return receiptApi.save(change.body);
    case 'confirm':
      return receiptApi.confirm(change.id);
    case 'void':
      return receiptApi.void(change.id);
  }
}

/**
 * A page of receipts by status tab and filters, the receiving accounts, and the changes to
 * receipts. Any change of the tab or a filter returns to page 1.
 */
export function useReceipts(initialFilters: ReceiptFilter = {}) {
  const orgId = useOrgId();
  const client = useQueryClient();
  const [tab, setTabState] = useState('');
  const [filters, setFiltersState] = useState<ReceiptFilter>(initialFilters);
  const [page, setPage] = useState(1);
  const query = presentReceiptFilter({ ...filters, status: tab });

  const list = useQuery({
    queryKey: [...fundsKeys.receipts(orgId), 'list', query, page],
    queryFn: ({ signal }) => receiptApi.list(query, page, RECEIPT_PAGE_SIZE, signal),
    placeholderData: keepPreviousData,
  });
  const accounts = useQuery({ queryKey: [...fundsKeys.receipts(orgId), 'accounts'], queryFn: ({ signal }) => receiptApi.accounts(signal) });
  useEffect(() => {
    if (list.error) showError(list.error);
  }, [list.error]);
  useEffect(() => {
    if (accounts.error) showError(accounts.error);
  }, [accounts.error]);

  const change = useExclusiveMutation({
    mutationKey: fundsMutations.receipt(orgId),
    mutationFn: sendChange,
    // A confirmation books into the journal and moves a balance: everything funds shows is read again.
    onSettled: () => client.invalidateQueries({ queryKey: fundsKeys.all(orgId) }),
  });

  /** Sends a change; on success says so and calls done, on failure shows the service's reason. */
  const run = (c: ReceiptChange, success: string, done?: () => void) =>
    change.run(c, {
      onSuccess: () => {
        showSuccess(success);
        done?.();
      },
      onError: (error) => showError(error),
    });

  return {
    tab,
    setTab: (next: string) => {
      setTabState(next);
      setPage(1);
    },
    filters,
    setFilters: (next: Partial<ReceiptFilter>) => {
      setFiltersState((current) => ({ ...current, ...next }));
      setPage(1);
    },
    page,
    setPage,
    rows: list.data?.records ?? [],
    total: list.data?.total ?? 0,
    loading: list.isFetching,
    accounts: accounts.data ?? [],
    run,
    pending: change.pending,
  };
}

export type Receipts = ReturnType<typeof useReceipts>;

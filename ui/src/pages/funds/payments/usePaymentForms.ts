import { keepPreviousData, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { fundsKeys, fundsMutations } from '../fundsKeys';
import { paymentsApi, presentPaymentFilter, type PaymentFormFilter } from './paymentsApi';

export const PAYMENT_PAGE_SIZE = 20;

export type FormChange =
  | { kind: 'approve' | 'sendBack'; ids: string[] }
  | { kind: 'pay'; ids: string[]; choice?: { payacc: string; paydate: string } }
  | { kind: 'remarkThenDecide'; id: string; remark: string; pass: boolean }
  | { kind: 'changeMethod'; paymethod: string; payacc: string; ids: string[] }
  | { kind: 'save'; body: Record<string, unknown> };

async function sendChange(change: FormChange): Promise<unknown> {
  switch (change.kind) {
    case 'approve':
      return paymentsApi.approve(change.ids);
    case 'sendBack':
      return paymentsApi.sendBack(change.ids);
    case 'pay':
      return paymentsApi.pay(change.ids, change.choice);
    case 'changeMethod':
      return paymentsApi.changeMethod(change.paymethod, change.payacc, change.ids);
    case 'save':
      return paymentsApi.save(change.body);
    case 'remarkThenDecide':
      // The remark first: once a request is rejected it takes no remark, and a retry after a failed
      // decision then finds the remark saved and the request still pending.
      await paymentsApi.saveRemark(change.id, change.remark);
      return change.pass ? paymentsApi.approve([change.id]) : paymentsApi.sendBack([change.id]);
  }
}

/**
 * A page of payment forms by tab and filters, its selection, and the changes that can be made to the
 * forms. Any change of the tab or a filter returns to page 1; every load clears the selection.
 */
export function usePaymentForms(initialTab: string, initialFilters: PaymentFormFilter = {}) {
  const orgId = useOrgId();
  const client = useQueryClient();
  const [tab, setTabState] = useState(initialTab);
  const [filters, setFiltersState] = useState<PaymentFormFilter>(initialFilters);
  const [page, setPage] = useState(1);
  const [selected, setSelected] = useState<Set<string>>(new Set());
  const query = presentPaymentFilter({ ...filters, status: tab });

  const list = useQuery({
    queryKey: [...fundsKeys.paymentForms(orgId), 'list', query, page],
    queryFn: ({ signal }) => paymentsApi.list(query, page, PAYMENT_PAGE_SIZE, signal),
    placeholderData: keepPreviousData,
  });
  const methods = useQuery({ queryKey: fundsKeys.paymentMethods(orgId), queryFn: ({ signal }) => paymentsApi.methods(signal) });
  useEffect(() => {
    if (list.error) showError(list.error);
  }, [list.error]);
  useEffect(() => {
    if (methods.error) showError(methods.error);
  }, [methods.error]);
  useEffect(() => setSelected(new Set()), [list.dataUpdatedAt]);

  const change = useExclusiveMutation({
    mutationKey: fundsMutations.paymentForm(orgId),
    mutationFn: sendChange,
    // Paying moves account balances and the journal: everything funds shows is read again.
    onSettled: () => client.invalidateQueries({ queryKey: fundsKeys.all(orgId) }),
  });

  /** Sends a change; on success says so and calls done, on failure shows the service's reason. */
  const run = (c: FormChange, success: string, done?: () => void) =>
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
    setFilters: (next: Partial<PaymentFormFilter>) => {
      setFiltersState((current) => ({ ...current, ...next }));
      setPage(1);
    },
    page,
    setPage,
    rows: list.data?.records ?? [],
    total: list.data?.total ?? 0,
    loading: list.isFetching,
    methods: methods.data ?? [],
    reloadMethods: () => methods.refetch(),
    selected,
    setSelected,
    run,
    pending: change.pending,
  };
}

export type PaymentForms = ReturnType<typeof usePaymentForms>;

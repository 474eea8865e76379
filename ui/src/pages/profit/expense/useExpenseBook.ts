import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorMessage } from '@/components/feedback/errorMessage';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { expenseApi, type ExpenseEntry, type ExpenseFilter } from './expenseApi';
import { defaultRange } from './expenseDates';

const keys = {
  all: (orgId: string) => ['profit', orgId, 'expense'] as const,
  items: (orgId: string) => [...keys.all(orgId), 'items'] as const,
  days: (orgId: string, filter: ExpenseFilter, page: number, load: number) => [...keys.all(orgId), 'days', filter, page, load] as const,
  entries: (orgId: string, day: string, filter: ExpenseFilter) => [...keys.all(orgId), 'entries', day, filter] as const,
};

/**
 * The expense day book: filters that load only when asked (the query button, Enter, or clearing the
 * search), the day list, one opened day with the entries read under the filters of that moment,
 * recording, reversing and exporting.
 */
export function useExpenseBook() {
  const { t } = useTranslation('profit');
  const tRef = useRef(t);
  tRef.current = t;
  const orgId = useOrgId();
  const client = useQueryClient();
  const [filter, setFilter] = useState<ExpenseFilter>(() => defaultRange());
  // What the list shows; `load` makes every query press a fresh read, even with the same filters.
  const [shown, setShown] = useState({ filter, page: 1, load: 0 });
  const [opened, setOpened] = useState<{ day: string; filter: ExpenseFilter } | null>(null);
  const [exportError, setExportError] = useState<string | null>(null);

  const days = useQuery({
    queryKey: keys.days(orgId, shown.filter, shown.page, shown.load),
    queryFn: ({ signal }) => expenseApi.days(shown.filter, shown.page, signal),
    retry: false,
  });
  const entries = useQuery({
    queryKey: keys.entries(orgId, opened?.day ?? '', opened?.filter ?? filter),
    queryFn: ({ signal }) => expenseApi.entries(opened?.day ?? '', opened?.filter ?? filter, signal),
    enabled: opened !== null,
    retry: false,
  });
  // A failed read leaves an empty list: the select then offers only "all".
  const items = useQuery({ queryKey: keys.items(orgId), queryFn: ({ signal }) => expenseApi.items(signal), retry: false });
  const customFeeItems = useQuery({
    // Under the items' key, so reading the items again on each opening of the dialog reads these too.
    queryKey: [...keys.items(orgId), 'custom'],
    queryFn: ({ signal }) => expenseApi.customFeeItems(signal),
    retry: false,
  });

  const load = (page: number, change: Partial<ExpenseFilter> = {}) => {
    const next = { ...filter, ...change };
    if (Object.keys(change).length) setFilter(next);
    setOpened(null);
    setExportError(null);
    setShown((current) => ({ filter: next, page, load: current.load + 1 }));
  };

  const recording = useExclusiveMutation({ mutationKey: [...keys.all(orgId), 'record'], mutationFn: (entry: ExpenseEntry) => expenseApi.record(entry) });
  const reversing = useExclusiveMutation({ mutationKey: [...keys.all(orgId), 'reverse'], mutationFn: (id: string) => expenseApi.reverse(id) });
  const exporting = useExclusiveMutation({
    mutationKey: [...keys.all(orgId), 'export'],
    mutationFn: (f: ExpenseFilter) => expenseApi.export(f, tRef.current('expense.exportFilename')),
  });

  const failed = days.isError && !days.isFetching;
  return {
    filter,
    editFilter: (change: Partial<ExpenseFilter>) => setFilter((current) => ({ ...current, ...change })),
    /** Page 1 with the filters as they stand (or with `change` applied first). */
    query: (change?: Partial<ExpenseFilter>) => load(1, change),
    page: shown.page,
    goToPage: (page: number) => load(page),
    days: failed ? [] : (days.data?.records ?? []),
    total: failed ? 0 : (days.data?.total ?? 0),
    loading: days.isFetching,
    error: exportError ?? (failed ? errorMessage(days.error) || t('expense.error.loadFailed') : null),
    opened: opened?.day ?? null,
    /** Closes the opened day, or opens another with the filters as they are now. */
    toggleDay: (day: string) => setOpened((current) => (current?.day === day ? null : { day, filter })),
    entries: entries.isError ? [] : (entries.data ?? []),
    entriesLoading: entries.isFetching,
    items: items.data ?? [],
    customFeeItems: customFeeItems.data ?? [],
    reloadItems: () => client.invalidateQueries({ queryKey: keys.items(orgId) }),
    recording: recording.pending,
    record: (entry: ExpenseEntry, onDone: () => void) =>
      recording.run(entry, {
        onSuccess: () => {
          showSuccess(tRef.current('expense.toast.recordSuccess'));
          onDone();
          load(1);
        },
        onError: (error) => showError(error, tRef.current('expense.toast.recordFailed')),
      }),
    reversing: reversing.pending,
    reverse: (id: string) => {
      if (reversing.inFlight()) return;
      reversing.run(id, {
        onSuccess: () => {
          showSuccess(tRef.current('expense.toast.undoSuccess'));
          load(1);
        },
        onError: (error) => showError(error, tRef.current('expense.toast.undoFailed')),
      });
    },
    exporting: exporting.pending,
    exportDays: () =>
      exporting.run(filter, {
        onSuccess: () => setExportError(null),
        onError: (error) => setExportError(errorMessage(error) || tRef.current('expense.error.exportFailed')),
      }),
  };
}

export type ExpenseBook = ReturnType<typeof useExpenseBook>;

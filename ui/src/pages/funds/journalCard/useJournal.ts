import { keepPreviousData, useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ACCOUNT_PICKER_PATH } from '@/components/pickers/AccountPicker';
import { pickerKeys } from '@/components/pickers/pickerQueries';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { confirmAction } from '@/components/feedback/confirmAction';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { fundsApi, presentFilter, type JournalFilter, type PostingEntry } from '../fundsApi';
import { fundsKeys, fundsMutations } from '../fundsKeys';

export const JOURNAL_PAGE_SIZE = 20;
/** Postings of one day per page: a busy day is paged rather than cut. */
export const DAY_PAGE_SIZE = 200;

/** The filters a user sets; the account comes from the page (its picker or its chosen card). */
export type JournalFilters = Omit<JournalFilter, 'acc'>;

/**
 * The journal of one account (or of all when `accountId` is null): its day list, the expanded day,
 * the fee projects, and posting, reversing and exporting. Every filter change, keystrokes included,
 * returns to page 1; every reload collapses the expanded day.
 */
export function useJournal(accountId: string | null, { onChanged, initialFilters = {} }: { onChanged?: () => void; initialFilters?: JournalFilters } = {}) {
  const { t } = useTranslation('funds');
  const orgId = useOrgId();
  const client = useQueryClient();
  const [filters, setFilters] = useState<JournalFilters>(initialFilters);
  const [page, setPage] = useState(1);
  const [expanded, setExpandedDay] = useState<string | null>(null);
  const [dayPage, setDayPage] = useState(1);
  const setExpanded = useCallback((next: string | null | ((current: string | null) => string | null)) => {
    setExpandedDay(next);
    setDayPage(1);
  }, []);
  // The currency chooses among all accounts only; one account is in its own.
  const search = presentFilter({ ...filters, acc: accountId ?? undefined, currency: accountId ? undefined : filters.currency });
  const dayFilter = presentFilter({
    acc: accountId ?? undefined,
    currency: accountId ? undefined : filters.currency,
    project: filters.project,
    search: filters.search,
  });

  // Another account is another list: back to page 1.
  const lastAccount = useRef(accountId);
  if (lastAccount.current !== accountId) {
    lastAccount.current = accountId;
    if (page !== 1) setPage(1);
  }

  const list = useQuery({
    queryKey: fundsKeys.journalPage(orgId, search, page),
    queryFn: ({ signal }) => fundsApi.journal.list(search, page, JOURNAL_PAGE_SIZE, signal),
    placeholderData: keepPreviousData,
  });
  const day = useQuery({
    queryKey: fundsKeys.journalDay(orgId, expanded ?? '', dayFilter, dayPage),
    queryFn: ({ signal }) => fundsApi.journal.day(expanded ?? '', dayFilter, dayPage, DAY_PAGE_SIZE, signal),
    enabled: expanded !== null,
  });
  const projects = useQuery({ queryKey: fundsKeys.projects(orgId), queryFn: ({ signal }) => fundsApi.projects(signal) });

  // Texts are read when a failure arrives: a language switch must not show it again.
  const tRef = useRef(t);
  tRef.current = t;
  useEffect(() => {
    if (list.error) showError(list.error);
  }, [list.error]);
  useEffect(() => {
    if (day.error) showError(day.error);
  }, [day.error]);
  useEffect(() => {
    if (projects.error) showError(projects.error);
  }, [projects.error]);
  // A list that loads again (another filter, page, or after a change) starts collapsed.
  useEffect(() => setExpanded(null), [list.dataUpdatedAt, list.isPlaceholderData, setExpanded]);

  const refreshAfterChange = useCallback(async () => {
    setExpanded(null);
    await Promise.all([
      client.invalidateQueries({ queryKey: fundsKeys.journal(orgId) }),
      client.invalidateQueries({ queryKey: fundsKeys.accounts(orgId) }),
      // Balances are part of the account picker's entries.
      client.invalidateQueries({ queryKey: pickerKeys.path(orgId, ACCOUNT_PICKER_PATH) }),
    ]);
    onChanged?.();
  }, [client, orgId, onChanged, setExpanded]);

  const posting = useExclusiveMutation({
    mutationKey: fundsMutations.posting(orgId),
    mutationFn: (entry: PostingEntry) => fundsApi.journal.save(entry),
  });
  const reversal = useExclusiveMutation({
    mutationKey: fundsMutations.reversal(orgId),
    mutationFn: (id: string) => fundsApi.journal.cancel(id),
  });
  const exporting = useExclusiveMutation({
    mutationKey: fundsMutations.export(orgId),
    mutationFn: (filter: JournalFilter) => fundsApi.journal.export(filter),
  });

  return {
    accountId,
    filters,
    editFilters: (change: Partial<JournalFilters>) => {
      setFilters((current) => ({ ...current, ...change }));
      setPage(1);
    },
    page,
    goToPage: setPage,
    days: list.data?.records ?? [],
    total: list.data?.total ?? 0,
    currency: list.data?.currency,
    currencies: list.data?.currencies ?? [],
    loading: list.isFetching,
    expanded,
    /** The day's button: collapses the expanded day, or expands another in its place. */
    toggleDay: (createtime: string) => setExpanded((current) => (current === createtime ? null : createtime)),
    postings: day.data?.records ?? [],
    postingsTotal: day.data?.total ?? 0,
    dayPage,
    goToDayPage: setDayPage,
    postingsLoading: day.isFetching,
    projects: projects.data ?? [],
    posting: posting.pending,
    /** Sends an entry; resolves true when it was stored (the dialog then closes). */
    post: (entry: PostingEntry, onDone: () => void) => {
      posting.run(entry, {
        onSuccess: async () => {
          showSuccess(tRef.current('common.toast.operationSuccess'));
          onDone();
          await refreshAfterChange();
        },
        onError: (error) => showError(error),
      });
    },
    reverse: (id: string) => {
      if (reversal.inFlight()) return;
      if (!confirmAction(tRef.current('common.confirmDialog.cancelRecord'))) return;
      reversal.run(id, {
        onSuccess: async () => {
          showSuccess(tRef.current('common.toast.deleteSuccess'));
          await refreshAfterChange();
        },
        onError: (error) => showError(error),
      });
    },
    reversing: reversal.pending,
    exportList: () => exporting.run(search, { onError: (error) => showError(error) }),
    exportPending: exporting.pending,
  };
}

export type Journal = ReturnType<typeof useJournal>;

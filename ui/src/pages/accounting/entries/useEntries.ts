import { keepPreviousData, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { confirmAction } from '@/components/feedback/confirmAction';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { accountingKeys } from '../accountingKeys';
import { ENTRY_PAGE_SIZE, entriesApi, type EntryFilter, type EntryRecord, type EntrySearch } from './entriesApi';
import { emptyEntryFilter, entryBody, entryFormOf, entryProblem, newEntryForm, type EntryForm } from './entryForm';

// Under the vouchers' key: an entry changed here changes its voucher, and a voucher saved in the
// editor changes its entries, so either invalidation reaches both pages.
const entryKeys = {
  all: (orgId: string) => [...accountingKeys.vouchers(orgId), 'entries'] as const,
  list: (orgId: string, search: EntrySearch) => [...entryKeys.all(orgId), 'list', search] as const,
};

/**
 * The entries page: the filter being typed asks nothing; Search applies it on page 1, Reset applies
 * the empty filter, and the pager loads another page of the applied filter.
 */
export function useEntries() {
  const { t } = useTranslation('vouchers');
  const orgId = useOrgId();
  const client = useQueryClient();
  const tRef = useRef(t);
  tRef.current = t;

  const [edited, setEdited] = useState<EntryFilter>(emptyEntryFilter);
  const [applied, setApplied] = useState<EntrySearch>({ ...emptyEntryFilter, pageNum: 1, pageSize: ENTRY_PAGE_SIZE });
  const list = useQuery({
    queryKey: entryKeys.list(orgId, applied),
    queryFn: ({ signal }) => entriesApi.list(applied, signal),
    placeholderData: keepPreviousData,
    retry: false,
  });
  useEffect(() => {
    if (list.error) showError(list.error, tRef.current('entries.loadFailed'));
  }, [list.error]);

  const editFilter = (change: Partial<EntryFilter>) => setEdited((current) => ({ ...current, ...change }));
  const search = () => {
    const next = { ...edited, pageNum: 1, pageSize: ENTRY_PAGE_SIZE };
    setApplied(next);
    void client.invalidateQueries({ queryKey: entryKeys.list(orgId, next), exact: true });
  };
  const reset = () => {
    setEdited(emptyEntryFilter);
    setApplied({ ...emptyEntryFilter, pageNum: 1, pageSize: ENTRY_PAGE_SIZE });
  };
  const setPage = (pageNum: number) => setApplied((current) => ({ ...current, pageNum }));
  const reload = () => client.invalidateQueries({ queryKey: accountingKeys.vouchers(orgId) });

  const [form, setForm] = useState<EntryForm | null>(null);
  const [exporting, setExporting] = useState(false);
  const save = useExclusiveMutation({ mutationKey: [...entryKeys.all(orgId), 'save'], mutationFn: entriesApi.save });
  const remove = useExclusiveMutation({ mutationKey: [...entryKeys.all(orgId), 'delete'], mutationFn: entriesApi.remove });

  const openAdd = () => setForm(newEntryForm());
  const openEdit = async (entry: EntryRecord) => {
    try {
      setForm(entryFormOf(await entriesApi.detail(entry.entryId)));
    } catch (error) {
      showError(error, t('entries.loadDetailFailed'));
    }
  };
  const submit = () => {
    if (!form) return;
    const problem = entryProblem(form);
    if (problem) return void showError(null, t(problem));
    const updating = form.entryId !== null;
    save.run(entryBody(form), {
      onSuccess: async () => {
        showSuccess(t(updating ? 'common.updateSuccess' : 'common.createSuccess'));
        setForm(null);
        await reload();
      },
      onError: (error) => showError(error, t('common.saveFailed')),
    });
  };
  const handleDelete = (entry: EntryRecord) => {
    if (remove.inFlight()) return;
    if (!confirmAction(t('entries.deleteConfirm', { id: entry.entryId }))) return;
    remove.run(entry.entryId, {
      onSuccess: async () => {
        showSuccess(t('common.deleteSuccess'));
        await reload();
      },
      onError: (error) => showError(error, t('common.deleteFailed')),
    });
  };
  const exportEntries = async () => {
    setExporting(true);
    try {
      await entriesApi.export(applied);
    } catch (error) {
      showError(error, t('common.exportFailed'));
    } finally {
      setExporting(false);
    }
  };

  const answer = list.error ? null : list.data;
  return {
    edited,
    editFilter,
    search,
    reset,
    page: applied.pageNum,
    setPage,
    rows: answer?.rows ?? [],
    total: answer?.total ?? 0,
    loading: list.isFetching,
    form,
    setForm,
    openAdd,
    openEdit,
    submit,
    saving: save.pending,
    handleDelete,
    deleting: remove.pending,
    exportEntries,
    exporting,
  };
}

export type Entries = ReturnType<typeof useEntries>;

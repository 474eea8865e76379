import { keepPreviousData, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { confirmAction } from '@/components/feedback/confirmAction';
import { showNotice } from '@/components/feedback/toasts';
import { FinanceApiError } from '@/core/api/FinanceApiError';
import { useOrgId } from '@/core/auth/useOrgId';
import { nameProblem } from './customFeeItemRules';
import { customFeeItemsApi, type CustomFeeItem } from './customFeeItemsApi';

/** A failed call's notice: the operation as title, the service's message (else the title again) below. */
function failureNotice(title: string, error: unknown) {
  showNotice({ title, description: error instanceof FinanceApiError && error.message ? error.message : title, color: 'danger' });
}

/** The item in the dialog: `id` null for a new one. */
export interface EditedItem {
  id: string | null;
  name: string;
}

/** One page of custom fee items with the dialog's add and rename, and delete after a confirmation. */
export function useCustomFeeItems() {
  const { t } = useTranslation('profit');
  const tRef = useRef(t);
  tRef.current = t;
  const orgId = useOrgId();
  const client = useQueryClient();
  const [page, setPage] = useState(1);
  const [edited, setEdited] = useState<EditedItem | null>(null);
  const [saving, setSaving] = useState(false);
  const [deletingId, setDeletingId] = useState<string | null>(null);
  const key = ['profit', orgId, 'customFeeItems'] as const;

  const list = useQuery({
    queryKey: [...key, page],
    queryFn: ({ signal }) => customFeeItemsApi.list(page, signal),
    placeholderData: keepPreviousData,
    retry: false,
  });
  // A failed read leaves the rows already on screen.
  const lastRead = useRef({ rows: [] as CustomFeeItem[], total: 0 });
  if (list.data && !list.isError) lastRead.current = list.data;
  const shown = list.isError ? lastRead.current : (list.data ?? lastRead.current);
  useEffect(() => {
    if (list.error) failureNotice(tRef.current('customFeeItems.toast.loadFailed'), list.error);
  }, [list.error]);
  const reload = () => client.invalidateQueries({ queryKey: key });

  return {
    page,
    goToPage: setPage,
    rows: shown.rows,
    total: shown.total,
    loading: list.isFetching || list.isPending,
    edited,
    openAdd: () => setEdited({ id: null, name: '' }),
    openRename: (item: CustomFeeItem) => setEdited({ id: item.id, name: item.name }),
    editName: (name: string) => setEdited((current) => (current ? { ...current, name } : current)),
    closeDialog: () => setEdited(null),
    saving,
    save: async () => {
      if (!edited || saving) return;
      const problem = nameProblem(edited.name);
      if (problem) return void showNotice({ title: tRef.current(`customFeeItems.toast.${problem}`), color: 'warning' });
      setSaving(true);
      try {
        await customFeeItemsApi.save(edited.id, edited.name.trim());
        showNotice({ title: tRef.current(edited.id ? 'customFeeItems.toast.updated' : 'customFeeItems.toast.created'), color: 'success' });
        setEdited(null);
        await reload();
      } catch (error) {
        failureNotice(tRef.current('customFeeItems.toast.saveFailed'), error);
      } finally {
        setSaving(false);
      }
    },
    deletingId,
    remove: async (item: CustomFeeItem) => {
      if (deletingId) return;
      if (!confirmAction(tRef.current('customFeeItems.confirmDelete', { name: item.name }))) return;
      setDeletingId(item.id);
      try {
        await customFeeItemsApi.remove(item.id);
        showNotice({ title: tRef.current('customFeeItems.toast.deleted'), color: 'success' });
        await reload();
      } catch (error) {
        failureNotice(tRef.current('customFeeItems.toast.deleteFailed'), error);
      } finally {
        setDeletingId(null);
      }
    },
  };
}

export type CustomFeeItems = ReturnType<typeof useCustomFeeItems>;

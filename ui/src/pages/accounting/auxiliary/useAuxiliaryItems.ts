import { keepPreviousData, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { confirmAction } from '@/components/feedback/confirmAction';
import { showFailureNotice, showNotice } from '@/components/feedback/toasts';
import { AUXILIARY_ITEM_PICKER_PATH } from '@/components/pickers/AuxiliaryItemPicker';
import { pickerKeys } from '@/components/pickers/pickerQueries';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { auxiliaryApi, type AuxiliaryItemRecord, type ItemFilter, type ItemSearch } from './auxiliaryApi';
import { itemBody, itemFormOf, itemProblem, newItemForm, type ItemForm } from './auxiliaryForms';
import { auxiliaryKeys } from './auxiliaryKeys';

const emptyFilter: ItemFilter = { itemCode: '', itemName: '', status: '' };

/**
 * The items page: nothing is asked until a type is chosen; then the type, the page and every filter
 * change ask the service for that page (ten a page). Choosing a type, a filter change, Search and
 * Reset go to page 1; Reset keeps the type.
 */
export function useAuxiliaryItems() {
  const { t } = useTranslation('settings');
  const orgId = useOrgId();
  const client = useQueryClient();
  const tRef = useRef(t);
  tRef.current = t;

  const [typeId, setTypeIdState] = useState<string | null>(null);
  const [filter, setFilterState] = useState<ItemFilter>(emptyFilter);
  const [page, setPage] = useState(1);
  const search: ItemSearch = { typeId: typeId ?? '', pageNum: page, ...filter };
  const list = useQuery({
    queryKey: auxiliaryKeys.items(orgId, search),
    queryFn: ({ signal }) => auxiliaryApi.items.list(search, signal),
    enabled: typeId !== null,
    placeholderData: keepPreviousData,
    retry: false,
  });
  useEffect(() => {
    if (list.error) showFailureNotice(tRef.current('auxiliaryItems.toast.loadFailed'), list.error);
  }, [list.error]);

  const answer = typeId === null || list.error ? null : list.data;
  const setTypeId = (id: string | null) => {
    setTypeIdState(id);
    setPage(1);
  };
  const setFilter = (change: Partial<ItemFilter>) => {
    setFilterState((current) => ({ ...current, ...change }));
    setPage(1);
  };
  const runSearch = () => {
    setPage(1);
    void client.invalidateQueries({ queryKey: auxiliaryKeys.items(orgId, { ...search, pageNum: 1 }), exact: true });
  };
  const reset = () => setFilter(emptyFilter);
  const reload = async () => {
    await client.invalidateQueries({ queryKey: auxiliaryKeys.all(orgId) });
    await client.invalidateQueries({ queryKey: pickerKeys.path(orgId, AUXILIARY_ITEM_PICKER_PATH) });
  };

  const [form, setForm] = useState<ItemForm | null>(null);
  const [exporting, setExporting] = useState(false);
  const save = useExclusiveMutation({ mutationKey: [...auxiliaryKeys.all(orgId), 'saveItem'], mutationFn: auxiliaryApi.items.save });
  const remove = useExclusiveMutation({ mutationKey: [...auxiliaryKeys.all(orgId), 'deleteItem'], mutationFn: auxiliaryApi.items.remove });

  const openAdd = () => setForm(newItemForm(typeId));
  const openEdit = async (item: AuxiliaryItemRecord) => {
    try {
      setForm(itemFormOf(await auxiliaryApi.items.detail(item.itemId)));
    } catch (error) {
      showFailureNotice(t('auxiliaryItems.toast.loadDetailFailed'), error);
    }
  };
  const submit = () => {
    if (!form) return;
    const problem = itemProblem(form);
    if (problem) return void showNotice({ title: t(problem), color: 'warning' });
    const updating = form.itemId !== null;
    save.run(itemBody(form), {
      onSuccess: async () => {
        showNotice({ title: t(updating ? 'auxiliaryItems.toast.updateSuccess' : 'auxiliaryItems.toast.createSuccess'), color: 'success' });
        setForm(null);
        await reload();
      },
      onError: (error) => showFailureNotice(t('toast.saveFailed'), error),
    });
  };
  const handleDelete = (item: AuxiliaryItemRecord) => {
    if (remove.inFlight()) return;
    if (!confirmAction(t('auxiliaryItems.confirm.delete', { id: item.itemId }))) return;
    remove.run(item.itemId, {
      onSuccess: async () => {
        showNotice({ title: t('toast.deleteSuccess'), color: 'success' });
        await reload();
      },
      onError: (error) => showFailureNotice(t('toast.deleteFailed'), error),
    });
  };
  const exportItems = async () => {
    if (typeId === null) return void showNotice({ title: t('auxiliaryItems.toast.selectTypeFirst'), color: 'warning' });
    setExporting(true);
    try {
      await auxiliaryApi.items.export(typeId, filter);
    } catch (error) {
      showFailureNotice(t('toast.exportFailed'), error);
    } finally {
      setExporting(false);
    }
  };

  return {
    typeId,
    setTypeId,
    filter,
    setFilter,
    search: runSearch,
    reset,
    page,
    setPage,
    rows: answer?.rows ?? [],
    total: answer?.total ?? 0,
    loading: typeId !== null && list.isFetching,
    form,
    setForm,
    openAdd,
    openEdit,
    submit,
    saving: save.pending,
    handleDelete,
    deleting: remove.pending,
    exportItems,
    exporting,
  };
}

export type AuxiliaryItems = ReturnType<typeof useAuxiliaryItems>;

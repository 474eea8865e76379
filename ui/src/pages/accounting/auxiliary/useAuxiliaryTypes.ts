import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { confirmAction } from '@/components/feedback/confirmAction';
import { showFailureNotice, showNotice } from '@/components/feedback/toasts';
import { AUXILIARY_TYPE_PICKER_PATH } from '@/components/pickers/AuxiliaryTypePicker';
import { pickerKeys } from '@/components/pickers/pickerQueries';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { auxiliaryApi, TYPE_PAGE_SIZE, type AuxiliaryTypeRecord, type TypeFilter } from './auxiliaryApi';
import { newTypeForm, pageOf, typeBody, typeFormOf, typeProblem, type TypeForm } from './auxiliaryForms';
import { auxiliaryKeys } from './auxiliaryKeys';

const emptyFilter: TypeFilter = { typeName: '', typeCode: '' };

/**
 * The types page: every filter change asks the service (each keystroke is a request) and goes back to
 * page 1; the answer holds every matching type and the page shows it ten at a time.
 */
export function useAuxiliaryTypes() {
  const { t } = useTranslation('settings');
  const orgId = useOrgId();
  const client = useQueryClient();
  const tRef = useRef(t);
  tRef.current = t;

  const [filter, setFilterState] = useState<TypeFilter>(emptyFilter);
  const [page, setPage] = useState(1);
  const list = useQuery({
    queryKey: auxiliaryKeys.types(orgId, filter),
    queryFn: ({ signal }) => auxiliaryApi.types.list(filter, signal),
    retry: false,
  });
  useEffect(() => {
    if (list.error) showFailureNotice(tRef.current('auxiliaryTypes.toast.loadFailed'), list.error);
  }, [list.error]);

  const types = list.error ? [] : (list.data ?? []);
  const setFilter = (change: Partial<TypeFilter>) => {
    setFilterState((current) => ({ ...current, ...change }));
    setPage(1);
  };
  const search = () => {
    setPage(1);
    void client.invalidateQueries({ queryKey: auxiliaryKeys.types(orgId, filter), exact: true });
  };
  const reset = () => setFilter(emptyFilter);
  // A type changed here changes what the type pickers offer, and the items page's lists.
  const reload = async () => {
    await client.invalidateQueries({ queryKey: auxiliaryKeys.all(orgId) });
    await client.invalidateQueries({ queryKey: pickerKeys.path(orgId, AUXILIARY_TYPE_PICKER_PATH) });
  };

  const [form, setForm] = useState<TypeForm | null>(null);
  const [exporting, setExporting] = useState(false);
  const save = useExclusiveMutation({ mutationKey: [...auxiliaryKeys.all(orgId), 'saveType'], mutationFn: auxiliaryApi.types.save });
  const remove = useExclusiveMutation({ mutationKey: [...auxiliaryKeys.all(orgId), 'deleteType'], mutationFn: auxiliaryApi.types.remove });

  const openAdd = () => setForm(newTypeForm());
  const openEdit = async (type: AuxiliaryTypeRecord) => {
    try {
      setForm(typeFormOf(await auxiliaryApi.types.detail(type.typeId)));
    } catch (error) {
      showFailureNotice(t('auxiliaryTypes.toast.loadDetailFailed'), error);
    }
  };
  const submit = () => {
    if (!form) return;
    const problem = typeProblem(form);
    if (problem) return void showNotice({ title: t(problem), color: 'warning' });
    const updating = form.typeId !== null;
    save.run(typeBody(form), {
      onSuccess: async () => {
        showNotice({ title: t(updating ? 'auxiliaryTypes.toast.updateSuccess' : 'auxiliaryTypes.toast.createSuccess'), color: 'success' });
        setForm(null);
        await reload();
      },
      onError: (error) => showFailureNotice(t('toast.saveFailed'), error),
    });
  };
  const handleDelete = (type: AuxiliaryTypeRecord) => {
    if (remove.inFlight()) return;
    if (!confirmAction(t('auxiliaryTypes.confirm.delete', { id: type.typeId }))) return;
    remove.run(type.typeId, {
      onSuccess: async () => {
        showNotice({ title: t('toast.deleteSuccess'), color: 'success' });
        await reload();
      },
      onError: (error) => showFailureNotice(t('toast.deleteFailed'), error),
    });
  };
  const exportAll = async () => {
    setExporting(true);
    try {
      await auxiliaryApi.types.export(filter);
    } catch (error) {
      showFailureNotice(t('toast.exportFailed'), error);
    } finally {
      setExporting(false);
    }
  };

  return {
    filter,
    setFilter,
    search,
    reset,
    page,
    setPage,
    rows: pageOf(types, page, TYPE_PAGE_SIZE),
    total: types.length,
    loading: list.isFetching,
    form,
    setForm,
    openAdd,
    openEdit,
    submit,
    saving: save.pending,
    handleDelete,
    deleting: remove.pending,
    exportAll,
    exporting,
  };
}

export type AuxiliaryTypes = ReturnType<typeof useAuxiliaryTypes>;

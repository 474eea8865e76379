import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { confirmAction } from '@/components/feedback/confirmAction';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { reportApi, type ItemForm, type ReportItemRecord, type TemplateForm } from './reportApi';
import { byLineNumber } from './reportFormat';
import { reportKeys, reportMutations } from './reportKeys';
import { useReportTemplateList } from './useReportTemplateList';

const idOf = (value: unknown) => (typeof value === 'string' || typeof value === 'number' ? String(value) : '');

/** The templates page's data: templates, the selected one and its items, and every change with its toasts. */
export function useReportTemplates() {
  const { t } = useTranslation('ledger');
  const orgId = useOrgId();
  const client = useQueryClient();
  const list = useReportTemplateList(t('templates.loadTemplatesFailed'));
  const [chosenId, setSelectedId] = useState('');

  // A kept choice stays; with none, or when the chosen template is gone, the first one is shown.
  const selected = list.templates.find((tpl) => idOf(tpl.templateId) === chosenId) ?? list.templates[0] ?? null;
  const selectedId = selected ? idOf(selected.templateId) : '';

  const items = useQuery({
    queryKey: reportKeys.items(orgId, selectedId),
    queryFn: ({ signal }) => reportApi.items(selectedId, signal),
    enabled: selectedId !== '',
    retry: false,
  });
  useEffect(() => {
    if (items.error) showError(items.error, t('templates.loadItemsFailed'));
  }, [items.error, t]);
  const sortedItems = useMemo(() => (items.error ? [] : byLineNumber(items.data ?? [])), [items.data, items.error]);

  const reloadTemplates = () => client.invalidateQueries({ queryKey: reportKeys.templates(orgId) });
  const reloadItems = () => client.invalidateQueries({ queryKey: reportKeys.items(orgId, selectedId) });

  const templateChange = useExclusiveMutation({
    mutationKey: reportMutations.templateChange(orgId),
    mutationFn: (change: { save: TemplateForm } | { remove: string }) =>
      'save' in change ? reportApi.saveTemplate(change.save) : reportApi.removeTemplate(change.remove),
  });
  const itemChange = useExclusiveMutation({
    mutationKey: reportMutations.itemChange(orgId),
    mutationFn: (change: { save: ItemForm } | { remove: string }) => ('save' in change ? reportApi.saveItem(change.save) : reportApi.removeItem(change.remove)),
  });
  const validation = useExclusiveMutation({
    mutationKey: reportMutations.validate(orgId),
    mutationFn: (templateCode: string) => reportApi.validate(templateCode),
  });

  return {
    templates: list.templates,
    loadingTemplates: list.loading,
    selected,
    selectedId,
    select: setSelectedId,
    items: sortedItems,
    loadingItems: items.isFetching,
    templatePending: templateChange.pending,
    itemPending: itemChange.pending,
    validating: validation.pending,

    saveTemplate(form: TemplateForm, onSaved: () => void) {
      templateChange.run(
        { save: form },
        {
          onSuccess: async () => {
            showSuccess(t(form.templateId ? 'templates.updateSuccess' : 'templates.createSuccess'));
            onSaved();
            await reloadTemplates();
          },
          onError: (error) => showError(error, t('templates.saveFailed')),
        },
      );
    },
    removeTemplate(templateId: string) {
      if (!confirmAction(t('templates.deleteTemplateConfirm'))) return;
      templateChange.run(
        { remove: templateId },
        {
          onSuccess: async () => {
            showSuccess(t('templates.deleteSuccess'));
            // The list on screen still holds the removed template until it reloads: the choice moves
            // to the first one that remains, not back onto the removed one.
            if (templateId === selectedId) setSelectedId(list.templates.map((tpl) => idOf(tpl.templateId)).find((id) => id !== templateId) ?? '');
            await reloadTemplates();
          },
          onError: (error) => showError(error, t('templates.deleteFailed')),
        },
      );
    },
    saveItem(form: ItemForm, onSaved: () => void) {
      itemChange.run(
        { save: form },
        {
          onSuccess: async () => {
            showSuccess(t(form.itemId ? 'templates.updateSuccess' : 'templates.createSuccess'));
            onSaved();
            await reloadItems();
          },
          onError: (error) => showError(error, t('templates.saveFailed')),
        },
      );
    },
    removeItem(itemId: string) {
      if (!confirmAction(t('templates.deleteItemConfirm'))) return;
      itemChange.run(
        { remove: itemId },
        {
          onSuccess: async () => {
            showSuccess(t('templates.deleteSuccess'));
            await reloadItems();
          },
          onError: (error) => showError(error, t('templates.deleteFailed')),
        },
      );
    },
    /** The item's detail for the edit dialog; undefined (and a toast) when it cannot be read. */
    async itemDetail(itemId: string): Promise<ReportItemRecord | undefined> {
      try {
        return await reportApi.item(itemId);
      } catch (error) {
        showError(error, t('templates.loadItemDetailFailed'));
        return undefined;
      }
    },
    validate() {
      const code = selected?.templateCode;
      if (!selected || !code) return;
      validation.run(code, {
        onSuccess: () => showSuccess(t('templates.validatePass')),
        onError: (error) => showError(error, t('templates.validateFailed')),
      });
    },
  };
}

export type ReportTemplates = ReturnType<typeof useReportTemplates>;

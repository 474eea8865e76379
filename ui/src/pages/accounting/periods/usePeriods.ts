import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { confirmAction } from '@/components/feedback/confirmAction';
import { errorMessage } from '@/components/feedback/errorMessage';
import { showFailureNotice, showNotice } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { accountingKeys } from '../accountingKeys';
import { failingItemTexts } from './closingChecklist';
import { emptyPeriodForm, periodBody, periodFormOf, periodProblem, yearOf, type PeriodForm } from './periodForm';
import { periodsApi, type PeriodRecord } from './periodsApi';

export const periodKeys = {
  all: (orgId: string) => [...accountingKeys.all(orgId), 'periods'] as const,
  list: (orgId: string) => [...periodKeys.all(orgId), 'list'] as const,
  checklist: (orgId: string, periodId: string) => [...periodKeys.all(orgId), 'checklist', periodId] as const,
};

/** The period cards, the two dialogs, and closing, reopening and deleting one card at a time. */
export function usePeriods() {
  const { t } = useTranslation('settings');
  const orgId = useOrgId();
  const client = useQueryClient();
  const tRef = useRef(t);
  tRef.current = t;

  const list = useQuery({ queryKey: periodKeys.list(orgId), queryFn: ({ signal }) => periodsApi.list(signal), retry: false });
  useEffect(() => {
    if (list.error) showFailureNotice(tRef.current('periods.toast.loadFailed'), list.error);
  }, [list.error]);
  // Closing or reopening changes what the vouchers and books may do, so their pages reload too.
  const reload = () => client.invalidateQueries({ queryKey: accountingKeys.all(orgId) });

  const [form, setForm] = useState<PeriodForm | null>(null);
  const [yearText, setYearText] = useState<string | null>(null);
  const [busy, setBusy] = useState<{ periodId: string; action: 'close' | 'reopen' } | null>(null);
  const [exporting, setExporting] = useState(false);
  const [monthEnd, setMonthEnd] = useState<PeriodRecord | null>(null);

  const save = useExclusiveMutation({ mutationKey: [...periodKeys.all(orgId), 'save'], mutationFn: periodsApi.save });
  const initYear = useExclusiveMutation({ mutationKey: [...periodKeys.all(orgId), 'initYear'], mutationFn: periodsApi.initYear });
  const success = (key: string, values?: Record<string, unknown>) => showNotice({ title: t(key, values), color: 'success' });

  const openEdit = async (p: PeriodRecord) => {
    try {
      setForm(periodFormOf(await periodsApi.detail(p.periodId)));
    } catch (error) {
      showFailureNotice(t('periods.toast.loadDetailFailed'), error);
    }
  };

  const submit = () => {
    if (!form) return;
    const problem = periodProblem(form);
    if (problem) return void showNotice({ title: t(problem), color: 'warning' });
    const updating = form.periodId !== null;
    save.run(periodBody(form), {
      onSuccess: async () => {
        success(updating ? 'periods.toast.updateSuccess' : 'periods.toast.createSuccess');
        setForm(null);
        await reload();
      },
      onError: (error) => showFailureNotice(t('periods.toast.saveFailed'), error),
    });
  };

  const submitYear = () => {
    const year = yearOf(yearText ?? '');
    if (year === null) return void showNotice({ title: t('periods.toast.yearInvalid'), color: 'warning' });
    initYear.run(year, {
      onSuccess: async (added) => {
        success(added === 0 ? 'periods.toast.initNothingAdded' : 'periods.toast.initSuccess', { year });
        setYearText(null);
        await reload();
      },
      onError: (error) => showFailureNotice(t('periods.toast.initFailed'), error),
    });
  };

  // The checklist is read first and a failing item named in the question, so a month closed with one is closed knowingly.
  const closingQuestion = async (p: PeriodRecord) => {
    const periodId = String(p.periodId);
    try {
      const list = await client.fetchQuery({
        queryKey: periodKeys.checklist(orgId, periodId),
        queryFn: ({ signal }) => periodsApi.checklist(periodId, signal),
        staleTime: 0,
      });
      const funds = await client
        .fetchQuery({
          queryKey: [...periodKeys.checklist(orgId, periodId), 'funds', list.startDate.slice(0, 7)],
          queryFn: ({ signal }) => periodsApi.fundsCheck(list.startDate.slice(0, 7), signal),
          staleTime: 0,
        })
        .catch(() => null);
      const failing = failingItemTexts(list, t, funds);
      if (failing.length === 0) return t('periods.confirm.closing', { name: p.periodName });
      return t('periods.monthEnd.confirmFailing', { name: p.periodName, items: failing.map((line) => `- ${line}`).join('\n') });
    } catch (error) {
      return t('periods.monthEnd.confirmUnchecked', { name: p.periodName, reason: errorMessage(error) });
    }
  };

  const changeStatus = async (p: PeriodRecord, action: 'close' | 'reopen') => {
    const periodId = String(p.periodId);
    setBusy({ periodId, action });
    const question = action === 'close' ? await closingQuestion(p) : t('periods.confirm.unclosing', { name: p.periodName });
    if (!confirmAction(question)) {
      setBusy((current) => (current?.periodId === periodId ? null : current));
      return false;
    }
    try {
      if (action === 'close') await periodsApi.close(p.periodCode);
      else await periodsApi.reopen(p.periodCode, t('periods.unclosingReason'));
      success(action === 'close' ? 'periods.toast.closingSuccess' : 'periods.toast.unclosingSuccess');
      await reload();
      return true;
    } catch (error) {
      showFailureNotice(t(action === 'close' ? 'periods.toast.closingFailed' : 'periods.toast.unclosingFailed'), error);
      return false;
    } finally {
      // Only this card's mark: another card may have taken it meanwhile.
      setBusy((current) => (current?.periodId === periodId ? null : current));
    }
  };

  const remove = async (p: PeriodRecord) => {
    if (!confirmAction(t('periods.confirm.delete', { id: p.periodId }))) return;
    try {
      await periodsApi.remove(p.periodId);
      success('periods.toast.deleteSuccess');
      await reload();
    } catch (error) {
      showFailureNotice(t('periods.toast.deleteFailed'), error);
    }
  };

  const exportAll = async () => {
    setExporting(true);
    try {
      await periodsApi.export();
    } catch (error) {
      showFailureNotice(t('periods.toast.exportFailed'), error);
    } finally {
      setExporting(false);
    }
  };

  return {
    periods: list.error ? [] : (list.data ?? []),
    loading: list.isPending && list.fetchStatus !== 'idle',
    form,
    setForm,
    openNew: () => setForm(emptyPeriodForm()),
    openEdit,
    submit,
    saving: save.pending,
    yearText,
    setYearText,
    openYear: () => setYearText(String(new Date().getFullYear())),
    submitYear,
    initialising: initYear.pending,
    busy,
    changeStatus,
    remove,
    exporting,
    exportAll,
    monthEnd,
    openMonthEnd: setMonthEnd,
    closeMonthEnd: () => setMonthEnd(null),
  };
}

import { keepPreviousData, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { confirmAction } from '@/components/feedback/confirmAction';
import { showFailureNotice, showNotice } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { accountingApi } from '../accountingApi';
import { accountingKeys } from '../accountingKeys';
import { subjectsApi, type AccountingStandardChoice, type SubjectFilter, type SubjectRecord } from './subjectsApi';
import {
  buildTree,
  childSubjectForm,
  moveBody,
  moveCheck,
  newSubjectForm,
  parentCodes,
  subjectBody,
  subjectFormOf,
  subjectProblem,
  visibleNodes,
  type SubjectForm,
} from './subjectTree';

export const subjectKeys = {
  all: (orgId: string) => [...accountingKeys.all(orgId), 'subjects'] as const,
  list: (orgId: string, filter: SubjectFilter) => [...subjectKeys.all(orgId), 'list', filter] as const,
};

export const initialFilter = (subjectType = 1): SubjectFilter => ({
  subjectType,
  status: '1',
  subjectCode: '',
  subjectName: '',
  parentCode: '',
  direction: '',
});

/** The chart as a tree of the selected type, its filters, the subject dialog and moves by drag or menu. */
export function useSubjects() {
  const { t } = useTranslation('settings');
  const orgId = useOrgId();
  const client = useQueryClient();
  const tRef = useRef(t);
  tRef.current = t;

  const [filter, setFilter] = useState<SubjectFilter>(() => initialFilter());
  const list = useQuery({
    queryKey: subjectKeys.list(orgId, filter),
    queryFn: ({ signal }) => subjectsApi.list(filter, signal),
    retry: false,
    placeholderData: keepPreviousData,
  });
  useEffect(() => {
    if (list.error) showFailureNotice(tRef.current('subjects.toast.loadFailed'), list.error);
  }, [list.error]);

  const subjects = useMemo(() => (list.error ? [] : (list.data ?? [])), [list.error, list.data]);
  const roots = useMemo(() => buildTree(subjects), [subjects]);
  const [expandAll, setExpandAll] = useState(true);
  const [standard, setStandard] = useState<AccountingStandardChoice>('');
  const [expanded, setExpanded] = useState<Set<string>>(new Set());
  // Each new tree re-expands every parent while the flag is on, nodes closed by hand included.
  useEffect(() => {
    if (expandAll) setExpanded(parentCodes(roots));
  }, [roots, expandAll]);

  const [form, setForm] = useState<SubjectForm | null>(null);
  const [dragSource, setDragSource] = useState<SubjectRecord | null>(null);
  const [dropTarget, setDropTarget] = useState<string | null>(null);
  const [moving, setMoving] = useState<SubjectRecord | null>(null);
  const [initialising, setInitialising] = useState(false);

  const reload = () => client.invalidateQueries({ queryKey: accountingKeys.all(orgId) });
  const success = (key: string) => showNotice({ title: t(key), color: 'success' });
  const save = useExclusiveMutation({ mutationKey: [...subjectKeys.all(orgId), 'save'], mutationFn: subjectsApi.save });

  const submit = () => {
    if (!form) return;
    const problem = subjectProblem(form);
    if (problem) return void showNotice({ title: t(problem), color: 'warning' });
    const updating = form.subjectId !== null;
    const currency = form.currency.trim().toUpperCase();
    save.run(subjectBody(form), {
      onSuccess: async (saved) => {
        success(updating ? 'subjects.toast.updateSuccess' : 'subjects.toast.createSuccess');
        const subjectId = updating ? form.subjectId : (saved as { subjectId?: string | number } | null)?.subjectId;
        // The currency is its own call: the subject is saved either way, and a refused currency (entries already
        // booked on it) keeps the dialog open on the subject as saved, saying why.
        if (form.keptCurrency !== null && currency !== form.keptCurrency && subjectId !== undefined && subjectId !== null) {
          try {
            await subjectsApi.setCurrency(subjectId, currency);
          } catch (error) {
            showFailureNotice(t('subjects.toast.currencyFailed'), error);
            setForm({ ...form, subjectId });
            await reload();
            return;
          }
        }
        setForm(null);
        await reload();
      },
      onError: (error) => showFailureNotice(t('subjects.toast.saveFailed'), error),
    });
  };

  const openEdit = async (s: SubjectRecord) => {
    try {
      const [detail, kept] = await Promise.all([
        subjectsApi.detail(s.subjectId),
        accountingApi.vouchers.subjectCurrencies().catch(() => null),
      ]);
      const currency = kept ? (kept[String(s.subjectId)] ?? '') : '';
      setForm({ ...subjectFormOf(detail), currency, keptCurrency: kept ? currency : null });
    } catch (error) {
      showFailureNotice(t('subjects.toast.loadDetailFailed'), error);
    }
  };

  const remove = async (s: SubjectRecord) => {
    if (!confirmAction(t('subjects.confirm.delete', { id: s.subjectId }))) return;
    try {
      await subjectsApi.remove(s.subjectId);
      success('subjects.toast.deleteSuccess');
      await reload();
    } catch (error) {
      showFailureNotice(t('subjects.toast.deleteFailed'), error);
    }
  };

  const initStandard = async () => {
    if (!confirmAction(t('subjects.confirm.init'))) return;
    setInitialising(true);
    try {
      await subjectsApi.initStandard(standard);
      success('subjects.toast.initSuccess');
      await reload();
    } catch (error) {
      showFailureNotice(t('subjects.toast.initFailed'), error);
    } finally {
      setInitialising(false);
    }
  };

  /** Sends the move; asked is false when the caller has already had the user confirm it. */
  const move = (source: SubjectRecord, target: SubjectRecord, ask: boolean) => {
    const check = moveCheck(roots, source, target);
    if (check === 'typeMismatch') return void showNotice({ title: t('subjects.toast.dragTypeMismatch'), color: 'warning' });
    if (check === 'descendant') return void showNotice({ title: t('subjects.toast.dragDescendant'), color: 'warning' });
    if (check !== 'ok') return;
    if (ask && !confirmAction(`将「${source.subjectName}」移动到「${target.subjectName}」之下?`)) return;
    save.run(moveBody(source, target), {
      onSuccess: async () => {
        success('subjects.toast.dragSuccess');
        setMoving(null);
        await reload();
      },
      onError: (error) => showFailureNotice(t('subjects.toast.dragFailed'), error),
    });
  };

  const drop = (target: SubjectRecord) => {
    const source = dragSource;
    setDragSource(null);
    setDropTarget(null);
    if (source) move(source, target, true);
  };

  return {
    filter,
    setFilter: (change: Partial<SubjectFilter>) => setFilter((current) => ({ ...current, ...change })),
    search: () => void list.refetch(),
    reset: () => setFilter((current) => initialFilter(current.subjectType)),
    subjects,
    roots,
    rows: visibleNodes(roots, expanded),
    loading: list.isFetching,
    expanded,
    expandAll,
    toggleAll: () => {
      const next = !expandAll;
      setExpandAll(next);
      setExpanded(next ? parentCodes(roots) : new Set());
    },
    toggle: (code: string) =>
      setExpanded((current) => {
        const next = new Set(current);
        if (next.has(code)) next.delete(code);
        else next.add(code);
        return next;
      }),
    form,
    setForm,
    openNew: () => setForm(newSubjectForm(filter.subjectType)),
    openChild: (row: SubjectRecord) => setForm(childSubjectForm(row, filter.subjectType)),
    openEdit,
    submit,
    saving: save.pending,
    remove,
    initStandard,
    initialising,
    standard,
    setStandard,
    dragSource,
    setDragSource,
    dropTarget,
    setDropTarget,
    drop,
    moving,
    setMoving,
    move,
  };
}

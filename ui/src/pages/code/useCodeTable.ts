import { keepPreviousData, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { useExclusiveMutation } from '@/core/query/useExclusiveMutation';
import { codeApi } from './codeApi';
import { codeKeys, codeMutations } from './codeKeys';
import { bodyOf, exportFileName, filledFilters, type CodeForm, type CodeRecord } from './codeRecords';
import type { TableConfig } from './codeTables';

export const PAGE_SIZE = 10;

const emptyFilters = (table: TableConfig) => Object.fromEntries(table.filters.map((f) => [f.key, '']));

/**
 * One maintenance table's list (filters edited apart from the applied ones, paging, a selection
 * kept across pages) and its changes with their toasts.
 */
export function useCodeTable(table: TableConfig) {
  const { t } = useTranslation('code');
  const tRef = useRef(t);
  tRef.current = t;
  const orgId = useOrgId();
  const client = useQueryClient();
  const [edited, setEdited] = useState<Record<string, string>>(() => emptyFilters(table));
  const [applied, setApplied] = useState<Record<string, string>>(() => emptyFilters(table));
  const [page, setPage] = useState(1);
  const [selected, setSelected] = useState<Set<string>>(new Set());

  const query = { pageNum: page, pageSize: PAGE_SIZE, ...filledFilters(applied) };
  const list = useQuery({
    queryKey: codeKeys.list(orgId, table.endpoint, query),
    queryFn: ({ signal }) => codeApi.list(table.endpoint, query, signal),
    placeholderData: keepPreviousData,
  });
  useEffect(() => {
    if (list.error) showError(list.error, tRef.current('crud.listLoadFailed'));
  }, [list.error]);
  const reload = () => client.invalidateQueries({ queryKey: codeKeys.table(orgId, table.endpoint) });

  const search = () => {
    setApplied({ ...edited });
    setPage(1);
    // The same filters again still ask the service again.
    void client.invalidateQueries({ queryKey: codeKeys.list(orgId, table.endpoint, { pageNum: 1, pageSize: PAGE_SIZE, ...filledFilters(edited) }) });
  };
  const reset = () => {
    setEdited(emptyFilters(table));
    setApplied(emptyFilters(table));
    setPage(1);
    void client.invalidateQueries({ queryKey: codeKeys.list(orgId, table.endpoint, { pageNum: 1, pageSize: PAGE_SIZE }) });
  };

  const save = useExclusiveMutation({
    mutationKey: codeMutations.save(orgId, table.endpoint),
    mutationFn: ({ id, form }: { id?: string; form: CodeForm }) =>
      id ? codeApi.update(table.endpoint, { ...bodyOf(form), id }) : codeApi.create(table.endpoint, bodyOf(form)),
  });
  const remove = useExclusiveMutation({
    mutationKey: codeMutations.remove(orgId, table.endpoint),
    mutationFn: (ids: string[]) => codeApi.remove(table.endpoint, ids),
  });
  const exporting = useExclusiveMutation({
    mutationKey: codeMutations.exportFile(orgId, table.endpoint),
    mutationFn: () => codeApi.exportFile(table.endpoint, filledFilters(applied), exportFileName(table.exportPrefix, table.endpoint, Date.now())),
  });
  const rollback = useExclusiveMutation({
    mutationKey: codeMutations.rollback(orgId),
    mutationFn: (id: string) => codeApi.rollback(id),
  });

  return {
    rows: (list.data?.rows ?? []) as CodeRecord[],
    total: list.data?.total ?? 0,
    loading: list.isFetching,
    page,
    setPage,
    edited,
    setEdited,
    search,
    reset,
    selected,
    setSelected,
    savePending: save.pending,
    deletePending: remove.pending,
    exportPending: exporting.pending,
    rollbackPending: rollback.pending,
    /** onDone closes the dialog; a failure leaves it open. */
    saveRecord: (id: string | undefined, form: CodeForm, onDone: () => void) =>
      save.run(
        { id, form },
        {
          onSuccess: async () => {
            showSuccess(tRef.current(id ? 'crud.updateSuccess' : 'crud.createSuccess'));
            onDone();
            await reload();
          },
          onError: (error) => showError(error, tRef.current('crud.saveFailed')),
        },
      ),
    deleteRecords: (ids: string[], onDone: () => void) =>
      remove.run(ids, {
        onSuccess: async () => {
          showSuccess(tRef.current('crud.deleteSuccess'));
          onDone();
          setSelected(new Set());
          await reload();
        },
        onError: (error) => showError(error, tRef.current('crud.deleteFailed')),
      }),
    exportList: () =>
      exporting.run(undefined, {
        onSuccess: () => showSuccess(tRef.current('crud.exportSuccess')),
        onError: (error) => showError(error, tRef.current('crud.exportFailed')),
      }),
    rollbackVersion: (id: string, versionNo: string, onDone: () => void) =>
      rollback.run(id, {
        onSuccess: async () => {
          showSuccess(tRef.current('ruleVersion.rollbackSuccess', { versionNo }));
          onDone();
          await reload();
        },
        onError: (error) => showError(error, tRef.current('ruleVersion.rollbackFailed')),
      }),
  };
}

export type CodeTable = ReturnType<typeof useCodeTable>;

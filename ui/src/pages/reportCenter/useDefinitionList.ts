import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { showError, showSuccess } from '@/components/feedback/toasts';
import { useOrgId } from '@/core/auth/useOrgId';
import { definitionApi, type DefinitionPage, type DefinitionRegister } from './definitionList';

const NO_ROWS: DefinitionPage<never> = { records: [], total: 0 };

/**
 * One report-center register: the search text and page it shows, its rows, and delete. A new search
 * text or `query` goes back to page 1; a failed read shows its error and empties the rows.
 */
export function useDefinitionList<T extends { id: string }>(register: DefinitionRegister) {
  const calls = definitionApi(register);
  const orgId = useOrgId();
  const [search, setSearchText] = useState('');
  const [page, setPage] = useState(1);
  // Bumped to read again with the same search and page (query on page 1, after a save or delete).
  const [reads, setReads] = useState(0);
  const list = useQuery({
    queryKey: ['reportCenter', orgId, register, search, page, reads],
    queryFn: ({ signal }) => calls.list<T>(search, page, signal),
    placeholderData: keepPreviousData,
    retry: false,
  });
  useEffect(() => {
    if (list.error) showError(list.error);
  }, [list.error]);
  const shown = list.isError ? NO_ROWS : (list.data ?? NO_ROWS);
  const reload = () => setReads((n) => n + 1);

  return {
    search,
    setSearch: (text: string) => {
      setSearchText(text);
      setPage(1);
    },
    query: () => {
      setPage(1);
      reload();
    },
    page,
    goToPage: setPage,
    rows: shown.records as T[],
    total: shown.total,
    loading: list.isFetching,
    /** The first read of a list that has nothing to show yet. */
    firstLoad: list.isPending,
    reload,
    /** Sends the form; true when saved, after which the current page is read again. */
    save: async (fields: Record<string, unknown>, savedText: string) => {
      try {
        await calls.save(fields);
        showSuccess(savedText);
        reload();
        return true;
      } catch (error) {
        showError(error);
        return false;
      }
    },
    /** Sent at once, without a question. */
    remove: async (row: T, deletedText: string) => {
      try {
        await calls.remove(row.id);
        showSuccess(deletedText);
        reload();
      } catch (error) {
        showError(error);
      }
    },
  };
}

export type DefinitionList<T extends { id: string }> = ReturnType<typeof useDefinitionList<T>>;

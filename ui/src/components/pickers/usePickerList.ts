import { hashKey, useQuery } from '@tanstack/react-query';
import { useCallback, useState } from 'react';
import { errorMessage } from '@/components/feedback/errorMessage';
import { api } from '@/core/api/api';
import { useOrgId } from '@/core/auth/useOrgId';
import { pickerKeys, pickerListOf, presentEntries, type PickerQuery } from './pickerQueries';

export interface PickerList<I> {
  items: I[];
  loading: boolean;
  error: string | null;
  /** Loads the list unless it is in or on its way, and tries a failed one again; called on every opening. */
  ensureLoaded: () => void;
}

/**
 * A picker's list from the request cache: asked for on the first opening, then shared by every picker
 * with the same path and query until a change invalidates it. Another query (another auxiliary type,
 * say) shows nothing until its own list is in.
 */
export function usePickerList<I>(path: string, query?: PickerQuery): PickerList<I> {
  const orgId = useOrgId();
  const queryKey = pickerKeys.list(orgId, path, query);
  const keyHash = hashKey(queryKey);
  const [wanted, setWanted] = useState<string | null>(null);
  const list = useQuery({
    queryKey,
    queryFn: ({ signal }) => api.request(path, { query: presentEntries(query), signal }).then(pickerListOf),
    enabled: wanted === keyHash,
    staleTime: Infinity,
  });

  const { isError, isFetching, refetch } = list;
  const ensureLoaded = useCallback(() => {
    setWanted(keyHash);
    if (isError && !isFetching) void refetch();
  }, [keyHash, isError, isFetching, refetch]);

  return {
    items: (list.data ?? []) as I[],
    loading: list.isFetching,
    error: list.isError && !list.isFetching ? errorMessage(list.error) : null,
    ensureLoaded,
  };
}

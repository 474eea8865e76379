import { useQuery } from '@tanstack/react-query';
import { pickerKeys } from '@/components/pickers/pickerQueries';
import { api } from '@/core/api/api';
import { useOrgId } from '@/core/auth/useOrgId';
import { asScopeTree, type ScopeTree } from './scopeRules';

/**
 * The platform / shop / marketplace tree of the signed-in organisation, loaded once and shared like
 * the picker lists. A failed load counts as an empty tree (pages then disable the scope picker).
 */
export function useScopeTree(): { tree: ScopeTree; loading: boolean } {
  const tree = useQuery({
    queryKey: pickerKeys.list(useOrgId(), 'marketplaces/tree'),
    queryFn: ({ signal }) => api.request('marketplaces/tree', { signal }).then(asScopeTree),
    staleTime: Infinity,
  });
  return { tree: tree.data ?? [], loading: tree.isPending };
}

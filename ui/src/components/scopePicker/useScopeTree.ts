import { useEffect, useState } from 'react';
import { loadPickerList } from '@/components/pickers/pickerCache';
import { api } from '@/core/api/api';
import { asScopeTree, type ScopeTree } from './scopeRules';

/**
 * The platform / shop / marketplace tree of the signed-in organisation, loaded once and shared like
 * the picker lists. A failed load counts as an empty tree (pages then disable the scope picker).
 */
export function useScopeTree(): { tree: ScopeTree; loading: boolean } {
  const [state, setState] = useState<{ tree: ScopeTree; loading: boolean }>({ tree: [], loading: true });
  useEffect(() => {
    let live = true;
    loadPickerList('marketplaces/tree', () => api.get('marketplaces/tree').then(asScopeTree)).then(
      (tree) => live && setState({ tree: tree as ScopeTree, loading: false }),
      () => live && setState({ tree: [], loading: false }),
    );
    return () => {
      live = false;
    };
  }, []);
  return state;
}

import { useCallback, useMemo, useState, type ReactNode } from 'react';
import { activateTab, closeTab, openTab, updateTabPath, type TabState } from './tabRules';
import { TabsContext, type TabsApi } from './tabsContext';

export interface TabsProviderProps {
  /** The path of the one tab the shell starts with. */
  initialPath?: string;
  children: ReactNode;
}

export function TabsProvider({ initialPath = '/', children }: TabsProviderProps) {
  const [state, setState] = useState<TabState>(() => openTab({ tabs: [], activeId: null }, initialPath, undefined, Date.now()));

  const open = useCallback((path: string, title?: string) => setState((s) => openTab(s, path, title, Date.now())), []);
  const close = useCallback((id: string) => setState((s) => closeTab(s, id)), []);
  const activate = useCallback((id: string) => setState((s) => activateTab(s, id, Date.now())), []);
  const update = useCallback((id: string, path: string, title?: string) => setState((s) => updateTabPath(s, id, path, title, Date.now())), []);

  const api = useMemo<TabsApi>(
    () => ({ tabs: state.tabs, activeId: state.activeId, openTab: open, closeTab: close, activateTab: activate, updateTabPath: update }),
    [state, open, close, activate, update],
  );
  return <TabsContext.Provider value={api}>{children}</TabsContext.Provider>;
}

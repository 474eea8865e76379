import { createContext } from 'react';
import type { OpenTab } from './tabRules';

/** The tab operations the shell and any page may use. */
export interface TabsApi {
  tabs: OpenTab[];
  activeId: string | null;
  openTab: (path: string, title?: string) => void;
  closeTab: (id: string) => void;
  activateTab: (id: string) => void;
  updateTabPath: (id: string, path: string, title?: string) => void;
}

export const TabsContext = createContext<TabsApi | null>(null);

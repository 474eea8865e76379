import { useContext } from 'react';
import { TabsContext, type TabsApi } from './tabsContext';

/** The open tabs and their operations; null outside the shell. */
export function useTabs(): TabsApi | null {
  return useContext(TabsContext);
}

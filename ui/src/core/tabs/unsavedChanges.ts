import { createContext, useContext, useEffect, useRef } from 'react';

/** The id of the tab a page is shown in; null outside the tabbed shell (tests, a lone page). */
export const TabIdContext = createContext<string | null>(null);

// Per tab, the pages in it that may hold unsaved input; each answers whether it does right now.
const checks = new Map<string, Set<() => boolean>>();

/** Whether a page in the tab holds input that closing the tab would lose. */
export function hasUnsavedChanges(tabId: string): boolean {
  for (const check of checks.get(tabId) ?? []) if (check()) return true;
  return false;
}

/** Tells the tab's close button that this page holds unsaved input while `unsaved` is true. */
export function useUnsavedChanges(unsaved: boolean) {
  const tabId = useContext(TabIdContext);
  const current = useRef(unsaved);
  current.current = unsaved;
  useEffect(() => {
    if (tabId === null) return;
    const check = () => current.current;
    const set = checks.get(tabId) ?? new Set();
    set.add(check);
    checks.set(tabId, set);
    return () => {
      set.delete(check);
      if (set.size === 0) checks.delete(tabId);
    };
  }, [tabId]);
}

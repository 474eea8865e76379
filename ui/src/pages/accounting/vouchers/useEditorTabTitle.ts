import { useContext, useEffect } from 'react';
import { TabIdContext } from '@/core/tabs/unsavedChanges';
import { useTabs } from '@/shell/tabs/useTabs';

/**
 * Titles the editor's own tab, so several open vouchers can be told apart in the strip. Without a
 * title (or outside the tabbed shell) the tab keeps the title its path gives it.
 */
export function useEditorTabTitle(title: string | undefined) {
  const tabId = useContext(TabIdContext);
  const tabs = useTabs();
  const tab = tabs?.tabs.find((candidate) => candidate.id === tabId);
  const update = tabs?.updateTabPath;
  const path = tab?.path;
  const shown = tab?.title;
  useEffect(() => {
    if (!update || tabId === null || path === undefined || title === undefined || shown === title) return;
    update(tabId, path, title);
  }, [update, tabId, path, title, shown]);
}

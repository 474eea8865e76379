import { useCallback } from 'react';
import { cn } from '@/components/ui/cn';
import { TabIdContext } from '@/core/tabs/unsavedChanges';
import { TabRouter } from './TabRouter';
import { useTabs } from './useTabs';
import type { OpenTab } from './tabRules';

/**
 * Every open tab's page stays mounted; the hidden ones are only made invisible and inert, so their
 * filters, scroll positions and open dialogs are there again when the tab comes back.
 */
export function TabPages() {
  const tabs = useTabs();
  if (!tabs) return null;
  return (
    <div className="relative min-h-0 flex-1 bg-background">
      {tabs.tabs.map((tab) => (
        <TabPane key={tab.id} tab={tab} active={tab.id === tabs.activeId} onLocationChange={tabs.updateTabPath} />
      ))}
    </div>
  );
}

interface TabPaneProps {
  tab: OpenTab;
  active: boolean;
  onLocationChange: (id: string, path: string) => void;
}

function TabPane({ tab, active, onLocationChange }: TabPaneProps) {
  const report = useCallback((path: string) => onLocationChange(tab.id, path), [onLocationChange, tab.id]);
  return (
    <div
      role="tabpanel"
      id={`panel-${tab.id}`}
      aria-labelledby={`tab-${tab.id}`}
      data-tab-path={tab.path}
      inert={!active}
      className={cn('absolute inset-0 overflow-auto p-6', !active && 'invisible')}
    >
      <TabIdContext.Provider value={tab.id}>
        <TabRouter initialPath={tab.path} onLocationChange={report} />
      </TabIdContext.Provider>
    </div>
  );
}

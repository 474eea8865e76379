import { useEffect, useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { AppToaster } from '@/components/feedback/toasts';
import { attachDestinationOpener, takeParkedDestination } from '@/core/startup/businessDestination';
import { focusShownPage } from './focus/focusShownPage';
import { usePageFocus } from './focus/usePageFocus';
import { useNavigation } from './navigation/useNavigation';
import { preloadPages } from './routes/routeTable';
import { breadcrumbsOf, findActiveGroup, splitPath } from './navigation/navigationRules';
import { IconRail } from './rail/IconRail';
import { TabPages } from './tabs/TabPages';
import { TabsProvider } from './tabs/TabsProvider';
import { TabStrip } from './tabs/TabStrip';
import { useTabs } from './tabs/useTabs';
import { NotificationBell } from './notifications/NotificationBell';
import { TopBar } from './topbar/TopBar';
import { UpgradePrompt } from './upgrade/UpgradePrompt';
import { UserMenu } from './user/UserMenu';

function ShellFrame() {
  const tabs = useTabs()!;
  const { groups, labelOf } = useNavigation();
  const activeTab = tabs.tabs.find((tab) => tab.id === tabs.activeId);
  const activePath = activeTab?.path;
  const location = useMemo(() => (activePath === undefined ? null : splitPath(activePath)), [activePath]);
  const activeGroup = useMemo(() => (location ? findActiveGroup(groups, location) : undefined), [groups, location]);
  const crumbs = useMemo(() => breadcrumbsOf(groups, location ?? { pathname: '', search: '' }, labelOf), [groups, location, labelOf]);
  const { openTab } = tabs;
  const { t } = useTranslation('nav');
  usePageFocus(activeTab ? `${activeTab.id} ${activeTab.path}` : undefined);

  // Once the first page is up, the other pages' code is fetched in the background: a first opening of
  // any page then draws it straight away instead of holding the tab on its fallback.
  useEffect(() => {
    const timer = window.setTimeout(() => void preloadPages(), 500);
    return () => window.clearTimeout(timer);
  }, []);

  useEffect(() => {
    const parked = takeParkedDestination();
    if (parked) openTab(parked);
    return attachDestinationOpener(openTab);
  }, [openTab]);

  return (
    <div data-testid="app-shell" className="flex h-full bg-background text-foreground">
      <a
        href="#page"
        onClick={(event) => {
          event.preventDefault();
          focusShownPage();
        }}
        className="sr-only z-50 rounded-md bg-primary px-3 py-2 text-sm text-primary-foreground focus:not-sr-only focus:fixed focus:left-2 focus:top-2"
      >
        {t('shell.skipToPage')}
      </a>
      <IconRail
        groups={groups}
        activeGroupId={activeGroup?.id}
        location={location}
        labelOf={labelOf}
        onOpen={openTab}
        footer={<UserMenu onOpen={openTab} />}
      />
      <div className="flex min-w-0 flex-1 flex-col">
        <TopBar crumbs={crumbs} onOpen={openTab} bell={<NotificationBell />} upgradePrompt={<UpgradePrompt />} />
        <TabStrip groups={groups} labelOf={labelOf} />
        <TabPages />
      </div>
      <AppToaster />
    </div>
  );
}

/** The frame around every page once signed in: rail, menus, top bar, the tab strip and the tabs' pages. */
export function AppShell() {
  return (
    <TabsProvider initialPath="/">
      <ShellFrame />
    </TabsProvider>
  );
}

import { X } from 'lucide-react';
import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { confirmAction } from '@/components/feedback/confirmAction';
import { cn } from '@/components/ui/cn';
import { hasUnsavedChanges } from '@/core/tabs/unsavedChanges';
import type { LabelOf } from '@/shell/navigation/navigationRules';
import { titleOfPath } from '@/shell/navigation/navigationRules';
import type { NavGroup } from '@/shell/navigation/navigationConfig';
import { normalizeTabPath } from './tabRules';
import { useTabs } from './useTabs';

export interface TabStripProps {
  groups: NavGroup[];
  labelOf: LabelOf;
}

/** Pages of the shell itself, outside the navigation; their tabs are titled in the current language too. */
const SHELL_PAGE_TITLES: Record<string, string> = { '/personal-settings': 'avatar.personalSettings' };

export function TabStrip({ groups, labelOf }: TabStripProps) {
  const { t } = useTranslation('nav');
  const tabs = useTabs();
  const strip = useRef<HTMLDivElement>(null);
  const activeId = tabs?.activeId;
  // A tab opened or chosen off-screen scrolls into view, so the shown page's tab is always visible.
  useEffect(() => {
    if (activeId) strip.current?.querySelector(`#tab-${CSS.escape(activeId)}`)?.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
  }, [activeId]);
  if (!tabs) return null;
  const shownTabs = tabs.tabs.map((tab) => {
    const shellTitle = SHELL_PAGE_TITLES[normalizeTabPath(tab.path)];
    return { tab, title: tab.title ?? (shellTitle ? t(shellTitle) : titleOfPath(groups, tab.path, labelOf)), active: tab.id === tabs.activeId };
  });
  // A tab list may hold only tabs, so the close buttons live beside it and CSS order puts each one back
  // after its own tab: tab i at order 2i, its close button at 2i + 1.
  return (
    <div ref={strip} className="flex h-10 shrink-0 items-stretch overflow-x-auto border-b border-divider bg-content1 px-2 [scrollbar-width:thin]">
      <div role="tablist" aria-label={t('shell.openTabs')} className="contents">
        {shownTabs.map(({ tab, title, active }, index) => (
          <button
            key={tab.id}
            type="button"
            role="tab"
            id={`tab-${tab.id}`}
            aria-selected={active}
            aria-controls={`panel-${tab.id}`}
            title={title}
            onClick={() => tabs.activateTab(tab.id)}
            style={{ order: index * 2 }}
            className={cn(
              'relative ml-0.5 max-w-40 shrink-0 truncate py-2 pl-3 pr-1 text-[13px] transition-colors',
              active ? 'bg-default-100 font-medium text-foreground' : 'text-default-500 hover:text-foreground',
              active && 'shadow-[inset_0_-2px_0_var(--product-action)]',
            )}
          >
            {title}
          </button>
        ))}
      </div>
      <div className="contents">
        {shownTabs.map(({ tab, title, active }, index) => (
          <span key={tab.id} style={{ order: index * 2 + 1 }} className={cn('flex shrink-0 items-center pr-1', active && 'bg-default-100 shadow-[inset_0_-2px_0_var(--product-action)]')}>
            <button
              type="button"
              aria-label={t('shell.closeTab', { title })}
              onClick={() => {
                // A page with unsaved input (a voucher being written) is not dropped unasked.
                if (hasUnsavedChanges(tab.id) && !confirmAction(t('shell.closeUnsaved', { title }))) return;
                tabs.closeTab(tab.id);
              }}
              className="rounded p-0.5 text-default-400 opacity-60 hover:bg-default-200 hover:text-foreground hover:opacity-100"
            >
              <X className="size-3.5" aria-hidden />
            </button>
          </span>
        ))}
      </div>
    </div>
  );
}

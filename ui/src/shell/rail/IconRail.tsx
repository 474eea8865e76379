import { ChevronDown } from 'lucide-react';
import { useEffect, useRef, useState, type ReactNode, type RefObject } from 'react';
import { useTranslation } from 'react-i18next';
import { cn } from '@/components/ui/cn';
import type { NavGroup } from '@/shell/navigation/navigationConfig';
import { firstItemOf, hasMenu, type LabelOf, type NavLocation } from '@/shell/navigation/navigationRules';
import { GroupMenu } from './GroupMenu';
import { useGroupMenu } from './useGroupMenu';

export interface IconRailProps {
  groups: NavGroup[];
  activeGroupId: string | undefined;
  location: NavLocation | null;
  labelOf: LabelOf;
  onOpen: (path: string) => void;
  /** The user menu at the foot of the rail. */
  footer?: ReactNode;
}

export function IconRail({ groups, activeGroupId, location, labelOf, onOpen, footer }: IconRailProps) {
  const { t } = useTranslation('nav');
  const { menu, enterButton, leaveButton, enterMenu, leaveMenu, openNow, close } = useGroupMenu();
  const openGroup = menu ? groups.find((group) => group.id === menu.groupId) : undefined;
  const railRef = useRef<HTMLElement>(null);
  const moreBelow = useMoreBelow(railRef);

  // A click from the keyboard (Enter, Space) puts the focus in the menu it opens, as ArrowDown does.
  const handleClick = (group: NavGroup, button: HTMLElement, fromKeyboard: boolean) => {
    if (hasMenu(group)) openNow(group.id, button, fromKeyboard);
    const first = firstItemOf(group);
    if (first) onOpen(first.path);
  };
  const handleChoose = (path: string) => {
    close();
    onOpen(path);
  };

  const button = (group: NavGroup) => {
    const Icon = group.icon;
    // A name too long for the 56 px button has a short form for the rail; the full one is the tooltip.
    const railLabel = t(`railGroups.${group.id}`, { defaultValue: labelOf(group) });
    const active = group.id === activeGroupId;
    return (
      <button
        key={group.id}
        type="button"
        data-group={group.id}
        title={labelOf(group)}
        aria-current={active ? 'true' : undefined}
        aria-haspopup={hasMenu(group) ? 'menu' : undefined}
        aria-expanded={hasMenu(group) ? menu?.groupId === group.id : undefined}
        aria-controls={menu?.groupId === group.id ? `group-menu-${group.id}` : undefined}
        onClick={(event) => handleClick(group, event.currentTarget, event.detail === 0)}
        onKeyDown={(event) => {
          if (!hasMenu(group) || (event.key !== 'ArrowDown' && event.key !== 'ArrowUp')) return;
          event.preventDefault();
          openNow(group.id, event.currentTarget, true);
        }}
        onBlur={(event) => {
          // Focus moving on to the page closes the menu, so it never stays over the page's fields.
          const next = event.relatedTarget as Node | null;
          if (menu?.groupId === group.id && next && !document.querySelector('[data-group-menu]')?.contains(next)) close();
        }}
        onMouseEnter={(event) => hasMenu(group) && enterButton(group.id, event.currentTarget)}
        onMouseLeave={leaveButton}
        className={cn(
          'relative flex size-14 shrink-0 flex-col items-center justify-center gap-0.5 rounded-xl transition-colors',
          active ? 'bg-primary text-primary-foreground shadow-sm' : 'text-default-500 hover:bg-default-100 hover:text-foreground',
        )}
      >
        <Icon className="size-5 shrink-0" aria-hidden />
        {/* Two short lines fit the 56 px button: names wrap between words, never inside one. */}
        <span className="line-clamp-2 max-w-full text-center text-[11px] leading-[1.1] tracking-tight break-normal [:lang(en-US)_&]:text-[10px]">{railLabel}</span>
        {group.badge ? (
          <span className="absolute right-1.5 top-1.5 min-w-4 rounded-full bg-danger px-1 text-[10px] leading-4 text-danger-foreground">{group.badge}</span>
        ) : null}
      </button>
    );
  };

  return (
    <aside className="relative flex w-[72px] shrink-0 flex-col items-center bg-content2 py-3">
      <span
        aria-hidden
        className="pointer-events-none absolute inset-y-0 right-0 w-px opacity-40"
        style={{ background: 'linear-gradient(180deg, var(--product-identity), var(--product-action), color-mix(in srgb, var(--product-identity) 40%, transparent))' }}
      />
      <button
        type="button"
        aria-label={t('shell.home')}
        onClick={() => onOpen('/')}
        className="logo-glow mb-3 flex size-9 shrink-0 items-center justify-center overflow-hidden rounded-xl"
      >
        <img src="/favicon.png" alt="" className="size-full object-cover" />
      </button>
      <div className="relative flex min-h-0 w-full flex-1 flex-col">
        <nav
          ref={railRef}
          aria-label={t('shell.rail')}
          className="flex min-h-0 w-full flex-1 flex-col items-center gap-1 overflow-y-auto pb-1 [scrollbar-gutter:stable_both-edges] [scrollbar-width:thin]"
        >
          {groups.filter((group) => group.railPlacement !== 'bottom').map(button)}
          <div className="flex-1" />
          {groups.filter((group) => group.railPlacement === 'bottom').map(button)}
        </nav>
        {/* A short window cuts the rail: the fade and arrow say there are groups further down. */}
        {moreBelow && (
          <span aria-hidden data-testid="rail-more" className="pointer-events-none absolute inset-x-0 bottom-0 flex h-8 items-end justify-center bg-linear-to-t from-content2 to-transparent">
            <ChevronDown className="size-4 text-default-500" />
          </span>
        )}
      </div>
      {footer && <div className="mt-2 shrink-0 border-t border-divider pt-2">{footer}</div>}
      {menu && openGroup && hasMenu(openGroup) && (
        <GroupMenu
          group={openGroup}
          placement={menu.placement}
          location={location}
          labelOf={labelOf}
          focusFirst={menu.focusFirst}
          onChoose={handleChoose}
          onClose={close}
          onPointerEnter={enterMenu}
          onPointerLeave={leaveMenu}
        />
      )}
    </aside>
  );
}

/** Whether the rail has buttons below its visible part, rechecked as it scrolls or the window changes. */
function useMoreBelow(box: RefObject<HTMLElement | null>): boolean {
  const [more, setMore] = useState(false);
  useEffect(() => {
    const element = box.current;
    if (!element) return;
    const measure = () => setMore(element.scrollTop + element.clientHeight < element.scrollHeight - 2);
    measure();
    element.addEventListener('scroll', measure, { passive: true });
    const observer = typeof ResizeObserver === 'undefined' ? undefined : new ResizeObserver(measure);
    observer?.observe(element);
    return () => {
      element.removeEventListener('scroll', measure);
      observer?.disconnect();
    };
  }, [box]);
  return more;
}

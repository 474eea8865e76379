import type { ReactNode } from 'react';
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

  const handleClick = (group: NavGroup, button: HTMLElement) => {
    if (hasMenu(group)) openNow(group.id, button);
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
        onClick={(event) => handleClick(group, event.currentTarget)}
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
      <nav aria-label={t('shell.rail')} className="flex min-h-0 w-full flex-1 flex-col items-center gap-1 overflow-y-auto [scrollbar-width:none]">
        {groups.filter((group) => group.railPlacement !== 'bottom').map(button)}
        <div className="flex-1" />
        {groups.filter((group) => group.railPlacement === 'bottom').map(button)}
      </nav>
      {footer && <div className="mt-2 shrink-0">{footer}</div>}
      {menu && openGroup && hasMenu(openGroup) && (
        <GroupMenu
          group={openGroup}
          placement={menu.placement}
          location={location}
          labelOf={labelOf}
          onChoose={handleChoose}
          onPointerEnter={enterMenu}
          onPointerLeave={leaveMenu}
        />
      )}
    </aside>
  );
}

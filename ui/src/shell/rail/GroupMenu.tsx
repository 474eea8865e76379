import { ChevronRight } from 'lucide-react';
import { createPortal } from 'react-dom';
import { cn } from '@/components/ui/cn';
import { isNavItem, type NavGroup } from '@/shell/navigation/navigationConfig';
import { itemMatches, type LabelOf, type NavLocation } from '@/shell/navigation/navigationRules';
import { MENU_WIDTH, type MenuPlacement } from './menuPlacement';

export interface GroupMenuProps {
  group: NavGroup;
  placement: MenuPlacement;
  location: NavLocation | null;
  labelOf: LabelOf;
  onChoose: (path: string) => void;
  onPointerEnter: () => void;
  onPointerLeave: () => void;
}

export function GroupMenu({ group, placement, location, labelOf, onChoose, onPointerEnter, onPointerLeave }: GroupMenuProps) {
  return createPortal(
    <nav
      aria-label={labelOf(group)}
      data-group-menu={group.id}
      onMouseEnter={onPointerEnter}
      onMouseLeave={onPointerLeave}
      style={{ left: placement.left, top: placement.top, bottom: placement.bottom, maxHeight: placement.maxHeight, width: MENU_WIDTH }}
      className="fixed z-40 overflow-y-auto rounded-xl border border-divider bg-content1/95 p-1.5 shadow-[0_12px_32px_-8px_color-mix(in_srgb,var(--product-identity)_12%,transparent),0_2px_6px_rgba(15,18,30,0.06)] backdrop-blur-xl"
    >
      <p className="px-2 pb-1 pt-1.5 text-[11px] font-medium uppercase tracking-wide text-default-500">{labelOf(group)}</p>
      <ul className="flex flex-col gap-0.5">
        {group.children.map((entry, index) => {
          if (!isNavItem(entry)) {
            return (
              <li key={`divider-${index}`} role="separator" className="mx-2 mt-2 border-t border-divider pt-1.5 text-[10px] uppercase tracking-wide text-default-400">
                {entry.label}
              </li>
            );
          }
          const active = location !== null && itemMatches(entry.path, location);
          const Icon = entry.icon;
          return (
            <li key={entry.path}>
              <button
                type="button"
                aria-current={active ? 'page' : undefined}
                onClick={() => onChoose(entry.path)}
                className={cn(
                  'group/item relative flex h-7 w-full items-center gap-2 rounded-md pl-2.5 pr-1.5 text-[13px] transition-colors',
                  active ? 'bg-default-100 font-medium text-foreground' : 'text-default-600 hover:bg-default-100/60 hover:text-foreground',
                )}
              >
                {active && <span aria-hidden className="absolute inset-y-1 left-0 w-0.5 rounded-full bg-(--product-identity)" />}
                <Icon className="size-3.5 shrink-0" aria-hidden />
                <span className="flex-1 truncate text-left">{labelOf(entry)}</span>
                {entry.count ? <span className="text-[11px] text-default-500">{entry.count}</span> : null}
                {!active && <ChevronRight className="size-3 opacity-0 group-hover/item:opacity-60" aria-hidden />}
              </button>
            </li>
          );
        })}
      </ul>
    </nav>,
    document.body,
  );
}

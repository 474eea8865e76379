import { ChevronRight } from 'lucide-react';
import { useEffect, useRef, type KeyboardEvent } from 'react';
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
  /** Opened from the keyboard: the first item takes the focus. */
  focusFirst: boolean;
  onChoose: (path: string) => void;
  /** `returnFocus` when the keyboard closed it (Escape), so focus goes back to the rail button. */
  onClose: (returnFocus: boolean) => void;
  onPointerEnter: () => void;
  onPointerLeave: () => void;
}

const moveKeys: Record<string, (index: number, count: number) => number> = {
  ArrowDown: (index, count) => (index + 1) % count,
  ArrowUp: (index, count) => (index - 1 + count) % count,
  Home: () => 0,
  End: (_index, count) => count - 1,
};

export function GroupMenu({ group, placement, location, labelOf, focusFirst, onChoose, onClose, onPointerEnter, onPointerLeave }: GroupMenuProps) {
  const menuRef = useRef<HTMLDivElement>(null);
  const items = () => [...(menuRef.current?.querySelectorAll<HTMLButtonElement>('[role="menuitem"]') ?? [])];

  useEffect(() => {
    if (focusFirst) items()[0]?.focus();
  }, [focusFirst, group.id]);

  const handleKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const move = moveKeys[event.key];
    if (move) {
      event.preventDefault();
      const all = items();
      if (all.length === 0) return;
      all[move(all.indexOf(document.activeElement as HTMLButtonElement), all.length)].focus();
    } else if (event.key === 'Escape' || event.key === 'Tab') {
      // The menu lives at the end of the document: Tab goes back to its rail button, so the next Tab
      // continues along the rail instead of jumping past the whole page.
      event.preventDefault();
      event.stopPropagation();
      onClose(true);
    }
  };

  return createPortal(
    <div
      ref={menuRef}
      role="menu"
      id={`group-menu-${group.id}`}
      aria-label={labelOf(group)}
      data-group-menu={group.id}
      onMouseEnter={onPointerEnter}
      onMouseLeave={onPointerLeave}
      onKeyDown={handleKeyDown}
      onBlur={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null) && event.relatedTarget !== null) onClose(false);
      }}
      style={{ left: placement.left, top: placement.top, bottom: placement.bottom, maxHeight: placement.maxHeight, width: MENU_WIDTH }}
      className="fixed z-40 overflow-y-auto rounded-xl border border-divider bg-content1/95 p-1.5 shadow-[0_12px_32px_-8px_color-mix(in_srgb,var(--product-identity)_12%,transparent),0_2px_6px_rgba(15,18,30,0.06)] backdrop-blur-xl"
    >
      <p aria-hidden className="px-2 pb-1 pt-1.5 text-[11px] font-medium uppercase tracking-wide text-default-500">
        {labelOf(group)}
      </p>
      <ul role="none" className="flex flex-col gap-0.5">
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
            <li key={entry.path} role="none">
              <button
                type="button"
                role="menuitem"
                tabIndex={-1}
                aria-current={active ? 'page' : undefined}
                onClick={() => onChoose(entry.path)}
                className={cn(
                  'group/item relative flex h-7 w-full items-center gap-2 rounded-md pl-2.5 pr-1.5 text-[13px] transition-colors focus-visible:outline-2 focus-visible:outline-primary',
                  active ? 'bg-default-100 font-medium text-foreground' : 'text-default-600 hover:bg-default-100/60 hover:text-foreground focus:bg-default-100/60',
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
    </div>,
    document.body,
  );
}

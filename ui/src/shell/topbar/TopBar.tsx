import type { ReactNode } from 'react';
import { ThemeSwitch } from '@/shell/theme/ThemeSwitch';
import type { Crumb } from '@/shell/navigation/navigationRules';
import { Breadcrumbs } from './Breadcrumbs';

export interface TopBarProps {
  crumbs: Crumb[];
  onOpen: (path: string) => void;
  /** Slots for the upgrade prompt and the notification bell, which come with their own features. */
  upgradePrompt?: ReactNode;
  bell?: ReactNode;
}

export const PRODUCT_NAME = 'Tovrel Finance';

export function TopBar({ crumbs, onOpen, upgradePrompt, bell }: TopBarProps) {
  return (
    <header className="flex h-14 shrink-0 items-center justify-between gap-4 border-b border-divider bg-content1 px-5">
      <div className="flex min-w-0 items-center gap-4">
        <span className="shrink-0 border-l-[3px] border-(--product-identity) pl-[9px] text-xs font-[650] text-foreground">{PRODUCT_NAME}</span>
        <Breadcrumbs crumbs={crumbs} onOpen={onOpen} />
      </div>
      <div className="flex shrink-0 items-center gap-3">
        {upgradePrompt}
        {bell}
        <ThemeSwitch />
      </div>
    </header>
  );
}

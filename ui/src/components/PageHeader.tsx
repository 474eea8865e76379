import type { ReactNode } from 'react';
import { cn } from '@/components/ui/cn';

export interface PageHeaderProps {
  title: ReactNode;
  description?: ReactNode;
  /** Buttons at the right of the title row. */
  actions?: ReactNode;
  /** Shown right after the title, such as a status chip. */
  extra?: ReactNode;
  className?: string;
}

/** The first thing on every page: title, one muted line under it, and the page's actions. */
export function PageHeader({ title, description, actions, extra, className }: PageHeaderProps) {
  return (
    <header className={cn('flex flex-wrap items-start justify-between gap-x-6 gap-y-3', className)}>
      <div className="min-w-0">
        <div className="flex flex-wrap items-center gap-3">
          <h1 className="text-xl font-semibold tracking-tight text-foreground">{title}</h1>
          {extra}
        </div>
        {description && <p className="mt-1 text-sm text-default-500">{description}</p>}
      </div>
      {actions && <div className="flex flex-wrap items-center gap-2">{actions}</div>}
    </header>
  );
}

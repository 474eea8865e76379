import { ChevronRight } from 'lucide-react';
import { Fragment } from 'react';
import { useTranslation } from 'react-i18next';
import { cn } from '@/components/ui/cn';
import type { Crumb } from '@/shell/navigation/navigationRules';

export interface BreadcrumbsProps {
  crumbs: Crumb[];
  onOpen: (path: string) => void;
}

export function Breadcrumbs({ crumbs, onOpen }: BreadcrumbsProps) {
  const { t } = useTranslation('nav');
  return (
    <nav aria-label={t('shell.breadcrumbs')} className="min-w-0">
      <ol className="flex items-center gap-1.5 text-[13px]">
        {crumbs.map((crumb, index) => (
          <Fragment key={index}>
            {index > 0 && <ChevronRight className="size-3.5 shrink-0 text-default-400" aria-hidden />}
            <li className="min-w-0">
              {crumb.path ? (
                <button
                  type="button"
                  aria-current={crumb.current ? 'page' : undefined}
                  onClick={() => onOpen(crumb.path!)}
                  className={cn('truncate hover:text-(--product-action)', crumb.current ? 'font-medium text-foreground' : 'text-default-500')}
                >
                  {crumb.label}
                </button>
              ) : (
                <span aria-current={crumb.current ? 'page' : undefined} className={cn('truncate', crumb.current ? 'font-medium text-foreground' : 'text-default-500')}>
                  {crumb.label}
                </span>
              )}
            </li>
          </Fragment>
        ))}
      </ol>
    </nav>
  );
}

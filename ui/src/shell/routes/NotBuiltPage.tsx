import { Construction } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useLocation } from 'react-router';
import { navigationConfig } from '@/shell/navigation/navigationConfig';
import { titleOfPath } from '@/shell/navigation/navigationRules';

/** Stands in for a page of a later issue, inside its own tab, so every menu entry already opens something. */
export function NotBuiltPage() {
  const { t } = useTranslation('nav');
  const { pathname, search } = useLocation();
  const path = pathname + search;
  const title = titleOfPath(navigationConfig, path, (entry) => t(entry.labelKey, { defaultValue: entry.defaultLabel }));
  return (
    <div data-testid="not-built" className="flex h-full min-h-80 items-center justify-center">
      <div className="card flex max-w-md flex-col items-center gap-3 rounded-2xl border border-divider bg-content1 px-10 py-12 text-center">
        <span className="flex size-12 items-center justify-center rounded-full bg-primary-50 text-primary">
          <Construction className="size-6" aria-hidden />
        </span>
        <h1 className="text-lg font-semibold text-foreground">{t('notBuilt.title')}</h1>
        <p className="text-sm text-default-500">{t('notBuilt.description', { title })}</p>
        <p className="font-mono text-xs text-default-400">
          {t('notBuilt.path')}: {path}
        </p>
      </div>
    </div>
  );
}

import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { PageHeader } from '@/components/PageHeader';
import { cn } from '@/components/ui/cn';
import { useLanguage } from '@/core/i18n/useLanguage';
import { accountRows } from './accountRows';
import { useSignedInAccount } from './useSignedInAccount';

const chip = 'inline-flex items-center rounded-full px-2.5 py-0.5 text-xs font-medium';

function Card({ title, extra, children }: { title: string; extra?: ReactNode; children: ReactNode }) {
  return (
    <section className="card rounded-xl border border-divider bg-content1 p-5">
      <div className="mb-4 flex items-center justify-between gap-3">
        <h2 className="text-base font-semibold text-foreground">{title}</h2>
        {extra}
      </div>
      {children}
    </section>
  );
}

/** The signed-in account, its granted scopes and the interface language; it asks the service for nothing. */
export function PersonalSettingsPage() {
  const { t } = useTranslation('common');
  const { language, setLanguage } = useLanguage();
  const { signedIn, claims, orgId, scopes } = useSignedInAccount();
  const chosen = language === 'en-US' ? 'en-US' : 'zh-CN';
  const dash = t('personalSettings.dash');

  return (
    <div className="mx-auto flex max-w-4xl flex-col gap-6">
      <PageHeader title={t('personalSettings.title')} description={t('personalSettings.description')} />

      <Card
        title={t('personalSettings.account.title')}
        extra={
          <span className={cn(chip, signedIn ? 'bg-success-50 text-success' : 'bg-default-100 text-default-500')}>
            {signedIn ? t('personalSettings.account.statusActive') : t('personalSettings.account.statusInactive')}
          </span>
        }
      >
        {claims ? (
          <dl className="grid grid-cols-1 gap-x-8 gap-y-3 sm:grid-cols-2">
            {accountRows(claims, orgId).map((row) => (
              <div key={row.key} className="flex flex-col gap-0.5">
                <dt className="text-xs text-default-500">{t(`personalSettings.account.${row.key}`)}</dt>
                <dd className="break-all text-sm text-foreground">{row.value ?? dash}</dd>
              </div>
            ))}
          </dl>
        ) : (
          <p className="text-sm text-default-500">{t('personalSettings.account.notSignedIn')}</p>
        )}
      </Card>

      <Card title={t('personalSettings.preference.title')}>
        <div className="flex flex-wrap items-center gap-4">
          <span id="language-label" className="text-sm text-foreground">
            {t('personalSettings.preference.language')}
          </span>
          <div role="radiogroup" aria-labelledby="language-label" className="inline-flex rounded-lg bg-default-100 p-1">
            {(['zh-CN', 'en-US'] as const).map((option) => (
              <button
                key={option}
                type="button"
                role="radio"
                aria-checked={chosen === option}
                onClick={() => chosen !== option && void setLanguage(option)}
                className={cn(
                  'rounded-md px-4 py-1.5 text-sm transition-colors',
                  chosen === option ? 'bg-content1 font-medium text-foreground shadow-sm' : 'text-default-500 hover:text-foreground',
                )}
              >
                {option === 'zh-CN' ? t('personalSettings.preference.langZh') : t('personalSettings.preference.langEn')}
              </button>
            ))}
          </div>
        </div>
        <p className="mt-3 text-xs text-default-500">{t('personalSettings.preference.languageHint')}</p>
      </Card>

      <Card
        title={t('personalSettings.scopes.title')}
        extra={<span className={cn(chip, 'bg-primary-50 text-primary')}>{t('personalSettings.scopes.count', { count: scopes.length })}</span>}
      >
        {scopes.length ? (
          <ul className="flex flex-wrap gap-2">
            {scopes.map((scope) => (
              <li key={scope} className={cn(chip, 'bg-default-100 font-mono text-default-700')}>
                {scope}
              </li>
            ))}
          </ul>
        ) : (
          <p className="text-sm text-default-500">{t('personalSettings.scopes.empty')}</p>
        )}
      </Card>
    </div>
  );
}

import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { cn } from '@/components/ui/cn';
import { loadPageAddress } from '@/core/auth/pageAddress';
import { SSO_PROVIDERS, ssoAuthorizeUrl, type SsoProviderId } from '../sso/ssoProviders';
import { beginSsoState } from '../sso/ssoState';

export interface SsoButtonsProps {
  company: string;
  /** Shows a message on the page's error line; "" clears it. */
  onError: (message: string) => void;
}

const FALLBACK_LABELS: Record<SsoProviderId, string> = {
  feishu: '使用飞书登录',
  dingtalk: '使用钉钉登录',
  wecom: '使用企业微信登录',
};

/** The divider, one round button per identity provider and the caption beneath them. */
export function SsoButtons({ company, onError }: SsoButtonsProps) {
  const { t } = useTranslation('auth');
  const [inProgress, setInProgress] = useState<SsoProviderId | null>(null);

  const handleStart = (provider: SsoProviderId) => {
    if (inProgress) return;
    const slug = company.trim();
    if (!slug) {
      onError(t('login.ssoNeedCompany', { defaultValue: '请先输入公司名称,再使用第三方账号登录' }));
      return;
    }
    onError('');
    setInProgress(provider);
    loadPageAddress(ssoAuthorizeUrl(provider, slug, beginSsoState()));
  };

  return (
    <div className="mt-5">
      <div className="flex items-center gap-3 text-xs text-default-400 dark:text-white/35">
        <span className="h-px flex-1 bg-divider dark:bg-white/10" />
        {t('login.or', { defaultValue: '或' })}
        <span className="h-px flex-1 bg-divider dark:bg-white/10" />
      </div>
      <div className="mt-3.5 flex justify-center gap-5">
        {SSO_PROVIDERS.map((provider) => {
          const label = t(`login.loginWith.${provider.id}`, { defaultValue: FALLBACK_LABELS[provider.id] });
          return (
            <button
              key={provider.id}
              type="button"
              title={label}
              aria-label={label}
              disabled={inProgress !== null}
              aria-busy={inProgress === provider.id}
              onClick={() => handleStart(provider.id)}
              style={{ boxShadow: `0 6px 18px -6px ${provider.colour}` }}
              className={cn(
                'flex size-12 cursor-pointer items-center justify-center rounded-full bg-white transition-[transform,opacity] hover:-translate-y-0.5 disabled:cursor-default disabled:hover:translate-y-0 dark:bg-white/10',
                inProgress === provider.id && 'animate-[sso-pulse_1s_ease-in-out_infinite]',
                inProgress !== null && inProgress !== provider.id && 'opacity-40',
              )}
            >
              <img src={provider.logo} alt="" className="size-11 rounded-full" draggable={false} />
            </button>
          );
        })}
      </div>
      <p className="mt-2.5 text-center text-xs text-default-500 dark:text-white/40">{t('login.orUseSso', { defaultValue: '使用第三方账号登录' })}</p>
    </div>
  );
}

import { useEffect, useState, useSyncExternalStore } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate } from 'react-router';
import { Spinner } from '@/components/Spinner';
import { Button } from '@/components/ui/Button';
import { cn } from '@/components/ui/cn';
import { replacePageAddress } from '@/core/auth/pageAddress';
import { systemPrefersDark, watchSystemScheme } from '@/shell/theme/themePreference';
import { completeSsoSignIn, NOT_STARTED_HERE } from './completeSsoSignIn';
import { readSsoResult, returnPath, SSO_REASON_MESSAGES, type SsoReason } from './ssoResult';

type Shown = { kind: 'working' } | { kind: 'success'; message: string; returnTo: string } | { kind: 'failure'; message: string; email: string };

/** The page a single sign-on comes back to: its outcome, or the exchange of its ticket for a session. */
export function SsoResultPage() {
  const { t } = useTranslation('auth');
  const { search } = useLocation();
  const navigate = useNavigate();
  const dark = useSyncExternalStore(watchSystemScheme, systemPrefersDark);
  const reasonMessage = (reason: SsoReason) => t(`sso.reason.${reason}`, { defaultValue: SSO_REASON_MESSAGES[reason] });

  const view = readSsoResult(search);
  const [exchangeFailure, setExchangeFailure] = useState<{ search: string; message: string } | null>(null);
  const ticket = view.kind === 'exchange' ? view.ticket : '';
  const state = view.kind === 'exchange' ? view.state : '';
  const returnTo = view.kind === 'exchange' ? view.returnTo : '';

  useEffect(() => {
    if (!ticket) return;
    let mounted = true;
    void completeSsoSignIn(ticket, state, returnTo).then((outcome) => {
      if (mounted && !outcome.ok) setExchangeFailure({ search, message: outcome.message });
    });
    return () => {
      mounted = false;
    };
  }, [ticket, state, returnTo, search]);

  let shown: Shown;
  if (view.kind === 'success') shown = { kind: 'success', message: reasonMessage(view.reason), returnTo: view.returnTo };
  else if (view.kind === 'failure') shown = { kind: 'failure', message: reasonMessage(view.reason), email: view.email };
  else if (exchangeFailure?.search === search)
    shown = {
      kind: 'failure',
      message:
        exchangeFailure.message === NOT_STARTED_HERE
          ? t('sso.notStartedHere', { defaultValue: '此登录结果不是由本程序发起的,请回到登录页重新登录' })
          : exchangeFailure.message,
      email: '',
    };
  else shown = { kind: 'working' };

  return (
    <main
      className={cn(
        'flex h-full min-h-screen items-center justify-center p-6',
        dark ? 'bg-gradient-to-br from-[#0F172A] via-[#111827] to-[#1E1B4B] text-white' : 'bg-slate-100 text-slate-900',
      )}
      data-testid="sso-result"
    >
      <section className={cn('w-full max-w-md rounded-2xl p-8 text-center shadow-xl', dark ? 'bg-white/5' : 'bg-white')}>
        {shown.kind === 'working' && (
          <p className="flex items-center justify-center gap-3 text-sm" role="status">
            <Spinner />
            {t('sso.completing', { defaultValue: '正在完成 SSO 登录...' })}
          </p>
        )}
        {shown.kind === 'success' && (
          <>
            <p className="text-base font-medium text-emerald-500" role="status">
              {shown.message}
            </p>
            <Button className="mt-6" onClick={() => replacePageAddress(returnPath(shown.returnTo))}>
              {t('sso.back', { defaultValue: '返回' })}
            </Button>
          </>
        )}
        {shown.kind === 'failure' && (
          <>
            <p className="text-base font-medium leading-relaxed text-red-500" role="alert">
              {shown.message}
            </p>
            {shown.email && <p className={cn('mt-2 text-sm', dark ? 'text-white/60' : 'text-slate-500')}>{shown.email}</p>}
            <Button className="mt-6" onClick={() => navigate('/login', { replace: true })}>
              {t('sso.backToLogin', { defaultValue: '返回登录' })}
            </Button>
          </>
        )}
      </section>
    </main>
  );
}

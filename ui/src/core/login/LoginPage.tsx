import { AlertCircle, KeyRound, Loader2, LockKeyhole, ShieldAlert } from 'lucide-react';
import { useRef, type FormEvent, type KeyboardEvent, type RefObject } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '@/components/ui/Button';
import { Combobox } from '@/components/ui/Combobox';
import { Input } from '@/components/ui/Input';
import { Label } from '@/components/ui/Label';
import { cn } from '@/components/ui/cn';
import { LoginBrand } from './components/LoginBrand';
import { LoginToolbar } from './components/LoginToolbar';
import { PasswordField } from './components/PasswordField';
import { SsoButtons } from './components/SsoButtons';
import { useSsoEnforcement } from './sso/useSsoEnforcement';
import { useLoginForm } from './useLoginForm';

// The fields sit on a translucent card: on dark they become faint glass instead of solid panels.
const FIELD = 'h-11 rounded-xl bg-white/90 dark:border-white/10 dark:bg-white/[0.05] dark:text-white dark:placeholder:text-white/30';
const LABEL = 'text-default-600 dark:text-white/70';

/** Enter, unless it only confirms an input-method composition. */
function isEnter(event: KeyboardEvent) {
  return event.key === 'Enter' && !event.nativeEvent.isComposing;
}

export function LoginPage() {
  const { t } = useTranslation('auth');
  const usernameRef = useRef<HTMLInputElement>(null);
  const passwordRef = useRef<HTMLInputElement>(null);
  const form = useLoginForm(passwordRef);
  const { fields } = form;
  const enforced = useSsoEnforcement(fields.company);
  const incomplete = !fields.company || !fields.username || !fields.password;

  const handleSubmit = (event: FormEvent) => {
    event.preventDefault();
    void form.submit();
  };

  const moveOnEnter = (next: RefObject<HTMLInputElement | null>) => (event: KeyboardEvent<HTMLInputElement>) => {
    if (!isEnter(event)) return;
    event.preventDefault();
    next.current?.focus();
  };

  return (
    <div className="login-bg flex min-h-full flex-col items-center justify-center px-4 py-8">
      <span aria-hidden className="login-orb login-orb-a" />
      <span aria-hidden className="login-orb login-orb-b" />
      <LoginToolbar />

      <main
        className={cn(
          'relative w-full max-w-[26rem] rounded-[20px] border px-8 pt-8 pb-5 backdrop-blur-[28px]',
          'border-white bg-white/75 shadow-[0_24px_64px_-28px_rgba(36,44,53,0.35)]',
          'dark:border-white/[0.08] dark:bg-white/[0.04] dark:shadow-[0_32px_80px_-24px_rgba(0,0,0,0.7)]',
        )}
      >
        <LoginBrand />

        <form className="mt-7 grid gap-3.5" noValidate onSubmit={handleSubmit} aria-label={t('login.title')}>
          <div className="grid gap-2">
            <Label htmlFor="login-company" className={LABEL}>
              {t('login.company')}
            </Label>
            {form.companies.length === 0 ? (
              <Input
                id="login-company"
                name="company"
                autoComplete="organization"
                placeholder={t('login.companyPlaceholder')}
                value={fields.company}
                onChange={(event) => form.changeCompany(event.target.value)}
                onKeyDown={moveOnEnter(usernameRef)}
                className={FIELD}
              />
            ) : (
              <Combobox
                id="login-company"
                name="company"
                placeholder={t('login.companyPlaceholder')}
                value={fields.company}
                onValueChange={form.changeCompany}
                options={form.companies}
                listLabel={t('login.companyHistory')}
                onRemoveOption={form.removeCompany}
                removeOptionLabel={(company) => t('login.removeHistory', { company })}
                onKeyDown={moveOnEnter(usernameRef)}
                className={FIELD}
                listClassName="dark:border-white/10 dark:bg-[#1C2127]/95 dark:backdrop-blur-xl"
              />
            )}
          </div>

          {enforced ? (
            <p
              role="status"
              className="flex gap-2.5 rounded-xl border border-warning-200 bg-warning-50 px-3.5 py-3 text-[13px] leading-relaxed text-warning-700 dark:border-warning/25 dark:bg-warning/10 dark:text-warning"
            >
              <ShieldAlert className="mt-0.5 size-4 shrink-0" aria-hidden />
              {t('login.ssoEnforced')}
            </p>
          ) : (
            <>
              <div className="grid gap-2">
                <Label htmlFor="login-username" className={LABEL}>
                  {t('login.username')}
                </Label>
                <Input
                  id="login-username"
                  ref={usernameRef}
                  name="username"
                  autoComplete="username"
                  placeholder={t('login.usernamePlaceholder')}
                  value={fields.username}
                  onChange={(event) => form.changeUsername(event.target.value)}
                  onBlur={form.leaveUsername}
                  onKeyDown={moveOnEnter(passwordRef)}
                  className={FIELD}
                />
              </div>

              <div className="grid gap-2">
                <Label htmlFor="login-password" className={LABEL}>
                  {t('login.password')}
                </Label>
                <PasswordField
                  id="login-password"
                  ref={passwordRef}
                  name="password"
                  autoComplete="current-password"
                  placeholder={t('login.passwordPlaceholder')}
                  value={fields.password}
                  onChange={(event) => form.changePassword(event.target.value)}
                  onKeyDown={(event) => {
                    if (!isEnter(event)) return;
                    event.preventDefault();
                    void form.submit();
                  }}
                  className={FIELD}
                />
                {form.passwordSaved && (
                  <button
                    type="button"
                    onClick={form.forgetSavedPassword}
                    className="inline-flex w-fit cursor-pointer items-center gap-1.5 text-xs text-primary-600 hover:underline dark:text-primary"
                  >
                    <KeyRound className="size-3.5" aria-hidden />
                    {t('login.savedPasswordHint', { defaultValue: '已保存密码 · 点击清除' })}
                  </button>
                )}
              </div>
            </>
          )}

          {form.error && (
            <p role="alert" className="flex items-start gap-2 text-[13px] leading-snug text-danger">
              <AlertCircle className="mt-px size-4 shrink-0" aria-hidden />
              {form.error}
            </p>
          )}

          {!enforced && (
            <Button
              type="submit"
              size="lg"
              data-testid="login-submit"
              disabled={incomplete || form.busy}
              className="btn-gradient mt-1.5 w-full rounded-xl shadow-[0_10px_24px_-10px_rgba(114,91,55,0.9)] hover:brightness-110"
            >
              {form.busy && <Loader2 className="size-4 animate-spin" aria-hidden />}
              {form.busy ? t('login.signingIn', { defaultValue: '登录中...' }) : t('login.signIn', { defaultValue: '登录' })}
            </Button>
          )}
        </form>

        <SsoButtons company={fields.company} onError={form.setError} />

        <div className="mt-5 flex flex-wrap items-center justify-between gap-x-3 gap-y-2 border-t border-divider pt-4 text-xs dark:border-white/[0.07]">
          <span className="inline-flex items-center gap-1.5 whitespace-nowrap text-default-500 dark:text-white/40">
            <LockKeyhole className="size-3.5" aria-hidden />
            {t('login.dataProtected', { defaultValue: '您的数据受 AES-256 加密保护' })}
          </span>
          {form.companies.length > 0 && (
            <button
              type="button"
              onClick={form.clearHistory}
              className="cursor-pointer whitespace-nowrap text-default-500 underline-offset-4 transition-colors hover:text-danger hover:underline dark:text-white/45 dark:hover:text-danger"
            >
              {t('login.clearHistory', { defaultValue: '清除本设备登录历史' })}
            </button>
          )}
        </div>
      </main>

      <footer className="mt-4 text-center text-xs text-default-400 dark:text-white/30">{t('login.footer')}</footer>
    </div>
  );
}

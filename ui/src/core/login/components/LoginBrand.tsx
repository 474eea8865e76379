import { useTranslation } from 'react-i18next';

export function LoginBrand() {
  const { t } = useTranslation('auth');
  return (
    <div className="flex flex-col items-center text-center">
      {/* The icon carries its own dark rim for the desktop; scaled up and clipped, only the tile shows. */}
      <div className="logo-glow size-[52px] overflow-hidden rounded-2xl">
        <img src="/favicon.png" alt="" className="size-full scale-[1.16]" draggable={false} />
      </div>
      <h1 className="mt-3.5 text-[22px] font-semibold tracking-tight text-foreground dark:text-white">Tovrel Finance</h1>
      <p className="mt-1.5 text-[13px] text-default-500 dark:text-white/50">{t('login.appSubtitle')}</p>
    </div>
  );
}

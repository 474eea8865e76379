import { Languages } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useLanguage } from '@/core/i18n/useLanguage';
import { ThemeSwitch } from '@/shell/theme/ThemeSwitch';

/** Language and theme, so the first screen can already be read the way the user wants it. */
export function LoginToolbar() {
  const { t } = useTranslation('auth');
  const { toggleLanguage } = useLanguage();
  return (
    <div className="absolute top-4 right-5 flex items-center gap-2">
      <button
        type="button"
        onClick={() => void toggleLanguage()}
        // Named by what it shows ("EN"), as voice control users say it; the tooltip says what it does.
        title={t('login.switchLanguage')}
        className="inline-flex h-[26px] cursor-pointer items-center gap-1.5 rounded-md px-2 text-xs font-medium text-default-500 transition-colors hover:bg-default-100 hover:text-foreground dark:text-white/50 dark:hover:bg-white/[0.06] dark:hover:text-white/85"
      >
        <Languages className="size-3.5" aria-hidden />
        {t('login.otherLanguage')}
      </button>
      <ThemeSwitch className="bg-white/70 ring-1 ring-divider backdrop-blur dark:bg-white/[0.04] dark:ring-white/10" />
    </div>
  );
}

import { useTranslation } from 'react-i18next';
import { setLanguage, toggleLanguage } from './i18n';

/** The current language and the two ways to change it, re-rendering the caller on every switch. */
export function useLanguage() {
  const { i18n } = useTranslation();
  return {
    language: i18n.resolvedLanguage ?? i18n.language,
    setLanguage: (language: string) => setLanguage(language, i18n),
    toggleLanguage: () => toggleLanguage(i18n),
  };
}

export type Language = 'zh-CN' | 'en-US';

export const LANGUAGES: readonly Language[] = ['zh-CN', 'en-US'];

/** The default language and the one every lookup falls back to. */
export const FALLBACK_LANGUAGE: Language = 'zh-CN';

export const LANGUAGE_STORAGE_KEY = 'tovrel_finance_lang';

/** Every namespace is requested at start, so a page never waits for its texts after the first screen. */
export const NAMESPACES = [
  'common',
  'nav',
  'auth',
  'selectors',
  'funds',
  'profit',
  'vouchers',
  'ledger',
  'settings',
  'recon',
  'code',
  'settlement',
  'cost',
  'analysis',
  'migration',
  'amazon',
] as const;

export type Namespace = (typeof NAMESPACES)[number];

export const DEFAULT_NAMESPACE: Namespace = 'common';

export const LOCALE_LOAD_PATH = '/locales/{{lng}}/{{ns}}.json';

/** The stored choice, or the default when nothing is stored or storage cannot be read. */
export function readStoredLanguage(): string {
  try {
    return window.localStorage.getItem(LANGUAGE_STORAGE_KEY) || FALLBACK_LANGUAGE;
  } catch {
    return FALLBACK_LANGUAGE;
  }
}

export function writeStoredLanguage(language: string): void {
  try {
    window.localStorage.setItem(LANGUAGE_STORAGE_KEY, language);
  } catch {
    // Without usable storage the switch still applies for this run; it just isn't remembered.
  }
}

export function otherLanguage(language: string): Language {
  return language === 'zh-CN' ? 'en-US' : 'zh-CN';
}

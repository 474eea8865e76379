import i18next, { type i18n as I18n } from 'i18next';
import HttpBackend, { type HttpBackendOptions } from 'i18next-http-backend';
import { initReactI18next } from 'react-i18next';
import { countFormatter } from './countFormat';
import {
  DEFAULT_NAMESPACE,
  FALLBACK_LANGUAGE,
  LANGUAGES,
  LOCALE_LOAD_PATH,
  NAMESPACES,
  otherLanguage,
  readStoredLanguage,
  writeStoredLanguage,
} from './languages';

export interface CreateI18nOptions {
  language?: string;
  /** Overrides for the resource loader (tests feed files without a server). */
  backend?: HttpBackendOptions;
}

/**
 * A ready translator: resolves once every namespace has been requested for the language and for zh-CN.
 * A file that fails to load leaves its namespace empty, and lookups fall through to zh-CN, the default
 * value and finally the key, so a missing file never blocks start-up.
 */
export async function createI18n({ language, backend }: CreateI18nOptions = {}): Promise<I18n> {
  const instance = i18next.createInstance();
  instance.use(HttpBackend).use(initReactI18next).use(countFormatter);
  await instance.init<HttpBackendOptions>({
    lng: language ?? readStoredLanguage(),
    fallbackLng: FALLBACK_LANGUAGE,
    // An unknown stored value resolves to zh-CN instead of requesting files that do not exist.
    supportedLngs: [...LANGUAGES],
    nonExplicitSupportedLngs: false,
    load: 'currentOnly',
    ns: [...NAMESPACES],
    defaultNS: DEFAULT_NAMESPACE,
    fallbackNS: false,
    backend: { loadPath: LOCALE_LOAD_PATH, ...backend },
    // Texts are only ever rendered as text, never as markup, so values go in unescaped.
    // Every value passes the formatter, which groups counts: see countFormat.
    interpolation: { escapeValue: false, alwaysFormat: true },
    returnNull: false,
    react: { useSuspense: false },
  });
  syncDocumentLanguage(instance);
  instance.on('languageChanged', () => syncDocumentLanguage(instance));
  return instance;
}

function syncDocumentLanguage(instance: I18n) {
  if (typeof document !== 'undefined') document.documentElement.lang = instance.resolvedLanguage ?? instance.language;
}

let appI18n: I18n | undefined;

/** Starts the interface's translator; call once before the first render. */
export async function initI18n(options?: CreateI18nOptions): Promise<I18n> {
  appI18n = await createI18n(options);
  return appI18n;
}

function active(instance?: I18n): I18n {
  const chosen = instance ?? appI18n;
  if (!chosen) throw new Error('initI18n() has not run');
  return chosen;
}

/** The language in use: "zh-CN" or "en-US". */
export function currentLanguage(instance?: I18n): string {
  const i18n = active(instance);
  return i18n.resolvedLanguage ?? i18n.language;
}

/**
 * The language service requests ask for (`Accept-Language`), so refusals come back in the language the
 * interface shows. Before the translator has started, the language it will start in.
 */
export function requestLanguage(): string {
  return appI18n ? currentLanguage(appI18n) : readStoredLanguage();
}

/**
 * A text of the `common` namespace for code outside React (the service client). Before the translator
 * has started there is only the given Chinese text, the language every lookup falls back to anyway.
 */
export function commonText(key: string, chinese: string, values?: Record<string, unknown>): string {
  return appI18n ? appI18n.t(key, { ns: 'common', defaultValue: chinese, ...values }) : chinese.replace(/\{\{(\w+)\}\}/g, (_, name: string) => String(values?.[name] ?? ''));
}

/** Stores the choice first, so a reload during the switch still comes back in the new language. */
export async function setLanguage(language: string, instance?: I18n): Promise<void> {
  writeStoredLanguage(language);
  await active(instance).changeLanguage(language);
}

export function toggleLanguage(instance?: I18n): Promise<void> {
  return setLanguage(otherLanguage(currentLanguage(instance)), instance);
}

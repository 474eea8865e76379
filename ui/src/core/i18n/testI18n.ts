// For tests only: a translator over the shipped resource files, ready synchronously, so component
// tests render the texts a user would see.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import i18next, { type i18n as I18n, type Resource } from 'i18next';
import { initReactI18next } from 'react-i18next';
import { countFormatter } from './countFormat';
import { DEFAULT_NAMESPACE, FALLBACK_LANGUAGE, LANGUAGES, NAMESPACES } from './languages';

const localesDir = resolve(__dirname, '../../../locales');

let shipped: Resource | undefined;

function shippedResources(): Resource {
  shipped ??= Object.fromEntries(
    LANGUAGES.map((lng) => [
      lng,
      Object.fromEntries(NAMESPACES.map((ns) => [ns, JSON.parse(readFileSync(`${localesDir}/${lng}/${ns}.json`, 'utf8'))])),
    ]),
  );
  return shipped;
}

export function createTestI18n(language: string = FALLBACK_LANGUAGE): I18n {
  const instance = i18next.createInstance();
  instance.use(initReactI18next).use(countFormatter).init({
    lng: language,
    fallbackLng: FALLBACK_LANGUAGE,
    supportedLngs: [...LANGUAGES],
    ns: [...NAMESPACES],
    defaultNS: DEFAULT_NAMESPACE,
    resources: shippedResources(),
    initAsync: false,
    interpolation: { escapeValue: false, alwaysFormat: true },
    react: { useSuspense: false },
  });
  return instance;
}

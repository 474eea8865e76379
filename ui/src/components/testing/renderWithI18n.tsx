import { cleanup, render, type RenderOptions } from '@testing-library/react';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import type { ReactElement } from 'react';
import { I18nextProvider } from 'react-i18next';
import type { i18n as I18n } from 'i18next';
import { afterEach } from 'vitest';
import { createI18n } from '@/core/i18n/i18n';

// Vitest runs without globals here, so Testing Library cannot register its own clean-up.
afterEach(cleanup);

const localesDir = resolve(__dirname, '../../../locales');

/** The shipped resource files, read from disk, so tests see the texts users see. */
export function testI18n(language = 'zh-CN'): Promise<I18n> {
  return createI18n({
    language,
    backend: {
      request: (_options, url, _payload, callback) => {
        try {
          callback(null, { status: 200, data: readFileSync(resolve(localesDir, '.' + url.replace(/^\/locales/, '')), 'utf8') });
        } catch {
          callback(null, { status: 404, data: '' });
        }
      },
    },
  });
}

export async function renderWithI18n(ui: ReactElement, { language = 'zh-CN', ...options }: RenderOptions & { language?: string } = {}) {
  const i18n = await testI18n(language);
  return { i18n, ...render(<I18nextProvider i18n={i18n}>{ui}</I18nextProvider>, options) };
}

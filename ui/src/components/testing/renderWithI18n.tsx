import { cleanup, render, type RenderOptions } from '@testing-library/react';
import type { ReactElement } from 'react';
import { I18nextProvider } from 'react-i18next';
import { afterEach } from 'vitest';
import { createTestI18n } from '@/core/i18n/testI18n';

// Vitest runs without globals here, so Testing Library cannot register its own clean-up.
afterEach(cleanup);

/** Renders with the shipped texts of a language, so tests read what a user reads. */
export async function renderWithI18n(ui: ReactElement, { language = 'zh-CN', ...options }: RenderOptions & { language?: string } = {}) {
  const i18n = createTestI18n(language);
  return { i18n, ...render(<I18nextProvider i18n={i18n}>{ui}</I18nextProvider>, options) };
}

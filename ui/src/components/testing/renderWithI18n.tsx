import { QueryClientProvider } from '@tanstack/react-query';
import { cleanup, render, type RenderOptions } from '@testing-library/react';
import type { ReactElement, ReactNode } from 'react';
import { I18nextProvider } from 'react-i18next';
import { afterEach } from 'vitest';
import { createTestI18n } from '@/core/i18n/testI18n';
import { createQueryClient } from '@/core/query/createQueryClient';

// Vitest runs without globals here, so Testing Library cannot register its own clean-up.
afterEach(cleanup);

/**
 * Renders with the shipped texts of a language, so tests read what a user reads, and a fresh request
 * cache with the interface's own defaults. Both stay in place on `rerender`.
 */
export async function renderWithI18n(ui: ReactElement, { language = 'zh-CN', ...options }: RenderOptions & { language?: string } = {}) {
  const i18n = createTestI18n(language);
  const client = createQueryClient();
  const wrapper = ({ children }: { children: ReactNode }) => (
    <QueryClientProvider client={client}>
      <I18nextProvider i18n={i18n}>{children}</I18nextProvider>
    </QueryClientProvider>
  );
  return { i18n, client, ...render(ui, { wrapper, ...options }) };
}

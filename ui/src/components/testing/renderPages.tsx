import { QueryClientProvider } from '@tanstack/react-query';
import { createMemoryRouter, RouterProvider, type RouteObject } from 'react-router';
import { AppToaster } from '@/components/feedback/toasts';
import { createQueryClient } from '@/core/query/createQueryClient';
import { renderWithI18n } from './renderWithI18n';

/**
 * Renders pages as a tab shows them: their routes in a memory router starting at `path`, a fresh
 * request cache with the interface's own defaults, the shipped texts and the toasts.
 */
export async function renderPages(routes: RouteObject[], path: string, { language }: { language?: string } = {}) {
  const router = createMemoryRouter(routes, { initialEntries: [path] });
  const client = createQueryClient();
  const view = await renderWithI18n(
    <QueryClientProvider client={client}>
      <RouterProvider router={router} />
      <AppToaster />
    </QueryClientProvider>,
    { language },
  );
  return { ...view, router, client };
}

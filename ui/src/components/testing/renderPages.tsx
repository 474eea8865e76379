import { createMemoryRouter, RouterProvider, type RouteObject } from 'react-router';
import { AppToaster } from '@/components/feedback/toasts';
import { renderWithI18n } from './renderWithI18n';

/** Renders pages as a tab shows them: their routes in a memory router starting at `path`, with the toasts. */
export async function renderPages(routes: RouteObject[], path: string, { language }: { language?: string } = {}) {
  const router = createMemoryRouter(routes, { initialEntries: [path] });
  const view = await renderWithI18n(
    <>
      <RouterProvider router={router} />
      <AppToaster />
    </>,
    { language },
  );
  return { ...view, router };
}

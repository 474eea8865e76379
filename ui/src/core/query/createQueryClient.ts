import { QueryClient } from '@tanstack/react-query';

/**
 * The request cache of one signed-in identity. A list answer stays fresh for half a minute, so going
 * back and forth between a list and its editor shows the rows at once without asking again; a change
 * the page makes itself invalidates what it changed. Failures are shown, not retried: a refusal
 * would only be refused again, and the user decides whether to try once more.
 */
export function createQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: { staleTime: 30_000, retry: false, refetchOnWindowFocus: false },
      mutations: { retry: false },
    },
  });
}

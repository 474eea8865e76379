import { useSession } from './useSession';

/**
 * The signed-in organisation, for query keys: every key of the organisation's data carries it, so
 * even within one cache no answer for one organisation is shown for another.
 */
export function useOrgId(): string {
  return useSession().tokens?.orgId ?? '';
}

import { listenHost } from '@/core/host';
import { syncWithHost } from './sessionSync';

export const HOST_SESSION_EVENTS = ['tovrel-session-changed', 'tovrel-identity-changed'] as const;

/**
 * Synchronises with the host whenever its watcher reports that some program changed the shared
 * session. Returns the function that stops listening.
 */
export function followHostSession(onSynchronised?: (signedIn: boolean) => void): () => void {
  const stops = HOST_SESSION_EVENTS.map((event) =>
    listenHost(event, () => {
      void syncWithHost().then((signedIn) => onSynchronised?.(signedIn));
    }),
  );
  return () => stops.forEach((stop) => stop());
}

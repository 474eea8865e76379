import { readItem, writeItem } from '@/core/auth/browserStorage';

// Local, not session storage: the result may come back through the system (a link opened by the
// program) rather than in the page that started the sign-on.
const PENDING_STATES_KEY = 'tovrel_sso_pending_states';
/** Longer than any provider's sign-in page is left open, short enough that a stolen link goes stale. */
export const SSO_STATE_LIFETIME_MS = 15 * 60_000;
/** A few sign-ons started one after another (a provider changed midway) may still come back. */
const MAX_PENDING = 5;

interface PendingState {
  state: string;
  startedAt: number;
}

function readPending(now: number): PendingState[] {
  try {
    const parsed: unknown = JSON.parse(readItem('local', PENDING_STATES_KEY) ?? '[]');
    if (!Array.isArray(parsed)) return [];
    return parsed.filter(
      (p): p is PendingState =>
        typeof p?.state === 'string' && typeof p.startedAt === 'number' && p.startedAt <= now && now - p.startedAt < SSO_STATE_LIFETIME_MS,
    );
  } catch {
    return [];
  }
}

/**
 * A fresh, unguessable state for a sign-on this page starts. The service hands it back with the
 * result, and only a result carrying one of these is exchanged: a result link made by someone else
 * (with their own ticket) must not sign this program in as them.
 */
export function beginSsoState(now = Date.now()): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  const state = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  const kept = readPending(now).slice(-(MAX_PENDING - 1));
  writeItem('local', PENDING_STATES_KEY, JSON.stringify([...kept, { state, startedAt: now }]));
  return state;
}

/** True once for a state this page started and that has not expired; the state is spent either way. */
export function claimSsoState(state: string | null | undefined, now = Date.now()): boolean {
  if (!state) return false;
  const pending = readPending(now);
  const found = pending.some((p) => p.state === state);
  writeItem('local', PENDING_STATES_KEY, JSON.stringify(pending.filter((p) => p.state !== state)));
  return found;
}

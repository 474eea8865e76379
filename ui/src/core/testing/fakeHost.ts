import { vi } from 'vitest';
import type { HostBridge } from '@/core/host';

/** A session as the host's file holds it. */
export interface FakeHostSession {
  accessToken: string;
  refreshToken: string;
  idToken?: string | null;
  expiresAt: number;
  orgId?: string | null;
  userKey?: string | null;
  scopes?: string[];
  updatedBy?: string;
  updatedAt?: number;
}

type Guard = { accessToken?: string | null; refreshToken?: string | null; userKey?: string | null; updatedAt?: number | null };

/**
 * A desktop host for tests that keeps the session commands' contract: guarded writes, the logout
 * marker, and the error texts the interface matches on. Errors can be queued per command, and a
 * command can be held until the test releases it.
 */
export function installFakeHost(initial: { session?: FakeHostSession | null; loggedOut?: boolean; commands?: Record<string, (args: Record<string, unknown>) => unknown> } = {}) {
  let session: FakeHostSession | null = initial.session ? { updatedAt: 1, updatedBy: 'other', ...initial.session } : null;
  let marker = initial.loggedOut ?? false;
  let clock = 1000;
  const failures = new Map<string, string[]>();
  const holds = new Map<string, { released: boolean; waiters: Array<() => void> }>();
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const calls: { command: string; args: Record<string, unknown> }[] = [];

  const view = () => {
    if (session) return { loggedOut: false, idToken: null, orgId: null, scopes: [], userKey: '', ...session };
    if (marker) return { loggedOut: true, accessToken: '', refreshToken: '', idToken: null, expiresAt: 0, orgId: null, userKey: '', scopes: [], updatedBy: 'logout', updatedAt: 0 };
    return null;
  };

  const guardHolds = (guard: Guard) => {
    if (!session) return [guard.accessToken, guard.refreshToken, guard.userKey, guard.updatedAt].every((v) => v == null) && !marker;
    return (
      guard.accessToken === session.accessToken &&
      guard.refreshToken === session.refreshToken &&
      guard.userKey === (session.userKey ?? '') &&
      guard.updatedAt === session.updatedAt
    );
  };

  const run = (command: string, args: Record<string, unknown>): unknown => {
    switch (command) {
      case 'read_session_credential':
        return view();
      case 'write_session_credential': {
        const guard = args.expectedSession as Guard | null | undefined;
        if (guard && !guardHolds(guard)) throw 'session changed';
        const { expectedSession: _ignored, ...fields } = args;
        session = { ...(fields as unknown as FakeHostSession), updatedAt: ++clock };
        marker = false;
        return null;
      }
      case 'clear_session_credential':
        marker = true;
        session = null;
        return null;
      default:
        if (initial.commands?.[command]) return initial.commands[command](args);
        throw `command ${command} not found`;
    }
  };

  const bridge: HostBridge = {
    invoke: vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
      calls.push({ command, args });
      const hold = holds.get(command);
      if (hold) {
        holds.delete(command);
        if (!hold.released) await new Promise<void>((release) => hold.waiters.push(release));
      }
      const queued = failures.get(command);
      if (queued?.length) throw queued.shift();
      return run(command, args);
    }),
    listen: vi.fn((event: string, handler: (payload: unknown) => void) => {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(handler);
      return () => set.delete(handler);
    }),
  };
  window.__TOVREL_HOST__ = bridge;

  return {
    bridge,
    calls,
    /** What another program would see in the file now. */
    get session() {
      return session;
    },
    get loggedOut() {
      return marker;
    },
    /** Another program writes the file. */
    setSession(next: FakeHostSession | null) {
      session = next ? { updatedAt: ++clock, updatedBy: 'other', ...next } : null;
      if (next) marker = false;
    },
    /** Another program signs out. */
    signOutElsewhere() {
      session = null;
      marker = true;
    },
    /** The next calls of `command` fail with these texts, one per call. */
    failNext(command: string, ...errors: string[]) {
      failures.set(command, [...(failures.get(command) ?? []), ...errors]);
    },
    /** Holds the next call of `command` until the returned function is called. */
    hold(command: string): () => void {
      const hold = { released: false, waiters: [] as Array<() => void> };
      holds.set(command, hold);
      return () => {
        hold.released = true;
        hold.waiters.splice(0).forEach((release) => release());
      };
    },
    commandsCalled(command: string) {
      return calls.filter((c) => c.command === command);
    },
    emit(event: string, payload: unknown = null) {
      for (const handler of [...(listeners.get(event) ?? [])]) handler(payload);
    },
    listenerCount(event: string) {
      return listeners.get(event)?.size ?? 0;
    },
  };
}

export type FakeHost = ReturnType<typeof installFakeHost>;

export function removeFakeHost(): void {
  delete window.__TOVREL_HOST__;
}

import { hasHost, invokeHost } from '@/core/host';
import { queueHostWrite, type HostWriteResult } from './hostWriteQueue';
import { scopeList, textOrEmpty, type Tokens } from './tokens';
import { userKeyOf } from './userKey';

/** The host's view of the shared session file (`read_session_credential`). */
export interface HostSessionView {
  loggedOut: boolean;
  accessToken: string;
  refreshToken: string;
  idToken: string | null;
  expiresAt: number;
  orgId: string | null;
  userKey: string;
  scopes: string[];
  updatedBy: string;
  updatedAt: number;
}

/** The session a guarded write expects to replace; all four null means "no session at all". */
export interface SessionWriteGuard {
  accessToken: string | null;
  refreshToken: string | null;
  userKey: string | null;
  updatedAt: number | null;
}

export const NO_SESSION_GUARD: SessionWriteGuard = { accessToken: null, refreshToken: null, userKey: null, updatedAt: null };

/**
 * The host's session: the view, or null when the file holds none (and nobody signed out), or
 * undefined when there is no host. Rejects with the host's error.
 */
export async function readHostSession(): Promise<HostSessionView | null | undefined> {
  if (!hasHost()) return undefined;
  const view = await invokeHost<Partial<HostSessionView> | null>('read_session_credential');
  if (!view || typeof view !== 'object') return null;
  return {
    loggedOut: view.loggedOut === true,
    accessToken: textOrEmpty(view.accessToken),
    refreshToken: textOrEmpty(view.refreshToken),
    idToken: typeof view.idToken === 'string' ? view.idToken : null,
    expiresAt: typeof view.expiresAt === 'number' ? view.expiresAt : Number.NaN,
    orgId: typeof view.orgId === 'string' ? view.orgId : null,
    userKey: textOrEmpty(view.userKey),
    scopes: scopeList(view.scopes),
    updatedBy: textOrEmpty(view.updatedBy),
    updatedAt: typeof view.updatedAt === 'number' ? view.updatedAt : 0,
  };
}

/** The user key of the host's session: the one it stored, else computed from its tokens. */
export function hostUserKeyOf(view: HostSessionView): string {
  return view.userKey || userKeyOf(view);
}

/** Queues `write_session_credential` with the tokens; the guard makes the write conditional. */
export function writeTokensToHost(tokens: Tokens, guard?: SessionWriteGuard): Promise<HostWriteResult> {
  const args: Record<string, unknown> = {
    accessToken: tokens.accessToken,
    refreshToken: tokens.refreshToken,
    idToken: tokens.idToken || null,
    expiresAt: tokens.expiresAt,
    orgId: tokens.orgId || null,
    userKey: userKeyOf(tokens),
    scopes: tokens.scopes ?? [],
    updatedBy: window.location.hostname || 'desktop',
  };
  if (guard) args.expectedSession = guard;
  return queueHostWrite('write_session_credential', args);
}

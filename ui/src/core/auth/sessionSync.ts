// Keeping the page's tokens in step with the host's shared session file, and renewing them. The host
// file is the truth shared by every desktop program of this user: the page reads it before it renews,
// writes renewals back only if the file still holds what it read, and takes a fresher session that
// another program wrote instead of spending its own refresh token.
import { financeServiceBase, apiBase } from '@/core/api/apiBase';
import { hasHost, isCommandNotFound } from '@/core/host';
import { authWarn } from './authLog';
import { readItem, removeItem } from './browserStorage';
import { hostUserKeyOf, NO_SESSION_GUARD, readHostSession, writeTokensToHost, type HostSessionView, type SessionWriteGuard } from './hostSession';
import { waitForHostWrites } from './hostWriteQueue';
import { storageKeys } from './storageKeys';
import { expiryFromNow, textOrEmpty, type TokenAnswer, type Tokens } from './tokens';
import { clearTokens, currentUserKey, getTokens, getValidTokens, isSignedIn, sessionGeneration, storeTokens } from './tokenStore';

export const SESSION_CHANGED = 'session changed';
export const STALE_RENEWAL_REQUEST = '会话已变更，忽略旧续期请求';
export const STALE_RENEWAL_RESPONSE = '会话已变更，忽略旧续期响应';
export const SESSION_EXPIRED = '会话已过期，请重新登录';
export const renewalFailedMessage = (status: number) => `会话续期暂时失败（HTTP ${status}），请稍后重试`;

// A session that expires sooner than this is renewed rather than used.
const USABLE_FOR_MS = 30_000;
// Each extra round needs yet another program to have renewed meanwhile; a few rounds are plenty.
const MAX_RENEWAL_ROUNDS = 3;

function hostTokensOf(view: HostSessionView, idTokenIfAbsent = ''): Tokens {
  return {
    accessToken: view.accessToken,
    refreshToken: view.refreshToken,
    idToken: view.idToken ?? idTokenIfAbsent,
    expiresAt: view.expiresAt,
    orgId: view.orgId ?? '',
    scopes: view.scopes,
  };
}

function pageRefreshToken(): string {
  return getTokens()?.refreshToken || readItem('local', storageKeys.refreshToken) || '';
}

/**
 * Reads the host session as the guard of a later conditional write. Fails with "session changed" when
 * the user signed out in some program, or (not strict) when the host holds another user's session; in
 * that last case the page's tokens are cleared first. Resolves undefined when there is no host.
 */
export async function readHostGuard(strict: boolean): Promise<SessionWriteGuard | undefined> {
  await waitForHostWrites();
  let view: HostSessionView | null | undefined;
  try {
    view = await readHostSession();
  } catch (error) {
    if (isCommandNotFound(error)) return undefined;
    throw error;
  }
  if (view === undefined) return undefined;
  if (view === null) return NO_SESSION_GUARD;
  const pageKey = currentUserKey();
  if (view.loggedOut || (!strict && view.accessToken && pageKey && hostUserKeyOf(view) !== pageKey)) {
    if (!strict) clearTokens();
    throw new Error(SESSION_CHANGED);
  }
  if (!view.accessToken) return NO_SESSION_GUARD;
  return { accessToken: view.accessToken, refreshToken: view.refreshToken, userKey: hostUserKeyOf(view), updatedAt: view.updatedAt };
}

/**
 * Takes the host's session when another program renewed this user's tokens for the same organisation:
 * it is at least as fresh and carries a refresh token the page has not got. Stored without writing it
 * back. Any doubt or failure adopts nothing.
 */
export async function adoptFresherHostSession(orgId: string): Promise<Tokens | null> {
  if (!hasHost()) return null;
  const started = sessionGeneration();
  try {
    await waitForHostWrites();
    const view = await readHostSession();
    if (sessionGeneration() !== started || !view || view.loggedOut || !view.accessToken || !view.refreshToken) return null;
    if (hostUserKeyOf(view) !== currentUserKey() || (view.orgId ?? '') !== orgId) return null;
    const page = getTokens();
    if (!Number.isFinite(view.expiresAt) || (page && view.expiresAt < page.expiresAt)) return null;
    if (view.refreshToken === pageRefreshToken()) return null;
    const tokens = hostTokensOf(view, page?.idToken ?? '');
    storeTokens(tokens, undefined, false);
    return tokens;
  } catch (error) {
    authWarn('reading the host session for adoption failed:', error);
    return null;
  }
}

/** A renewal whose guarded host write was refused; the host's error is what the caller sees. */
class RenewalWriteRefused extends Error {
  readonly hostError: Error;
  readonly resynchronise: boolean;
  constructor(hostError: Error, resynchronise: boolean) {
    super(hostError.message);
    this.hostError = hostError;
    this.resynchronise = resynchronise;
  }
}

const runningRenewals = new Map<string, Promise<Tokens>>();

/**
 * Renews the tokens for an organisation (the one asked for, else the tokens', else the last selected).
 * Renewals started for the same service, organisation, refresh token and generation share one request:
 * a second request would spend a refresh token the first already rotated.
 */
export function renewTokens(orgId?: string): Promise<Tokens> {
  const org = orgId || getTokens()?.orgId || readItem('local', storageKeys.selectedOrgId) || '';
  const refreshToken = pageRefreshToken();
  const key = JSON.stringify([financeServiceBase(), org, refreshToken, sessionGeneration()]);
  const running = runningRenewals.get(key);
  if (running) return running;

  const forget = () => {
    if (runningRenewals.get(key) === renewal) runningRenewals.delete(key);
  };
  const renewal: Promise<Tokens> = (async () => {
    try {
      return await renewOnce(org, refreshToken);
    } catch (error) {
      if (!(error instanceof RenewalWriteRefused)) throw error;
      // Somebody changed the shared session under this renewal: take whatever it holds now. The
      // entry goes first, or the synchronisation's own renewal would wait for this one forever.
      forget();
      if (error.resynchronise) await syncWithHost();
      throw error.hostError;
    } finally {
      forget();
    }
  })();
  runningRenewals.set(key, renewal);
  return renewal;
}

async function renewOnce(org: string, sentRefreshToken: string): Promise<Tokens> {
  let started = sessionGeneration();
  let refreshToken = sentRefreshToken;

  if (hasHost()) {
    const adopted = await adoptFresherHostSession(org);
    if (adopted) {
      if (adopted.expiresAt - Date.now() > USABLE_FOR_MS) return adopted;
      refreshToken = adopted.refreshToken;
      started = sessionGeneration();
    } else if (sessionGeneration() !== started) {
      throw new Error(STALE_RENEWAL_REQUEST);
    }
  }

  for (let round = 1; ; round++) {
    const guard = await readHostGuard(false);
    if (sessionGeneration() !== started) throw new Error(STALE_RENEWAL_REQUEST);

    const response = await fetch(`${apiBase()}/auth/refresh`, {
      method: 'POST',
      credentials: 'include',
      headers: { Accept: 'application/json', 'Content-Type': 'application/json' },
      body: JSON.stringify({ organizationId: org || undefined, refreshToken: refreshToken || undefined }),
    });

    if (response.status === 401) {
      if (sessionGeneration() !== started) throw new Error(STALE_RENEWAL_RESPONSE);
      const adopted = await adoptFresherHostSession(org);
      if (adopted) {
        if (adopted.expiresAt - Date.now() > USABLE_FOR_MS) return adopted;
        if (round < MAX_RENEWAL_ROUNDS) {
          refreshToken = adopted.refreshToken;
          started = sessionGeneration();
          continue;
        }
      } else if (sessionGeneration() !== started) {
        throw new Error(STALE_RENEWAL_RESPONSE);
      }
      clearTokens();
      removeItem('local', storageKeys.refreshToken);
      throw new Error(SESSION_EXPIRED);
    }
    if (!response.ok) throw new Error(renewalFailedMessage(response.status));

    let answer: TokenAnswer;
    try {
      answer = (await response.json()) as TokenAnswer;
    } catch {
      throw new Error(renewalFailedMessage(response.status));
    }
    if (sessionGeneration() !== started) throw new Error(STALE_RENEWAL_RESPONSE);
    if (typeof answer?.access_token !== 'string' || !answer.access_token) throw new Error(renewalFailedMessage(response.status));

    const stored = getTokens();
    const tokens: Tokens = {
      accessToken: answer.access_token,
      refreshToken: answer.refresh_token || refreshToken || '',
      idToken: answer.id_token || stored?.idToken || '',
      expiresAt: expiryFromNow(answer.expires_in),
      orgId: textOrEmpty(answer.org_id) || org || '',
      scopes: Array.isArray(answer.scopes) ? answer.scopes : (stored?.scopes ?? []),
    };

    const written = await writeTokensToHost(tokens, guard);
    if (!written.ok) {
      throw new RenewalWriteRefused(written.error, written.error.message.includes(SESSION_CHANGED) && sessionGeneration() === started);
    }
    if (sessionGeneration() !== started) throw new Error(STALE_RENEWAL_RESPONSE);
    storeTokens(tokens, undefined, false);
    return tokens;
  }
}

function sameTokens(page: Tokens | null, host: Tokens): boolean {
  return (
    page !== null &&
    page.accessToken === host.accessToken &&
    page.refreshToken === host.refreshToken &&
    page.orgId === host.orgId &&
    page.expiresAt === host.expiresAt &&
    (page.idToken || '') === (host.idToken || '') &&
    JSON.stringify(page.scopes) === JSON.stringify(host.scopes)
  );
}

/**
 * Brings the page in step with the host's session, then renews from the stored refresh token when the
 * page is still not signed in. Resolves with whether the page is signed in; never rejects.
 */
export async function syncWithHost(): Promise<boolean> {
  return synchronise(true);
}

async function synchronise(mayReread: boolean): Promise<boolean> {
  const started = sessionGeneration();
  if (hasHost()) {
    try {
      await waitForHostWrites();
      const view = await readHostSession();
      if (sessionGeneration() !== started) return isSignedIn();
      if (view?.loggedOut) {
        clearTokens();
        return false;
      }
      if (view === null) {
        const valid = getValidTokens();
        if (valid && isSignedIn()) {
          // The host refuses this write if somebody signed out since the read: the page must then
          // not stay signed in on its own, so it reads again and follows the sign-out.
          const written = await writeTokensToHost(valid, NO_SESSION_GUARD);
          if (!written.ok && written.error.message.includes(SESSION_CHANGED) && mayReread && sessionGeneration() === started) {
            return synchronise(false);
          }
          return true;
        }
      } else if (view && view.accessToken && view.refreshToken && view.orgId && Number.isFinite(view.expiresAt)) {
        const host = hostTokensOf(view);
        if (!sameTokens(getTokens(), host)) {
          if (currentUserKey() !== hostUserKeyOf(view)) clearTokens();
          storeTokens(host, undefined, false);
        }
        if (isSignedIn()) return true;
      }
    } catch (error) {
      authWarn('synchronising with the host failed:', error);
    }
  }

  if (sessionGeneration() !== started && !getTokens()) return false;
  if (isSignedIn()) return true;
  if (!pageRefreshToken()) return false;
  try {
    await renewTokens();
    return true;
  } catch (error) {
    authWarn('renewal during synchronisation failed:', error instanceof Error ? error.message : error);
    return false;
  }
}

import { authError } from './authLog';
import { isStorageUsable, readItem, removeItem, writeItem, type StorageArea } from './browserStorage';
import { writeTokensToHost } from './hostSession';
import type { HostWriteResult } from './hostWriteQueue';
import { hostIdentity } from '@/core/host';
import { jwtPayload } from './jwtPayload';
import { storageKeys } from './storageKeys';
import { isTokens, scopeList, type Tokens } from './tokens';
import { userKeyOf } from './userKey';

// Tokens just past expiry still go out with requests: the clock of this machine and the service's
// may differ by a few seconds, and the service is the judge of expiry.
const VALID_GRACE_MS = 30_000;

export type TokensListener = (tokens: Tokens | null) => void;
export type UserListener = (identity: string | null, previous: string | null) => void;

let generation = 0;
// Counts notifications, so React can tell "the tokens changed" without comparing tokens.
let version = 0;
// Only used when session storage is unusable, so that a sign-in still lasts for this page's life.
let memoryTokens: Tokens | null = null;
// In the desktop program the tokens live in the host's session file (mode 0600) and in this page's
// memory only: the webview's storage is files any other user may read where the home folder can be
// entered. A page that reloads takes them from the host again. Kept per bridge, as a page has one.
const hostTokens = new WeakMap<object, Tokens | null>();
const tokensListeners = new Set<TokensListener>();
const userListeners = new Set<UserListener>();

/**
 * The session generation. It moves whenever tokens are stored or cleared and when a sign-in, hand-off
 * or sign-out starts; an asynchronous step notes it first and drops its outcome if it moved meanwhile.
 */
export function sessionGeneration(): number {
  return generation;
}

export function advanceSessionGeneration(): number {
  return ++generation;
}

/** The stored tokens, expired or not. */
export function getTokens(): Tokens | null {
  const host = hostIdentity();
  if (host) {
    // Tokens an earlier version left in the webview's storage move to memory once, and leave the storage.
    if (!hostTokens.has(host)) {
      hostTokens.set(host, storedTokens());
      removeItem('session', storageKeys.tokens);
    }
    return hostTokens.get(host) ?? null;
  }
  return storedTokens();
}

function storedTokens(): Tokens | null {
  if (!isStorageUsable('session')) return memoryTokens;
  const raw = readItem('session', storageKeys.tokens);
  if (!raw) return null;
  try {
    const parsed: unknown = JSON.parse(raw);
    if (!isTokens(parsed)) return null;
    return { ...parsed, idToken: parsed.idToken ?? '', orgId: parsed.orgId ?? '', scopes: scopeList(parsed.scopes) };
  } catch {
    return null;
  }
}

/** The stored tokens while they may still be sent: until 30 seconds after their expiry. */
export function getValidTokens(now = Date.now()): Tokens | null {
  const tokens = getTokens();
  return tokens && tokens.accessToken && tokens.expiresAt > now - VALID_GRACE_MS ? tokens : null;
}

export function isSignedIn(now = Date.now()): boolean {
  const tokens = getValidTokens(now);
  return tokens !== null && tokens.expiresAt > now;
}

export function getAccessToken(): string | null {
  return getValidTokens()?.accessToken ?? null;
}

/** The organisation of the valid tokens: what requests send as `X-Enterprise-Id`. */
export function getOrgId(): string | null {
  return getValidTokens()?.orgId || null;
}

/**
 * The user key this page stands for: from its tokens, else the one a previous run left in local
 * storage (a new run has only that and the refresh token).
 */
export function currentUserKey(): string {
  const tokens = getTokens();
  return tokens ? userKeyOf(tokens) : (readItem('local', storageKeys.sessionUserKey) ?? '');
}

/** The decoded payload of the id token, else of the access token. */
export function getUserClaims(): Record<string, unknown> | null {
  const tokens = getValidTokens();
  if (!tokens) return null;
  return jwtPayload(tokens.idToken) ?? jwtPayload(tokens.accessToken);
}

export function getScopes(): string[] {
  const tokens = getValidTokens();
  if (!tokens) return [];
  if (tokens.scopes.length > 0) return tokens.scopes;
  const payload = jwtPayload(tokens.accessToken);
  if (Array.isArray(payload?.scopes)) return scopeList(payload.scopes);
  if (typeof payload?.scope === 'string') return payload.scope.split(/\s+/).filter(Boolean);
  return [];
}

/** True when signed in and, if scopes are named, holding at least one of them. */
export function hasAnyScope(...wanted: string[]): boolean {
  if (!isSignedIn()) return false;
  if (wanted.length === 0) return true;
  const held = new Set(getScopes());
  return wanted.some((scope) => held.has(scope));
}

function identityOf(tokens: Tokens | null): string | null {
  return tokens?.accessToken ? userKeyOf(tokens) : null;
}

/**
 * Stores new tokens in the page and, unless told not to, queues their write to the host. Resolves with
 * the host write's outcome (never rejects), so a caller that must know the shared session took the
 * tokens can wait for it.
 */
export function storeTokens(tokens: Tokens, displayName?: string, writeToHost = true): Promise<HostWriteResult> {
  const previous = identityOf(getTokens());
  putTokens(tokens, displayName);
  const write =
    writeToHost && tokens.accessToken && tokens.refreshToken && Number.isFinite(tokens.expiresAt)
      ? writeTokensToHost(tokens)
      : Promise.resolve<HostWriteResult>({ ok: true });
  notify(tokens, previous);
  return write;
}

export function clearTokens(): void {
  const previous = identityOf(getTokens());
  dropTokens();
  notify(null, previous);
}

function putTokens(tokens: Tokens, displayName?: string): void {
  generation++;
  const host = hostIdentity();
  if (host) hostTokens.set(host, tokens);
  else if (isStorageUsable('session')) writeItem('session', storageKeys.tokens, JSON.stringify(tokens));
  else memoryTokens = tokens;
  if (displayName !== undefined) {
    writeItem('session', storageKeys.displayName, displayName);
    writeItem('local', storageKeys.displayName, displayName);
  }
  // A new run in a browser renews from this; the desktop program's new run reads the host's session.
  if (host) removeItem('local', storageKeys.refreshToken);
  else if (tokens.refreshToken) writeItem('local', storageKeys.refreshToken, tokens.refreshToken);
  writeItem('local', storageKeys.sessionUserKey, userKeyOf(tokens));
  if (tokens.orgId) writeItem('local', storageKeys.selectedOrgId, tokens.orgId);
}

function dropTokens(): void {
  generation++;
  memoryTokens = null;
  const host = hostIdentity();
  if (host) hostTokens.set(host, null);
  for (const key of [storageKeys.refreshToken, storageKeys.selectedOrgId, storageKeys.sessionUserKey]) removeItem('local', key);
  for (const key of [storageKeys.tokens, storageKeys.displayName, storageKeys.avatarUrl, storageKeys.authSource]) removeItem('session', key);
  for (const key of [storageKeys.displayName, storageKeys.avatarUrl, storageKeys.authSource]) removeItem('local', key);
}

function notify(tokens: Tokens | null, previousIdentity: string | null): void {
  version++;
  for (const listener of [...tokensListeners]) {
    try {
      listener(tokens);
    } catch (error) {
      authError('onTokensChanged handler error:', error);
    }
  }
  const identity = identityOf(tokens);
  if (identity === previousIdentity) return;
  for (const listener of [...userListeners]) {
    try {
      listener(identity, previousIdentity);
    } catch (error) {
      authError('onUserChanged handler error:', error);
    }
  }
}

/** Moves on every store and clear. */
export function tokensVersion(): number {
  return version;
}

/** Called after every store and clear with the new tokens (null after a clear). */
export function onTokensChanged(listener: TokensListener): () => void {
  tokensListeners.add(listener);
  return () => tokensListeners.delete(listener);
}

/** Called when the signed-in identity (user and organisation) changes, with the new and the old one. */
export function onUserChanged(listener: UserListener): () => void {
  userListeners.add(listener);
  return () => userListeners.delete(listener);
}

const PROFILE_KEYS = [storageKeys.displayName, storageKeys.avatarUrl, storageKeys.authSource] as const;
const AREAS: StorageArea[] = ['session', 'local'];

/** What a sign-in replaces: the tokens and the profile values of both storages. */
export interface SessionSnapshot {
  tokens: Tokens | null;
  values: { area: StorageArea; key: string; value: string | null }[];
}

export function snapshotSession(): SessionSnapshot {
  return {
    tokens: getTokens(),
    values: AREAS.flatMap((area) => PROFILE_KEYS.map((key) => ({ area, key, value: readItem(area, key) }))),
  };
}

/** Puts a snapshot back without writing to the host, then notifies once with the restored state. */
export function restoreSession(snapshot: SessionSnapshot): void {
  const previous = identityOf(getTokens());
  if (snapshot.tokens) putTokens(snapshot.tokens);
  else dropTokens();
  for (const { area, key, value } of snapshot.values) {
    if (value === null) removeItem(area, key);
    else writeItem(area, key, value);
  }
  notify(snapshot.tokens, previous);
}

import { apiBase } from '@/core/api/apiBase';
import { FinanceApiError } from '@/core/api/FinanceApiError';
import { writeItem } from './browserStorage';
import { PRODUCT_ID } from './productId';
import { checkProductScopes } from './scopeRule';
import { SESSION_CHANGED } from './sessionSync';
import { storageKeys } from './storageKeys';
import { expiryFromNow, scopeList, textOrEmpty, type TokenAnswer, type Tokens } from './tokens';
import { advanceSessionGeneration, restoreSession, sessionGeneration, snapshotSession, storeTokens } from './tokenStore';

export const SIGN_IN_FAILED = '登录失败，请检查公司名称、用户名和密码';

/**
 * Stores the tokens of a fresh sign-in and waits until the host has written them to the shared session.
 * If the host refuses, the page goes back to what it held before, so it never shows a sign-in that the
 * other programs do not share; the host's error is raised.
 */
export async function storeAfterSignIn(tokens: Tokens, displayName?: string): Promise<void> {
  const before = snapshotSession();
  const pending = storeTokens(tokens, displayName);
  const stored = sessionGeneration();
  const written = await pending;
  if (written.ok) return;
  if (sessionGeneration() === stored) restoreSession(before);
  throw written.error;
}

/** Signs in with a password; resolves once the tokens are stored here and in the shared session. */
export async function signIn(companyName: string, username: string, password: string): Promise<Tokens> {
  const started = advanceSessionGeneration();
  const response = await fetch(`${apiBase()}/auth/headless-login`, {
    method: 'POST',
    credentials: 'include',
    headers: { Accept: 'application/json', 'Content-Type': 'application/json' },
    body: JSON.stringify({ companyName, username, password, productId: PRODUCT_ID }),
  });
  const answer = await readJson(response);
  if (!response.ok) {
    const message = (answer as { message?: unknown } | null)?.message;
    throw new FinanceApiError(typeof message === 'string' && message ? message : SIGN_IN_FAILED, response.status, answer);
  }
  if (sessionGeneration() !== started) throw new Error(SESSION_CHANGED);

  const token = (answer ?? {}) as TokenAnswer;
  const scopes = scopeList(token.scopes);
  checkProductScopes(scopes);
  if (!token.access_token || !token.refresh_token) throw new FinanceApiError(SIGN_IN_FAILED, response.status, answer);
  const tokens: Tokens = {
    accessToken: token.access_token,
    refreshToken: token.refresh_token,
    idToken: textOrEmpty(token.id_token),
    expiresAt: expiryFromNow(token.expires_in),
    orgId: textOrEmpty(token.org_id),
    scopes,
  };
  await storeAfterSignIn(tokens, `${companyName} · ${username}`);
  writeItem('local', storageKeys.companyName, companyName);
  return tokens;
}

/** The answer body as JSON, or null when it is empty or not JSON (a proxy's error page). */
export async function readJson(response: Response): Promise<unknown> {
  try {
    const text = await response.text();
    return text ? JSON.parse(text) : null;
  } catch {
    return null;
  }
}

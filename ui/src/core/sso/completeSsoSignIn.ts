import { apiBase } from '@/core/api/apiBase';
import { replacePageAddress } from '@/core/auth/pageAddress';
import { PRODUCT_ID } from '@/core/auth/productId';
import { checkProductScopes } from '@/core/auth/scopeRule';
import { SESSION_CHANGED } from '@/core/auth/sessionSync';
import { readJson, storeAfterSignIn } from '@/core/auth/signIn';
import { expiryFromNow, scopeList, textOrEmpty, type TokenAnswer, type Tokens } from '@/core/auth/tokens';
import { advanceSessionGeneration, sessionGeneration } from '@/core/auth/tokenStore';
import { claimSsoState } from '@/core/login/sso/ssoState';
import { returnPath } from './ssoResult';

export const NOT_STARTED_HERE = 'not started here';
export const SSO_FAILED = 'SSO 登录失败';
/** How long the page waits after storing before it loads the signed-in interface. */
export const SSO_LOAD_DELAY_MS = 50;

export type SsoOutcome = { ok: true; path: string } | { ok: false; message: string };

interface ExchangeAnswer extends TokenAnswer {
  enterprise_id?: string | number | null;
  email?: string | null;
  message?: unknown;
}

const outcomes = new Map<string, Promise<SsoOutcome>>();

/**
 * Exchanges a sign-on ticket for a session and, once stored, loads the signed-in interface. One
 * exchange per ticket for the whole page load: the result page may render again, and the host may
 * deliver the same result both by event and by its queue. Only results of a sign-on this page
 * started (its state) are exchanged; the failure message `NOT_STARTED_HERE` stands for that refusal.
 */
export function completeSsoSignIn(ticket: string, state: string, returnTo: string): Promise<SsoOutcome> {
  let outcome = outcomes.get(ticket);
  if (!outcome) {
    outcome = exchange(ticket, state, returnTo);
    outcomes.set(ticket, outcome);
  }
  return outcome;
}

async function exchange(ticket: string, state: string, returnTo: string): Promise<SsoOutcome> {
  if (!claimSsoState(state)) return { ok: false, message: NOT_STARTED_HERE };
  const started = advanceSessionGeneration();
  try {
    const response = await fetch(`${apiBase()}/auth/sso/exchange`, {
      method: 'POST',
      credentials: 'include',
      headers: { Accept: 'application/json', 'Content-Type': 'application/json' },
      body: JSON.stringify({ ticket, productId: PRODUCT_ID }),
    });
    const answer = (await readJson(response)) as ExchangeAnswer | null;
    if (!response.ok) {
      const message = answer?.message;
      return { ok: false, message: typeof message === 'string' && message ? message : `HTTP ${response.status}` };
    }
    if (sessionGeneration() !== started) return { ok: false, message: SESSION_CHANGED };
    // Without both tokens there is no session to store, whatever else the answer says.
    if (!answer?.access_token || !answer.refresh_token) return { ok: false, message: SSO_FAILED };
    const tokens: Tokens = {
      accessToken: answer.access_token,
      refreshToken: answer.refresh_token,
      idToken: textOrEmpty(answer.id_token),
      expiresAt: expiryFromNow(answer.expires_in),
      orgId: textOrEmpty(answer.org_id),
      scopes: scopeList(answer.scopes),
    };
    checkProductScopes(tokens.scopes);
    await storeAfterSignIn(tokens, textOrEmpty(answer.email));
    const path = textOrEmpty(answer.enterprise_id) ? '/' : returnPath(returnTo);
    // A full load rather than a route change: the interface is rebuilt for the new identity, and the
    // ticket leaves the history.
    window.setTimeout(() => replacePageAddress(path), SSO_LOAD_DELAY_MS);
    return { ok: true, path };
  } catch (error) {
    return { ok: false, message: error instanceof Error && error.message ? error.message : SSO_FAILED };
  }
}

/** Forgets every exchange; tests start each case from a fresh page load. */
export function forgetSsoExchanges(): void {
  outcomes.clear();
}

import { apiBase } from '@/core/api/apiBase';
import { authWarn } from './authLog';
import { writeTokensToHost } from './hostSession';
import { PRODUCT_ID } from './productId';
import { checkProductScopes } from './scopeRule';
import { readHostGuard } from './sessionSync';
import { scopeList, textOrEmpty, type TokenAnswer, type Tokens } from './tokens';
import { advanceSessionGeneration, sessionGeneration, storeTokens } from './tokenStore';
import { userKeyOf } from './userKey';

/**
 * Redeems a launcher's hand-off ticket. Resolves with whether it signed the user in; it never shows an
 * error, because the launcher has nobody to show it to and the interface simply falls back to its own
 * sign-in. A ticket never replaces another user's session in the shared file.
 */
export async function redeemHandoff(ticket: string): Promise<boolean> {
  const started = advanceSessionGeneration();
  try {
    const guard = await readHostGuard(true);
    if (sessionGeneration() !== started) return false;

    const response = await fetch(`${apiBase()}/auth/launcher-handoff`, {
      method: 'POST',
      credentials: 'include',
      headers: { Accept: 'application/json', 'Content-Type': 'application/json' },
      body: JSON.stringify({ ticket, productId: PRODUCT_ID }),
    });
    if (!response.ok || sessionGeneration() !== started) return false;
    const answer = (await response.json()) as TokenAnswer | null;

    const expiresAt = typeof answer?.expires_at === 'number' ? answer.expires_at : Date.now() + Number(answer?.expires_in) * 1000;
    const orgId = textOrEmpty(answer?.org_id);
    if (!answer?.access_token || !answer.refresh_token || !orgId || !Number.isFinite(expiresAt) || expiresAt <= Date.now()) return false;
    const tokens: Tokens = {
      accessToken: answer.access_token,
      refreshToken: answer.refresh_token,
      idToken: textOrEmpty(answer.id_token),
      expiresAt: Math.floor(expiresAt),
      orgId,
      scopes: scopeList(answer.scopes),
    };
    checkProductScopes(tokens.scopes);
    if (guard?.userKey && guard.userKey !== userKeyOf(tokens)) return false;

    const written = await writeTokensToHost(tokens, guard);
    if (!written.ok || sessionGeneration() !== started) return false;
    storeTokens(tokens, undefined, false);
    return true;
  } catch (error) {
    authWarn('hand-off not redeemed:', error instanceof Error ? error.message : error);
    return false;
  }
}

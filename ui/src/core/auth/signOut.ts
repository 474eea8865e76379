import { apiBase } from '@/core/api/apiBase';
import { authWarn } from './authLog';
import { removeItem } from './browserStorage';
import { queueHostWrite } from './hostWriteQueue';
import { loadPageAddress } from './pageAddress';
import { storageKeys } from './storageKeys';
import { advanceSessionGeneration, clearTokens, getValidTokens, isSignedIn, sessionGeneration } from './tokenStore';

/**
 * Signs out here and in every desktop program sharing the session, then loads the sign-in page.
 * Rejects with the host's error when the shared session could not be cleared: the page then keeps its
 * tokens, because clearing only here would be undone by the next synchronisation with the host.
 * Resolves with whether the page is signed out (a newer sign-in may have overtaken this one).
 */
export async function signOut(): Promise<boolean> {
  const started = advanceSessionGeneration();
  const cleared = await queueHostWrite('clear_session_credential');
  if (sessionGeneration() !== started) return !isSignedIn();
  if (!cleared.ok) throw cleared.error;

  // Sent along so the service can end the session: its refresh cookie does not travel cross-site.
  const accessToken = getValidTokens()?.accessToken;
  clearTokens();
  removeItem('local', storageKeys.selectedOrgId);
  removeItem('local', storageKeys.refreshToken);
  const cleanedUp = sessionGeneration();

  try {
    await fetch(`${apiBase()}/auth/logout`, {
      method: 'POST',
      credentials: 'include',
      headers: accessToken ? { Authorization: `Bearer ${accessToken}` } : {},
    });
  } catch (error) {
    authWarn('the service did not take the sign-out:', error instanceof Error ? error.message : error);
  }

  if (sessionGeneration() === cleanedUp) loadPageAddress('/login');
  return true;
}

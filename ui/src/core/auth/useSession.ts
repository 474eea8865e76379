import { useMemo, useSyncExternalStore } from 'react';
import type { Tokens } from './tokens';
import { getValidTokens, isSignedIn, onTokensChanged, tokensVersion } from './tokenStore';

/**
 * The session as a component sees it: re-renders on every store and clear. `signedIn` is judged at
 * render time; a component that must notice expiry by itself re-renders on its own timer.
 */
export function useSession(): { tokens: Tokens | null; signedIn: boolean; version: number } {
  const version = useSyncExternalStore(onTokensChanged, tokensVersion);
  // The version stands for the stored tokens: read them again only when it moves.
  const tokens = useMemo(() => getValidTokens(), [version]);
  return { tokens, signedIn: isSignedIn(), version };
}
